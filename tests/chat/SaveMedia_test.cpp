// Saving media into Downloads › Quillmar: the names a copy may take, and saves against a real
// folder that already holds files, including names that try to climb out of it.
#include "screens/chat/menu/SaveMedia.h"

#include "support/FakeMediaCache.h"
#include "support/RunTask.h"
#include "widgets/TopNotice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

MediaInfo named(const QString &kind, const QString &name)
{
    MediaInfo media;
    media.id = QStringLiteral("m1");
    media.kind = kind;
    media.name = name;
    return media;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A cache that downloads every media into `file`, counting the downloads.
class DownloadingCache : public FakeMediaCache {
public:
    QCoro::Task<std::optional<QString>> get(MediaInfo, bool, bool) override
    {
        ++downloads;
        co_return file;
    }
    std::optional<QString> file;
    int downloads = 0;
};

} // namespace

TEST(SaveMedia, NamesAndPlainNames)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    struct Case {
        const char *what;
        std::optional<MediaInfo> media;
        SaveKind kind;
        QString source;
        QString name;
    };
    const QList<Case> cases = {
        {"a named file keeps its name", named("file", " Report.PDF "), SaveKind::file, "/c/abc", "Report.PDF"},
        {"a photo takes the time and its name's extension", named("photo", "IMG.PNG"), SaveKind::photo, "/c/x",
         "Quillmar_20260304_050607.png"},
        {"without a name, the cache file's extension", named("video", ""), SaveKind::video, "/c/abc.webm",
         "Quillmar_20260304_050607.webm"},
        {"no extension anywhere: a photo is .jpg", named("photo", ""), SaveKind::photo, "/c/abc", "Quillmar_20260304_050607.jpg"},
        {"no extension anywhere: else .mp4", std::nullopt, SaveKind::video, "/c/.hidden", "Quillmar_20260304_050607.mp4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saveNameFor(c.media, c.kind, c.source, at), c.name) << c.what;

    const QList<std::pair<QString, std::optional<QString>>> plain = {
        {"../x", "x"},
        {"..\\..\\x.txt", "x.txt"},
        {"/etc/passwd", "passwd"},
        {"a<b>:c\"d|e?f*g", "a_b__c_d_e_f_g"},
        {QStringLiteral("line\nbreak\x01.txt"), "line_break_.txt"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"a/", std::nullopt},
    };
    for (const auto &[name, want] : plain)
        EXPECT_EQ(plainFileName(name), want) << name.toStdString();

    EXPECT_EQ(saveKindOf(named("video", "v")), SaveKind::video);
    MediaInfo note = named("video", "v");
    note.note = true;
    EXPECT_EQ(saveKindOf(note), SaveKind::file) << "a round note is saved as a file";
    EXPECT_EQ(saveKindOf(named("voice", "v")), SaveKind::file);
}

namespace {

// A Downloads folder of its own with a notice host, and a source file "src.bin".
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        downloads = root.filePath("Downloads");
        QDir().mkpath(downloads);
        before = qgetenv("QUILLMAR_DOWNLOADS");
        qputenv("QUILLMAR_DOWNLOADS", downloads.toUtf8());
        source = root.filePath("src.bin");
        write(source, "new bytes");
        host = new widgets::TopNoticeMessenger(new QWidget, &window);
        window.resize(400, 600);
        host->resize(window.size());
        place = new QWidget(host->content());
    }
    void TearDown() override { qputenv("QUILLMAR_DOWNLOADS", before); }
    bool save(const MediaInfo &media)
    {
        return run(saveToPhone(place, nullptr, source, media));
    }
    QStringList saved() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }
    QString folder() const { return downloads + "/Quillmar"; }

    QTemporaryDir root;
    QString downloads, source;
    QByteArray before;
    QWidget window;
    widgets::TopNoticeMessenger *host = nullptr;
    QWidget *place = nullptr;
};

} // namespace

