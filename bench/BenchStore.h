/*
 * Constructing the struct does all the work: it registers canned replies, puts the fake service's
 * address in the environment, starts the store and runs the event loop until the store holds as
 * many chats and folders as were passed in. The replies are registered before the start, so that
 * they are there when the store asks. The loop needs the program's application object to exist
 * already.
 */
#pragma once
// A chat store started over the fake service with the benchmark account's chats (and any
// folders given), online and caught up: what the benchmarks of the views over a full store share.

#include "BenchAccount.h"

#include "api/ApiClient.h"
#include "state/ChatStore.h"

#include "support/FakeMediaCache.h"
#include "support/FakeService.h"

#include <QElapsedTimer>
#include <QWebSocket>

#include <cstdio>
#include <cstdlib>

namespace quillmar::bench {

struct StartedStore {
    StartedStore(qint64 user, const QJsonArray &chats, const QJsonArray &folders = {})
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        service.on("GET", "/v1/chats",
                   test::FakeReply::raw(200, QJsonDocument(chats).toJson(QJsonDocument::Compact), "application/json"));
        service.on("GET", "/v1/users", test::FakeReply::json(QJsonArray{}));
        service.on("GET", "/v1/me/folders", test::FakeReply::json(QJsonObject{{"folders", folders}}));
        QObject::connect(&service, &test::FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
            if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") == QLatin1String("auth"))
                QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
        });
        store.setPlaySound([](const QString &) {});
        started.emplace(store.start(user, &owner));
        QElapsedTimer waiting;
        waiting.start();
        // A wait beyond 30 s ends the program, so nothing is measured over a half-filled store;
        // runUntil's 20 ms heartbeat gets the limit checked even when no other event arrives.
        runUntil([&] {
            if (waiting.elapsed() > 30000) {
                std::printf("the store did not settle: %d chats, online %d, syncing %d\n", int(store.chats().size()),
                            int(store.connectionStatus() == ConnectionStatus::online), int(store.syncing()));
                std::exit(1);
            }
            return store.connectionStatus() == ConnectionStatus::online && !store.syncing() &&
                   store.chats().size() == chats.size() && store.folders().size() == folders.size();
        });
        idleFor(500);
    }

    // The order of the members matters: the store is built from `api` and `media`, and destruction
    // runs backwards, so the start task and the store go before them.
    test::FakeService service;
    ApiClient api{true, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }};
    test::FakeMediaCache media;
    ChatStore store{api, media};
    QObject owner;
    std::optional<QCoro::Task<>> started;
};

} // namespace quillmar::bench
