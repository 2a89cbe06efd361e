// Preparing files for sending: photos shrunk and turned upright into the outbox, files from
// outside sorted by type and copied, pasted pictures kept, the pickers over a scripted picker,
// and the small helpers (extensions, MIME types, byte counts, the video size rule).
#include "media/MediaTools.h"

#include "support/FakeFilePicker.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// A one-colour GIF whose header says `width` × `height` (Qt reads GIFs but writes none).
QByteArray tinyGif(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a", 6);
    const auto size = [&](QByteArray &to) {
        // Low byte first, the order GIF uses for its sizes: a width of 300 goes out as 0x2C 0x01.
        // Shifting by eight keeps the high byte, so any 16-bit size fits.
        to.append(char(width & 0xFF)).append(char(width >> 8)).append(char(height & 0xFF)).append(char(height >> 8));
    };
    // The size is written twice, here for the whole canvas and again for the one image on it;
    // equal values make the image fill the canvas.
    size(gif);
    // The lengths are passed by hand because these literals hold zero bytes. Without them append()
    // would stop at the first zero, and the last literal, which begins with one, would add
    // nothing.
    gif.append("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9);
    gif.append("\x2c\x00\x00\x00\x00", 5);
    size(gif);
    gif.append("\x00\x02\x02\x44\x01\x00\x3b", 7);
    return gif;
}

// Sources lie in a temporary folder of the test's own, while the prepared copies go to the one
// folder outboxDir() names, which outlives the fixture object and so has to be emptied by hand.
class MediaToolsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a folder that
    // was never made.
    void SetUp() override { ASSERT_TRUE(source.isValid()); }
    // Runs after a failed assertion or a skip as well, so copies left by one test don't reach the
    // file counts of the next.
    void TearDown() override { QDir(outboxDir()).removeRecursively(); }

    // A name used twice overwrites the earlier file, since WriteOnly truncates. The QFile closes
    // as the function returns, so the bytes are on disk before the caller uses the path. The check
    // is an EXPECT because ASSERT needs a function returning void.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = source.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // A file that can't be opened reads as empty, so comparing with non-empty bytes fails for a
    // missing copy too.
    static QByteArray read(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // A folder that doesn't exist yet counts as 0.
    static int outboxFiles() { return int(QDir(outboxDir()).entryList(QDir::Files).size()); }

    QTemporaryDir source;
};

} // namespace

