#pragma once
// The panels' test bed: a real API client and chat store over the fake service, an emoji asset
// of our own (a few named groups) and a fresh recents file.
#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "state/ChatStore.h"
#include "state/EmojiData.h"
#include "state/EmojiRecents.h"
#include "support/FakeMediaCache.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmar::test {

// Groups "Smileys" (60 emoji "s0".."s59", each named "smile N"; "s1" has five tones), "Hearts"
// ("h0".."h9", "heart N") and "Flags" ("f0".."f4").
inline QByteArray panelAsset(int smileys = 60)
{
    QJsonArray groups;
    auto group = [&](const QString &name, const QString &prefix, const QString &word, int count) {
        QJsonArray emoji;
        for (int i = 0; i < count; ++i) {
            QJsonArray entry{prefix + QString::number(i), word + QLatin1Char(' ') + QString::number(i)};
            if (prefix == u"s" && i == 1)
                entry.append(QJsonArray{"s1a", "s1b", "s1c", "s1d", "s1e"});
            emoji.append(entry);
        }
        groups.append(QJsonObject{{"name", name}, {"emoji", emoji}});
    };
    group("Smileys", "s", "smile", smileys);
    group("Hearts", "h", "heart", 10);
    group("Flags", "f", "flag", 5);
    return QJsonDocument(groups).toJson(QJsonDocument::Compact);
}

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        ClientInfo::reset();
        useAsset(panelAsset());
        EmojiRecents::resetForTests();
    }
    void TearDown() override
    {
        EmojiRecents::resetForTests();
        EmojiData::resetForTests();
        qunsetenv("QUILLMAR_HOME");
    }
    void useAsset(const QByteArray &json)
    {
        const QString path = home.filePath(QStringLiteral("asset-%1.json").arg(++assets));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(json);
        file.close();
        EmojiData::resetForTests(path);
        const auto loading = EmojiData::load();
        waitUntil([&] { return loading.isFinished(); });
    }
    // Recents as if read from the file at start.
    void recents(const QStringList &list)
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            EmojiRecents::add(*it);
        EmojiRecents::lastSave().waitForFinished();
    }

    QTemporaryDir home;
    int assets = 0;
    FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }};
    FakeMediaCache media;
    ChatStore store{api, media};
};

} // namespace quillmar::test