TEST_F(SaveTest, ANameNeverLeavesTheFolderNorReplacesAFile)
{
    // "../x" lands as "x" inside the folder; nothing is written beside it or above it.
    ASSERT_TRUE(save(named("file", "../x")));
    EXPECT_EQ(saved(), QStringList{"x"});
    EXPECT_FALSE(QFile::exists(downloads + "/x"));
    EXPECT_FALSE(QFile::exists(root.filePath("x")));
    EXPECT_EQ(host->currentText(), "Saved to Downloads › Quillmar › x");

    // A taken name gets a counter; the file already there keeps its bytes.
    write(folder() + "/Report.pdf", "old bytes");
    ASSERT_TRUE(save(named("file", "Report.pdf")));
    ASSERT_TRUE(save(named("file", "sub/Report.pdf")));
    EXPECT_EQ(saved(), (QStringList{"Report (2).pdf", "Report (3).pdf", "Report.pdf", "x"}));
    EXPECT_EQ(contentOf(folder() + "/Report.pdf"), "old bytes");
    EXPECT_EQ(contentOf(folder() + "/Report (3).pdf"), "new bytes");
    EXPECT_EQ(host->currentText(), "Saved to Downloads › Quillmar › Report (3).pdf");

    // A dangling link is a taken name too: nothing is written through it or in its place.
    ASSERT_TRUE(QFile::link(root.filePath("outside"), folder() + "/link"));
    ASSERT_TRUE(save(named("file", "link")));
    EXPECT_FALSE(QFile::exists(root.filePath("outside")));
    EXPECT_TRUE(QFile::exists(folder() + "/link (2)"));

    // Names that are no file name are refused.
    const QStringList had = saved();
    for (const QString &name : {QString(".."), QString("a/.."), QString("."), QString("dir/")}) {
        EXPECT_FALSE(save(named("file", name))) << name.toStdString();
        EXPECT_EQ(host->currentText(), "Couldn't save it to Downloads");
    }
    EXPECT_EQ(saved(), had);
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Quillmar"});
}

TEST_F(SaveTest, TheCachesFileAndAQuietSave)
{
    DownloadingCache cache;
    cache.file = source;
    // No local file: the cache downloads it; a quiet save says only that it is saving.
    EXPECT_TRUE(run(saveToPhone(place, &cache, std::nullopt, named("file", "notes.txt"), std::nullopt, true)));
    EXPECT_EQ(cache.downloads, 1);
    EXPECT_EQ(contentOf(folder() + "/notes.txt"), "new bytes");
    EXPECT_EQ(host->currentText(), "Saving…");
    // A download that brings nothing is no save.
    cache.file.reset();
    EXPECT_FALSE(run(saveToPhone(place, &cache, std::nullopt, named("file", "other.txt"))));
    EXPECT_EQ(host->currentText(), "Couldn't get it to save. Check your connection.");
    EXPECT_EQ(saved(), QStringList{"notes.txt"});
}

TEST_F(SaveTest, WithoutASourceAndTheBatchsCount)
{
    EXPECT_FALSE(run(saveToPhone(place, nullptr, root.filePath("gone.bin"), named("photo", ""))));
    EXPECT_EQ(host->currentText(), "Couldn't get it to save. Check your connection.");
    EXPECT_TRUE(saved().isEmpty());

    // Three messages, one without media: two photos saved, counted against all three.
    QList<MessagePtr> messages;
    for (int i = 0; i < 3; ++i) {
        ChatMessage m;
        m.seq = i + 1;
        if (i != 1) {
            m.media = named("photo", QStringLiteral("p%1.jpg").arg(i));
            m.local = LocalAttachment{};
            m.local->path = source;
        }
        messages.append(std::make_shared<const ChatMessage>(m));
    }
    run(saveAllToPhone(place, nullptr, messages));
    EXPECT_EQ(saved().size(), 2);
    EXPECT_EQ(host->currentText(), "Saved 2 of 3 to Downloads");
    run(saveAllToPhone(place, nullptr, {messages[1]}));
    EXPECT_EQ(host->currentText(), "Couldn't save them to Downloads");
}