TEST_F(MediaToolsTest, PhotosShrinkToTheirLongerSideAndAreReencoded)
{
    // The longer side is brought down to 1600 and the other follows in proportion: 4000 × 3000 is
    // scaled by 0.4 to 1600 × 1200. Nothing is scaled up.
    struct Case {
        int width, height;
        int wantWidth, wantHeight;
    } cases[] = {
        {4000, 3000, 1600, 1200},
        {3000, 4000, 1200, 1600},
        {2000, 2000, 1600, 1600},
        {800, 600, 800, 600}, // small: the size stays, the file is still a fresh JPEG
    };
    for (const Case &c : cases) {
        const QString path = file(QStringLiteral("p%1x%2.png").arg(c.width).arg(c.height), solid(Qt::red, c.width, c.height));
        const LocalAttachment photo = run(preparePhoto(path));
        EXPECT_TRUE(photo.path.startsWith(outboxDir() + "/")) << photo.path.toStdString();
        EXPECT_TRUE(photo.path.endsWith(".jpg"));
        EXPECT_EQ(photo.kind, "photo");
        EXPECT_EQ(photo.name, "photo.jpg");
        EXPECT_EQ(photo.mime, "image/jpeg");
        EXPECT_EQ(photo.width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(photo.height, c.wantHeight) << c.width << "x" << c.height;
        // The reader goes by the file's bytes, so a PNG merely renamed to .jpg would fail here.
        EXPECT_EQ(QImageReader(photo.path).format(), "jpeg");
        EXPECT_TRUE(QFile::exists(path)) << "the source stays";
    }
}

TEST_F(MediaToolsTest, APhotoTaggedAsTurnedComesOutUpright)
{
    // 400 × 300 pixels with an orientation tag of a quarter turn: a viewer shows 300 × 400.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = source.filePath("turned.jpg");
    QImageWriter writer(path, "jpeg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        GTEST_SKIP() << "this Qt's JPEG writer writes no orientation tag";
    // For a JPEG this only writes the tag: the stored pixels stay 400 × 300, and turning them is
    // left to preparePhoto.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
    const LocalAttachment photo = run(preparePhoto(path));
    EXPECT_EQ(photo.width, 300);
    EXPECT_EQ(photo.height, 400);
    QImageReader plain(photo.path);
    // With the tag ignored, 300 × 400 can only come from turned pixels; a copy that kept the old
    // pixels and their tag would report 400 × 300.
    plain.setAutoTransform(false);
    EXPECT_EQ(plain.size(), QSize(300, 400)) << "the pixels themselves are upright";
}

TEST_F(MediaToolsTest, ACorruptImageGoesAsAnUnchangedCopy)
{
    // The 30 bytes take in the literal's closing zero, so the comparison below also covers a zero
    // byte in the data.
    const QByteArray junk("\xFF\xD8\xFF this is no picture at all", 30);
    const QString path = file("broken.jpg", junk);
    const LocalAttachment photo = run(preparePhoto(path));
    EXPECT_EQ(photo.name, "photo.jpg");
    EXPECT_EQ(photo.mime, "image/jpeg");
    EXPECT_EQ(read(photo.path), junk);
    // No size could be read, so the width stays unset rather than 0.
    EXPECT_FALSE(photo.width.has_value());
}

TEST_F(MediaToolsTest, SharedFilesAreSortedByTypeAndCopied)
{
    const QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
    const QByteArray gif = tinyGif(30, 20);
    struct Case {
        QString name;
        QByteArray bytes;
        std::optional<QString> mime;
        QString kind, wantMime, wantExt;
    } cases[] = {
        {"drawing.svg", svg, QStringLiteral("image/svg+xml"), "file", "image/svg+xml", ".svg"},
        {"drawing.svg", svg, std::nullopt, "file", "application/octet-stream", ".svg"},
        {"clip.MOV", "not really a film", std::nullopt, "video", "video/quicktime", ".mov"},
        {"notes", "plain words", std::nullopt, "file", "application/octet-stream", ""},
        {"wave.gif", gif, std::nullopt, "photo", "image/gif", ".gif"},
        {"shot.png", solid(Qt::red, 10, 10), std::nullopt, "photo", "image/jpeg", ".jpg"},
    };
    for (const Case &c : cases) {
        const QString path = file(c.name, c.bytes);
        const LocalAttachment a = run(prepareShared(path, c.name, c.mime));
        EXPECT_EQ(a.kind, c.kind) << c.name.toStdString();
        EXPECT_EQ(a.mime, c.wantMime) << c.name.toStdString();
        const QString leaf = QFileInfo(a.path).fileName();
        // The leaf is 36 characters plus the extension: 40 for ".svg", 36 for "notes". The length
        // matters for "notes", because endsWith("") is true of every string.
        EXPECT_EQ(leaf.size(), 36 + c.wantExt.size()) << leaf.toStdString();
        EXPECT_TRUE(leaf.endsWith(c.wantExt)) << leaf.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << "the source stays";
        // Photos are left out because shot.png is re-encoded and its bytes change; the GIF, which
        // isn't, is compared after the loop.
        if (c.kind == "file" || c.kind == "video") {
            EXPECT_EQ(read(a.path), c.bytes);
        }
    }
    const LocalAttachment gifCopy = run(prepareShared(file("g.gif", gif), "g.gif"));
    EXPECT_EQ(gifCopy.width, 30) << "a GIF is measured";
    EXPECT_EQ(read(gifCopy.path), gif) << "and goes as it is";
}

TEST_F(MediaToolsTest, PastedPicturesAreKeptByTheirType)
{
    // The same PNG bytes serve every case, so the extension and type can only follow the MIME type
    // passed in. One without its own extension here, image/heic, gets ".jpg" but keeps its type.
    const QByteArray png = solid(Qt::red, 12, 8);
    struct Case {
        QString mime, ext;
    } cases[] = {{"image/png", ".png"}, {"image/gif", ".gif"}, {"image/webp", ".webp"}, {"image/heic", ".jpg"}};
    for (const Case &c : cases) {
        const LocalAttachment a = keepKeyboardImage(png, c.mime);
        EXPECT_EQ(a.kind, "photo");
        EXPECT_EQ(a.name, "keyboard" + c.ext);
        EXPECT_EQ(a.mime, c.mime) << "the type is kept as given";
        EXPECT_TRUE(a.path.endsWith(c.ext));
        EXPECT_EQ(read(a.path), png) << "not shrunk";
    }
    EXPECT_EQ(keepKeyboardImage(png, "image/png").width, 12);
}

TEST_F(MediaToolsTest, PickersCopyWhatWasPickedAndGiveNothingWhenCancelled)
{
    FakeFilePicker picker;
    const QString gif = file("ANIM.GIF", tinyGif(5, 5));
    const QString png = file("big.png", solid(Qt::red, 3200, 2400));
    picker.answer(QStringList{gif, png});
    const QList<LocalAttachment> photos = run(pickGalleryPhotos());
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].kind, "photo");
    EXPECT_EQ(photos[0].mime, "image/gif") << "an upper-case GIF goes unchanged";
    EXPECT_EQ(read(photos[0].path), read(gif));
    EXPECT_EQ(photos[1].mime, "image/jpeg");
    EXPECT_EQ(photos[1].width, 1600);

    const QString doc = file("report.PDF", "%PDF-1.4");
    picker.answer(QStringList{doc});
    const std::optional<LocalAttachment> document = run(pickDocument());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->kind, "file");
    EXPECT_EQ(document->name, "report.PDF");
    EXPECT_EQ(document->mime, "application/pdf");

    const QString film = file("film", "frames");
    picker.answer(QStringList{film});
    const std::optional<LocalAttachment> video = run(pickVideo());
    ASSERT_TRUE(video);
    EXPECT_EQ(video->mime, "video/mp4") << "a video without a known extension";

    // Earlier picks have already left copies in the outbox, so the count is compared with this one
    // and not with zero.
    const int before = outboxFiles();
    picker.answer(QStringList{});
    // One empty answer serves both calls: a cancelled single pick is an empty optional, a
    // cancelled gallery an empty list. Only a failure throws.
    EXPECT_FALSE(run(pickDocument()));
    EXPECT_TRUE(run(pickGalleryPhotos()).isEmpty());
    picker.answer(FakeFilePicker::Fail{});
    EXPECT_THROW(run(takePhoto()), std::runtime_error);
    EXPECT_EQ(outboxFiles(), before) << "nothing made by a cancel or a failure";
    // Cancelled and failed requests are listed too, in call order. The check must come before the
    // song and avatar picks, which ask the picker again.
    EXPECT_EQ(picker.asked, (QStringList{"images 10", "file", "video", "file", "images 10", "photo"}));

    // A song whose name gives no audio type still goes as audio; an avatar is prepared smaller.
    picker.answer(QStringList{file("tune.flac", "fLaC")});
    const std::optional<LocalAttachment> song = run(pickSong());
    ASSERT_TRUE(song);
    EXPECT_EQ(song->kind, "file");
    EXPECT_EQ(song->mime, "audio/mpeg");
    picker.answer(QStringList{png});
    const std::optional<QString> avatar = run(pickAvatar());
    ASSERT_TRUE(avatar);
    // pickAvatar gives only a path, so the size is read from the file. The longer side is held to
    // 1280 here: 3200 × 2400 scaled by 0.4 is 1280 × 960.
    EXPECT_EQ(QImageReader(*avatar).size(), QSize(1280, 960));
}

