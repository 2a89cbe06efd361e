#pragma once
// The messaging platform of phone builds (push tokens, notification taps) and the host's
// notification bridge, the named channel "quillmar/notifications". Desktop builds have neither:
// PushService then has no platform and stays inert.

#include <QMap>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

// The data of a push message: text keys to text values ("type", "chat_id", "seq", ...).
using PushData = QMap<QString, QString>;

class PushPlatform : public QObject {
    Q_OBJECT
public:
    // Each may throw; the push service ignores or retries as it must.
    virtual QCoro::Task<> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;
    virtual QCoro::Task<> deleteToken() = 0;
    // The message whose notification launched the app, if any.
    virtual QCoro::Task<std::optional<PushData>> launchMessage() = 0;
    // The bridge's "cancelChat" with {"chatId": id} and "cancelAll".
    virtual void cancelChat(qint64 chatId) = 0;
    virtual void cancelAll() = 0;

Q_SIGNALS:
    void tokenRefreshed(const QString &token);
    void notificationOpened(const quillmar::PushData &data);
};

} // namespace quillmar
