#pragma once
// Stickers against the fake service: an API client on it, a photo loader in a temporary folder,
// the process-wide Lottie reads and sticker shapes forgotten between tests, and files made here.

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "media/LottieCache.h"
#include "media/PhotoLoader.h"
#include "screens/chat/parts/StickerBox.h"

#include "support/FakeService.h"
#include "support/MadeBytes.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmar::test {

// One second at 30 frames of a red square sliding from the left to the right.
inline const QByteArray kSliding = R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":64,"h":64,"nm":"t","ddd":0,"assets":[],
"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"s","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
"p":{"a":1,"k":[{"t":0,"s":[14,32,0],"e":[50,32,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":29,"s":[50,32,0]}]},
"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,
"shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[20,20]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0},"nm":"r"},
{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":30,"st":0,"bm":0}]})";

inline QByteArray png(QSize size, QColor colour) { return writtenPicture(size, colour, "png"); }

class StickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        LottieCache::instance().resetForTests();
        chat::forgetStickerShapesForTests();
    }
    void TearDown() override { LottieCache::instance().resetForTests(); }

    void serveLottie(const QString &path, const QByteArray &json) { serveRaw(path, gzipped(json)); }
    void serveRaw(const QString &path, const QByteArray &bytes)
    {
        service.on("GET", path, FakeReply::raw(200, bytes, "application/octet-stream"));
    }
    qsizetype fetches(const QString &path) const { return service.requestsTo(path).size(); }
    QString full(const QString &path) const { return service.baseUrl() + path; }

    FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }};
    QTemporaryDir folder;
    PhotoLoader photos{api, folder.path()};
};

} // namespace quillmar::test