TEST_F(MediaToolsTest, AnOutsideNameNeverLeadsOutOfTheOutbox)
{
    const QString path = file("plain.txt", "words");
    const LocalAttachment a = run(prepareShared(path, "evil.x/../../y"));
    // Comparing the parent folder exactly also catches a copy placed in a subfolder of the outbox.
    // After its last dot this name has "/y", short enough to pass the length limit on extensions.
    EXPECT_EQ(QFileInfo(a.path).absolutePath(), QFileInfo(outboxDir()).absoluteFilePath());
    EXPECT_EQ(a.name, "evil.x/../../y") << "the name shown is kept";
}

TEST_F(MediaToolsTest, TheCameraFailsWhereThereIsNone)
{
    // The desktop's own picker on a machine without a camera.
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    // No fake picker is set up in this test. A missing camera throws, which keeps it apart from a
    // cancel, whose result is empty.
    EXPECT_THROW(run(takePhoto()), std::runtime_error);
    EXPECT_THROW(run(pickVideo(true)), std::runtime_error);
}

TEST(MediaNames, ExtensionsAndMimeTypes)
{
    // The extension runs from the last dot, in lower case, and a leading dot doesn't start one:
    // "archive.tar.ZIP" gives ".zip", ".hidden" gives none.
    struct Case {
        QString name, ext, mime;
    } cases[] = {
        {"a.b", ".b", "application/octet-stream"},
        {".hidden", "", "application/octet-stream"},
        {"photo.JPEG", ".jpeg", "image/jpeg"},
        {"x.abcdefg", ".abcdefg", "application/octet-stream"},  // 8 with the dot: kept
        {"x.abcdefgh", "", "application/octet-stream"},         // 9: none
        {"archive.tar.ZIP", ".zip", "application/zip"},
        {"sheet.xlsx", ".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"voice.m4a", ".m4a", "audio/mp4"},
        {"noext", "", "application/octet-stream"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ext(c.name), c.ext) << c.name.toStdString();
        EXPECT_EQ(mimeFor(c.name), c.mime) << c.name.toStdString();
    }
    // The second argument replaces application/octet-stream as the answer for an unknown
    // extension.
    EXPECT_EQ(mimeFor("song.flac", "audio/mpeg"), "audio/mpeg");
}

TEST(MediaNames, ByteCounts)
{
    // The unit is chosen before rounding: 1048575 is one byte short of a mebibyte, so it stays in
    // KB and rounds up to "1024 KB". KB has no decimals, so 1536 (1.5) becomes "2 KB"; MB and GB
    // have one.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 B"},           {1023, "1023 B"},           {1024, "1 KB"},         {1536, "2 KB"},
        {1048575, "1024 KB"}, {1048576, "1.0 MB"},        {5542880, "5.3 MB"},    {1073741823, "1024.0 MB"},
        {1610612736, "1.5 GB"}, {2516582, "2.4 MB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatBytes(bytes), QString::fromLatin1(text)) << bytes;
}

TEST_F(MediaToolsTest, OnlyVideosOverThreeMebibytesAreShrunk)
{
    // resize() sets the exact length without writing a film, which is enough because the rule is
    // tested on kind, path and size alone.
    const auto sized = [&](const QString &name, qint64 bytes) {
        const QString path = source.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(out.resize(bytes));
        return path;
    };
    LocalAttachment video;
    video.kind = "video";
    // Exactly 3 × 1024 × 1024 bytes, which still passes as small; one byte more, below, tips it
    // over.
    video.path = sized("at.mp4", 3145728);
    EXPECT_FALSE(needsVideoCompression(video));
    video.path = sized("over.mp4", 3145729);
    EXPECT_TRUE(needsVideoCompression(video));
    // Well over the limit, so only the ".qm720.mp4" ending can keep it out. It is found in the
    // path, as the attachment's name is never set here.
    video.path = sized("x.qm720.mp4", 4000000);
    EXPECT_FALSE(needsVideoCompression(video)) << "already shrunk";
    // A missing file counts as 0 bytes, so it falls under the limit instead of raising an error.
    video.path = source.filePath("missing.mp4");
    EXPECT_FALSE(needsVideoCompression(video));
    EXPECT_EQ(fileSize(video.path), 0);
}
