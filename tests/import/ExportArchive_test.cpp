// Exports that come as one zip archive, made here with libzip (hostile entries included), and
// the files a second copy of the program hands to the running one.
#include "platform/DesktopShareSource.h"
#include "platform/LinkHandOff.h"
#include "state/ChatExportShare.h"
#include "state/ShareInbox.h"
#include "state/ExportArchive.h"

#include "support/RunTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <zip.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Two messages, the first naming an attachment, so an archive that also holds IMG-1.jpg gives an
// export with no file missing.
const QByteArray kChat = "31/12/21, 10:00 - Ann: IMG-1.jpg (file attached)\n31/12/21, 10:01 - Bob: nice\n";

struct Entry {
    QByteArray name;
    QByteArray bytes;
    std::optional<mode_t> unixMode; // a Unix entry of this type and mode
};

// archive() builds zips in outside, while the code under test unpacks below home, which
// QUILLMAR_HOME points to. Keeping the two apart lets filesEverywhere() show both what was
// unpacked and whether anything landed beside the archives. Both folders are deleted with the
// fixture.
class ExportArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { savedHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8()); }
    void TearDown() override { qputenv("QUILLMAR_HOME", savedHome); }

    QString archive(const QList<Entry> &entries)
    {
        // made starts at 0 and is raised first, so a test's first archive is export1.zip, a name
        // the tests can rely on, and later ones don't overwrite it.
        const QString path = outside.filePath(QStringLiteral("export%1.zip").arg(++made));
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_TRUE(zip);
        for (const Entry &entry : entries) {
            // The last argument, 0, leaves the buffer with the caller. libzip reads it only in
            // zip_close(), so entries has to live until then, as it does by being the caller's
            // argument.
            zip_source_t *source = zip_source_buffer(zip, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
            const zip_int64_t index = zip_file_add(zip, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(index, 0) << entry.name.constData();
            // Zip keeps the Unix type and mode in the upper 16 bits of the external attributes. A
            // link with mode 0777 is 0xA1FF, stored as 0xA1FF0000. Without this step an entry
            // would carry no Unix type that marks it as a link or a pipe.
            if (entry.unixMode)
                zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                 zip_uint32_t(*entry.unixMode) << 16);
        }
        EXPECT_EQ(zip_close(zip), 0);
        return path;
    }
    // Every file under the application-support folder and beside the archives.
    QStringList filesEverywhere() const
    {
        QStringList out;
        for (const QString &root : {home.path(), outside.path()}) {
            // Hidden adds dot files, and System adds pipes and links that lead nowhere. Without
            // these flags a link or pipe wrongly written from an archive would not show in the
            // list.
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                out.append(QDir(root).relativeFilePath(it.next()));
        }
        // The iterator promises no order, so the list is sorted to be comparable as a whole.
        out.sort();
        return out;
    }
    // Empty also when the imports folder itself does not exist, so it serves as the check that
    // nothing was left behind.
    QStringList importFolders() const { return QDir(exportarchive::importsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir home, outside;
    QByteArray savedHome;
    int made = 0;
};

TEST_F(ExportArchiveTest, WritesOnlyRegularEntriesWhoseNamesStayInside)
{
    // Only the first two entries may be written. The others try to leave the folder through "..",
    // an absolute path or a drive letter, or are a link, a pipe or a folder and not regular files.
    const QString zip = archive({
        {"WhatsApp Chat with Ann.txt", kChat, std::nullopt},
        {"IMG-1.jpg", "jpeg", mode_t(S_IFREG | 0644)},
        {"../escaped.txt", "x", std::nullopt},
        {"media/../../up.txt", "x", std::nullopt},
        {"/absolute.txt", "x", std::nullopt},
        {"link.jpg", "../../../escaped-by-link", mode_t(S_IFLNK | 0777)},
        {"fifo", "", mode_t(S_IFIFO | 0644)},
        {"folder/", "", mode_t(S_IFDIR | 0755)},
        {"c:\\windows.txt", "x", std::nullopt},
    });
    IncomingShare share;
    share.files.append(SharedFile{zip, "WhatsApp Chat with Ann.zip", QString("application/zip"), 100});
    auto found = test::run(ChatExportShare::from(share));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->chatExport().title(), QStringLiteral("Ann"));
    EXPECT_EQ(found->chatExport().messages().size(), 2);
    // Keys are lower-case file names, and the chat text itself is not listed among the
    // attachments.
    EXPECT_EQ(found->files().keys(), QStringList{"img-1.jpg"});
    EXPECT_EQ(found->missingFiles(), 0);
    ASSERT_TRUE(found->folder());
    const QString folder = QDir(home.path()).relativeFilePath(*found->folder());
    // Compares everything on disk under both roots, so a stray file in another place there would
    // fail it too. The archive stays where it was.
    EXPECT_EQ(filesEverywhere(), (QStringList{"export1.zip", folder + "/IMG-1.jpg", folder + "/WhatsApp Chat with Ann.txt"}));

    // The folder goes with the share.
    found.reset();
    EXPECT_TRUE(importFolders().isEmpty());
}

TEST_F(ExportArchiveTest, AnArchiveOverACapIsRefusedAndLeavesNothing)
{
    const QByteArray big(200000, 'z'); // compresses to little: its declared size is what a reader would trust
    // Each case goes over one cap only: 200,000 bytes against 100,000, then three entries against
    // two. The limit not named keeps its default. chat.txt comes before big.bin, so a refusal on
    // the second entry must also clear away what the first may have left.
    const struct {
        const char *name;
        QList<Entry> entries;
        exportarchive::Limits limits;
    } cases[] = {
        {"bytes as written", {{"chat.txt", kChat, std::nullopt}, {"big.bin", big, std::nullopt}}, {.maxBytes = 100000}},
        {"entries", {{"chat.txt", kChat, std::nullopt}, {"a", "1", std::nullopt}, {"b", "2", std::nullopt}},
         {.maxEntries = 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const exportarchive::Outcome outcome = exportarchive::unpack(archive(c.entries), c.limits);
        EXPECT_FALSE(outcome.unpacked);
        EXPECT_TRUE(outcome.refusal);
        EXPECT_TRUE(importFolders().isEmpty());
    }
}

// The archive's directory and the entry's local header say the entry holds 10 bytes; it
// inflates to 200,000. What is written is counted, so the cap holds whatever the header says.
TEST_F(ExportArchiveTest, ALyingDeclaredSizeDoesNotGetPastTheCap)
{
    const QByteArray big(200000, 'z');
    const QString zip = archive({{"big.bin", big, std::nullopt}});
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    int patched = 0;
    const auto patchAt = [&](qsizetype at) {
        // Zip numbers are little-endian, so 10 is written as the bytes 0A 00 00 00. The field
        // keeps its four bytes, and no offset in the archive moves.
        const quint32 declared = 10;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((declared >> (8 * i)) & 0xFF);
        ++patched;
    };
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
        patchAt(at + 22); // local header: uncompressed size
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
        patchAt(at + 24); // central directory: uncompressed size
    // One entry has one local header and one directory record. Any other count would mean that a
    // signature was missed or also turned up inside the compressed data, and that wrong bytes were
    // changed.
    ASSERT_EQ(patched, 2);
    file.seek(0);
    file.write(bytes);
    // Closing flushes the change, which has to be on disk before unpack() opens the archive by its
    // path.
    file.close();

    const exportarchive::Outcome outcome = exportarchive::unpack(zip, {.maxBytes = 100000});
    // Both outcomes are accepted: a refusal that leaves no folder, or an unpacked file within the
    // cap.
    if (outcome.unpacked) // a reader that stops at the declared size may write those bytes
        for (const SharedFile &written : outcome.unpacked->files)
            EXPECT_LE(written.size, 100000);
    else
        EXPECT_TRUE(importFolders().isEmpty());
    // Here no share owns the folder, as one does in the first test, so the caller has to remove
    // it.
    if (outcome.unpacked)
        exportarchive::removeFolder(outcome.unpacked->folder);
    EXPECT_TRUE(importFolders().isEmpty());
}

TEST_F(ExportArchiveTest, AnArchiveWithoutAnExportGoesOnAsAFileAndARefusalIsSaid)
{
    IncomingShare share;
    // A valid archive without a chat in it is no error: the result is empty, the unpacked folder
    // is gone and no notice is given.
    share.files.append(SharedFile{archive({{"notes.txt", "no chat here", std::nullopt}, {"a.jpg", "j", std::nullopt}}),
                                  "photos.zip", std::nullopt, 10});
    QStringList notices;
    EXPECT_FALSE(test::run(ChatExportShare::from(share, [&](const QString &text) { notices << text; })));
    EXPECT_TRUE(importFolders().isEmpty());
    EXPECT_TRUE(notices.isEmpty());

    QFile broken(outside.filePath("broken.zip"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Starts with the signature of a zip entry, so looking at the first four bytes alone would
    // take it for an archive.
    broken.write("PK\x03\x04 this is no archive");
    broken.close();
    share.files = {SharedFile{broken.fileName(), "broken.zip", std::nullopt, 10}};
    EXPECT_FALSE(test::run(ChatExportShare::from(share, [&](const QString &text) { notices << text; })));
    EXPECT_TRUE(importFolders().isEmpty());

    // Left-overs of an earlier run go at start-up.
    QDir().mkpath(exportarchive::importsDir() + "/old/media");
    // The temporary QFile creates an empty file and closes it at the end of the statement. Lying
    // two levels down, it makes the clean-up remove whole trees.
    QFile(exportarchive::importsDir() + "/old/media/a.jpg").open(QIODevice::WriteOnly);
    exportarchive::removeLeftovers();
    EXPECT_TRUE(importFolders().isEmpty());
}

TEST(DesktopShareSourceTest, FilesOfASecondCopyArriveAsOneShareAndLinksStayLinks)
{
    QTemporaryDir folder, files;
    const auto make = [&files](const QString &name) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("31/12/21, 10:00 - Ann: hi\n");
        return file.fileName();
    };
    // The space in the second name checks that a path comes through whole, both as a URL argument
    // and as a line of the socket message.
    const QString chat = make("WhatsApp Chat with Ann.txt"), photo = make("IMG 1.jpg");

    // On the command line: paths and file: URLs are files, everything else stays a link.
    const QStringList arguments{"--verbose", QUrl::fromLocalFile(photo).toString(), chat,
                                "https://quillmar.example/i/abc", files.filePath("missing.txt")};
    // Files come in the order of the arguments. The option and the path that does not exist are in
    // neither result.
    EXPECT_EQ(LinkHandOff::filesInArguments(arguments), (QStringList{photo, chat}));
    EXPECT_EQ(LinkHandOff::linkInArguments(arguments), QStringLiteral("https://quillmar.example/i/abc"));
    EXPECT_EQ(LinkHandOff::linkInArguments({chat}), std::nullopt);

    LinkHandOff running(folder.path(), std::nullopt, QStringList{chat, "relative.txt"});
    EXPECT_EQ(running.initialFiles(), QStringList{chat});
    ASSERT_TRUE(running.listen());
    // The inbox is one object for the whole process, so a share left from before is cleared;
    // otherwise the check after the next line could pass on the old one.
    ShareInbox::instance().pending.set(std::nullopt);
    // Building the source publishes the files the program was started with at once: the check
    // below runs without waiting. relative.txt was dropped already, which leaves one file.
    DesktopShareSource source(running, [](const QStringList &paths) { ShareInbox::instance().publishFiles(paths); });
    ASSERT_TRUE(ShareInbox::instance().pending.value());
    EXPECT_EQ(ShareInbox::instance().pending.value()->files.size(), 1);
    ShareInbox::instance().pending.set(std::nullopt);

    QStringList links;
    // Counts second copies announced. The file message and the link below each raise it once,
    // which gives the 2 at the end.
    int fronts = 0;
    QObject::connect(&running, &LinkSource::linkArrived, [&](const QString &link) { links << link; });
    QObject::connect(&running, &LinkHandOff::secondCopyStarted, [&] { ++fronts; });
    // The running copy checks each path again: the missing, the relative and the folder are dropped.
    {
        QLocalSocket raw;
        raw.connectToServer(LinkHandOff::socketPath(folder.path()));
        ASSERT_TRUE(raw.waitForConnected(3000));
        // The message is a header line, one path per line and an empty line. Writing it by hand
        // goes round the checks of a sending copy, so the receiver's own have to drop three of the
        // five paths.
        raw.write(LinkHandOff::kFilesHeader + "\n" + QFile::encodeName(chat) + "\n" +
                  QFile::encodeName(files.filePath("missing.txt")) + "\nrelative.txt\n" + QFile::encodeName(files.path()) +
                  "\n" + QFile::encodeName(photo) + "\n\n");
        // No event loop runs in this block, so the bytes are pushed out here before the socket is
        // closed.
        ASSERT_TRUE(raw.waitForBytesWritten(3000));
        raw.disconnectFromServer();
    }
    ASSERT_TRUE(test::waitUntil([] { return ShareInbox::instance().pending.value().has_value(); }));
    // A copy, as pending is cleared further down while the test still needs the files.
    const IncomingShare share = *ShareInbox::instance().pending.value();
    ASSERT_EQ(share.files.size(), 2);
    EXPECT_EQ(share.files[0].path, chat);
    EXPECT_EQ(share.files[0].mime, QStringLiteral("text/plain"));
    EXPECT_EQ(share.files[1].name, QStringLiteral("IMG 1.jpg"));
    EXPECT_TRUE(links.isEmpty());
    ShareInbox::instance().pending.set(std::nullopt);

    // A link takes the other way: it arrives as linkArrived, and the inbox, cleared just before,
    // stays empty.
    EXPECT_TRUE(test::run(LinkHandOff::handOver(folder.path(), "https://quillmar.example/i/abc")));
    ASSERT_TRUE(test::waitUntil([&] { return !links.isEmpty(); }));
    EXPECT_EQ(links, QStringList{"https://quillmar.example/i/abc"});
    EXPECT_FALSE(ShareInbox::instance().pending.value());
    EXPECT_EQ(fronts, 2);
}

} // namespace
