#pragma once
// What the benchmarks of the whole client share: the fake service answering a stored login for
// `user` with the chat list `chatsBody` (no folders, every user asked for known, the realtime
// connection ready at once), and the process's resident memory.

#include "support/FakeService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace quillmar::bench {

inline void serveSignedIn(test::FakeService &service, qint64 user, const QByteArray &chatsBody)
{
    using test::FakeReply;
    service.on("POST", "/v1/auth/session",
               FakeReply::json(QJsonObject{{"user", QJsonObject{{"id", user}, {"name", "Seven"}, {"username", "seven"},
                                                                {"profile_complete", true}, {"needs_phone", false}}}}));
    service.on("GET", "/v1/chats", FakeReply::raw(200, chatsBody, "application/json"));
    service.on("GET", "/v1/me/folders", FakeReply::json(QJsonObject{{"folders", QJsonArray{}}}));
    // Every user asked for exists: the senders of the group chats come in batches.
    service.on("GET", "/v1/users", [](const test::FakeRequest &request) {
        QJsonArray users;
        const QString ids = QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("ids"));
        for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
            users.append(QJsonObject{{"id", id.toLongLong()}, {"name", QStringLiteral("User ") + id}});
        return FakeReply::json(users);
    });
    QObject::connect(&service, &test::FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
        if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") != QLatin1String("auth"))
            return;
        QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
    });
}

// The process's resident memory in MB, from /proc/self/status; -1 where it cannot be read.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace quillmar::bench
