#pragma once
// The service's side of one-to-one calls for tests with two real clients: it places, fetches and
// changes calls, relays signals between the two sides (numbered per call, handed out by the
// catch-up poll) and keeps a record of each call. Accounts are told apart by their bearer token.
// Only candidates on 127.0.0.1 are relayed, so the two sides meet over loopback alone.

#include "support/FakeService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace quillmar::test {

class CallRelay {
public:
    struct Account {
        QString token;
        qint64 id = 0;
        QString name;
    };

    CallRelay(FakeService &service, QList<Account> accounts);

    struct Call {
        qint64 id = 0;
        qint64 caller = 0;
        qint64 callee = 0;
        bool video = false;
        QString state = QStringLiteral("ringing");
        QString endReason;
        bool rung = false;
        QStringList actions; // "<user> <action>", in order
        struct Signal {
            qint64 n = 0;
            qint64 to = 0;
            QString kind;
            QJsonObject data;
        };
        QList<Signal> signals_;
        int droppedCandidates = 0;
    };

    const Call *call(qint64 id) const;
    qint64 lastCallId() const { return m_nextId - 1; }
    // Candidates are relayed without their "sdpMLineIndex" (the receiver goes by "sdpMid").
    bool stripLineIndex = false;
    // When set, the live events the service pushes over its realtime link: "call_incoming" to the
    // callee, "call_accepted" to the caller, "call_ended" to the other party and "call_signal"
    // for each relayed signal (the catch-up poll hands them out as well).
    std::function<void(qint64 to, const QJsonObject &event)> pushEvent;
    // Relays a signal to `to` as if the other side had sent it.
    void inject(qint64 callId, qint64 to, const QString &kind, const QJsonObject &data);

private:
    void serveCall(qint64 id);
    void relay(Call &call, qint64 to, const QString &kind, const QJsonObject &data);
    const Account *accountOf(const FakeRequest &request) const;
    QJsonObject recordFor(const Call &call, qint64 viewer) const;

    FakeService &m_service;
    QList<Account> m_accounts;
    QHash<qint64, Call> m_calls;
    qint64 m_nextId = 100;
};

} // namespace quillmar::test
