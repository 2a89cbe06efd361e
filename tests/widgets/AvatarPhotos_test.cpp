// The round avatars with the photo loader: each asks for its picture as it paints, shows the
// initials until the picture arrives and repaints by itself when it does; a picture that fails
// leaves the initials.
#include "widgets/Avatar.h"

#include "api/ApiClient.h"
#include "media/PhotoLoader.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"

#include "support/FakeService.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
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

// The chat list's look is drawn once per circle and then copied: the copy must be what drawing in
// place gives, wherever inside a pixel the row puts the circle, for letters, the notes bookmark
// and a photo, in light and dark. A scale a hair off 1 (the same pixels once rounded) makes the
// painter draw in place.
TEST(AvatarPhotos, AKeptListedCircleMatchesTheOneDrawnInPlace)
{
    QImage picture(80, 80, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(3 * x, 2 * y, 200 - x - y));
    const QPixmap face = QPixmap::fromImage(picture);
    struct Case {
        const char *name;
        QPointF at;
        double side;
        qint64 id;
        QString title;
        bool notes;
        bool photo;
    };
    const Case cases[] = {
        {"whole pixels", {16, 6}, 44, 3, QStringLiteral("Group 8"), false, false},
        {"half a pixel down", {16, 6.5}, 44, 4, QStringLiteral("Ana Lopez"), false, false},
        {"off both ways", {16.3, 7.7}, 44, 5, QStringLiteral("é"), false, false},
        {"notes", {8.25, 4.5}, 54, 6, QStringLiteral("Saved"), true, false},
        {"photo over the letters", {10.5, 3.25}, 44, 7, QStringLiteral("Bo"), false, true},
    };
    for (const theme::ChatListColors *palette : {&theme::ChatListColors::lightSet(), &theme::ChatListColors::darkSet()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (palette->dark ? " dark" : " light"));
            const auto draw = [&](double scale) {
                QImage image(80, 70, QImage::Format_RGB32);
                image.fill(palette->background);
                QPainter painter(&image);
                painter.scale(scale, scale);
                widgets::Avatar::paintListed(painter, QRectF(c.at, QSizeF(c.side, c.side)), *palette, c.id, c.title,
                                             c.notes, c.photo ? face : QPixmap());
                return image;
            };
            const QImage inPlace = draw(1 + 1e-6);
            for (int pass = 0; pass < 2; ++pass) { // drawn and kept, then from the kept copy
                SCOPED_TRACE(pass);
                const QImage kept = draw(1.0);
                int worst = 0;
                for (int y = 0; y < inPlace.height(); ++y)
                    for (int x = 0; x < inPlace.width(); ++x) {
                        const QRgb a = inPlace.pixel(x, y), b = kept.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                    }
                EXPECT_LE(worst, 2);
                EXPECT_NE(kept.pixel(int(c.at.x() + c.side / 2), int(c.at.y() + 2)), palette->background.rgb());
            }
        }
    }
}

// A person painted without a widget (the people lists): the initial on the untinted colours until
// the photo arrives, then the photo, kept inside the circle.
TEST(AvatarPhotos, APaintedPersonShowsTheInitialThenThePhotoInsideTheCircle)
{
    FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    service.on("GET", "/v1/media/face", FakeReply::raw(200, test::solid(Qt::red, 160, 120), "image/png"));
    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("t"); });
    QTemporaryDir dir;
    PhotoLoader photos(api, dir.filePath("photos"));
    const theme::Theme &look = theme::CurrentTheme::instance().theme();
    const QRectF box(4, 4, 40, 40);
    const auto draw = [&](const std::optional<QString> &route) {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        widgets::Avatar::paintPerson(painter, box, look.scheme, look.textTheme.titleMedium.withWeight(600), "ann",
                                     route, photos);
        return image;
    };
    const QColor fill = widgets::Avatar::fillColour(look.scheme, std::nullopt);
    const QPoint insideAboveTheLetter(24, 8), outside(5, 5);
    for (const std::optional<QString> &route : {std::optional<QString>(), std::optional<QString>("/v1/media/face")})
        EXPECT_EQ(draw(route).pixelColor(insideAboveTheLetter), fill.toRgb()) << "before any photo";
    const QImage initial = draw(std::nullopt);
    bool letter = false;
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            letter = letter || initial.pixelColor(x, y) != fill.toRgb();
    EXPECT_TRUE(letter) << "the initial is drawn on the fill";

    ASSERT_TRUE(test::waitUntil([&] { return draw(QString("/v1/media/face")).pixelColor(insideAboveTheLetter) == QColor(Qt::red); }, 10s));
    const QImage shown = draw(QString("/v1/media/face"));
    EXPECT_EQ(shown.pixelColor(24, 24), QColor(Qt::red)) << "the photo covers the initial";
    EXPECT_EQ(shown.pixelColor(outside), QColor(Qt::white)) << "nothing of the photo outside the circle";
    EXPECT_EQ(service.requestsTo("/v1/media/face").size(), 1);
    EXPECT_TRUE(service.requestsTo("/v1/media/face").first().path.contains("variant=preview"));
}
