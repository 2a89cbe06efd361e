/*
 * Logs each call before answering it from fields the test sets, so the list shows the order of
 * calls as well as their number.
 */
#pragma once
// A messaging platform for push tests: a scripted token, optional failures, and a record of
// every call it got.

#include "platform/PushPlatform.h"

#include <QStringList>

#include <stdexcept>

namespace quillmar::test {

class FakePushPlatform final : public PushPlatform {
public:
    QCoro::Task<> requestPermission() override
    {
        calls.append("requestPermission");
        co_return;
    }
    QCoro::Task<std::optional<QString>> currentToken() override
    {
        calls.append("currentToken");
        // The call is already logged here, so a failed lookup still counts. The exception reaches
        // the caller when it awaits the task.
        if (tokenFails)
            throw std::runtime_error("no token service");
        co_return token;
    }
    QCoro::Task<> deleteToken() override
    {
        // Leaves the scripted token in place: a later currentToken() still returns it unless the
        // test clears it.
        calls.append("deleteToken");
        co_return;
    }
    QCoro::Task<std::optional<PushData>> launchMessage() override
    {
        calls.append("launchMessage");
        // Hands out a copy, so asking twice gives the same message twice.
        co_return launch;
    }
    void cancelChat(qint64 chatId) override { calls.append(QStringLiteral("cancelChat %1").arg(chatId)); }
    void cancelAll() override { calls.append("cancelAll"); }

    std::optional<QString> token;
    bool tokenFails = false;
    std::optional<PushData> launch;
    QStringList calls;
};

} // namespace quillmar::test
