// The round avatars with the photo loader: each asks for its picture as it paints, shows the
// initials until the picture arrives and repaints by itself when it does; a picture that fails
// leaves the initials.
#include "widgets/Avatar.h"

#include "api/ApiClient.h"
#include "media/PhotoLoader.h"
#include "theme/Theme.h"

#include "support/FakeService.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeService;

namespace {

QColor centreOf(QWidget &widget)
{
    const QImage shot = widget.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

} // namespace

TEST(AvatarPhotos, AvatarsShowTheirPhotoWhenItArrivesAndKeepTheInitialsWhenItFails)
{
    FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    service.on("GET", "/v1/media/face", FakeReply::raw(200, test::solid(Qt::red, 160, 160), "image/png"));
    service.on("GET", "/v1/media/broken", FakeReply::raw(200, "not a picture", "image/png"));
    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("t"); });
    QTemporaryDir dir;
    PhotoLoader photos(api, dir.filePath("photos"));

    const auto make = [&](bool list, const QString &route) -> std::unique_ptr<QWidget> {
        if (list) {
            auto avatar = std::make_unique<widgets::Avatar>("Ann Lee", route, 26);
            avatar->setListed(5, false);
            avatar->setPhotos(&photos);
            avatar->resize(avatar->sizeHint());
            return avatar;
        }
        auto avatar = std::make_unique<widgets::Avatar>("Ann", route, 26);
        avatar->setPhotos(&photos);
        avatar->resize(avatar->sizeHint());
        return avatar;
    };
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "the list's look" : "Avatar");
        std::unique_ptr<QWidget> face = make(list, "/v1/media/face");
        std::unique_ptr<QWidget> broken = make(list, "/v1/media/broken");
        const QColor initials = centreOf(*broken); // the fill and letters before anything arrived
        EXPECT_NE(initials, QColor(Qt::red));
        face->show();
        broken->show();
        // No repaint is asked for here: the avatar repaints when its picture arrives.
        EXPECT_TRUE(test::waitUntil([&] { return centreOf(*face) == QColor(Qt::red); }, 10s));
        EXPECT_TRUE(test::waitUntil([&] { return !photos.loading(service.baseUrl() + "/v1/media/broken?variant=preview"); }, 10s));
        EXPECT_EQ(centreOf(*broken), initials);
    }
    EXPECT_EQ(service.requestsTo("/v1/media/face").size(), 1) << "both kinds of avatar share the picture's file";
}
