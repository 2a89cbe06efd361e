// The archive and QR readers (libzip, ZXing) are loaded at their first use, not at start-up: this
// folder's executable links neither, so its maps show what loading did. The first archive opened
// and the first picture scanned then read as they should.
#include "media/QrScanner.h"
#include "platform/Codecs.h"
#include "state/ExportArchive.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include "support/MappedLibraries.h"
#include "support/QrFrame.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// The module and the libraries only it brings in.
const char *const kCodecLibraries[] = {"libquillmar-codecs.so", "libzip.so", "libbz2.so", "libZXing.so"};

QStringList mappedCodecLibraries() { return test::mappedOf(kCodecLibraries); }

quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip archive of one stored (uncompressed) entry, written by hand: no zip library is linked here.
QByteArray storedZip(const QByteArray &name, const QByteArray &bytes)
{
    const quint32 crc = crc32Of(bytes);
    const auto size = quint32(bytes.size());
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    const auto common = [&] {
        stream << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint16(0x21) // 1980-01-01
               << crc << size << size << quint16(name.size()) << quint16(0);
    };
    stream << quint32(0x04034b50);
    common();
    stream.writeRawData(name.constData(), int(name.size()));
    stream.writeRawData(bytes.constData(), int(bytes.size()));
    const auto directory = quint32(out.size());
    stream << quint32(0x02014b50) << quint16(20);
    common();
    stream << quint16(0) << quint16(0) << quint16(0) << quint32(0) << quint32(0); // offset 0
    stream.writeRawData(name.constData(), int(name.size()));
    const quint32 directorySize = quint32(out.size()) - directory;
    stream << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(1) << quint16(1) << directorySize
           << directory << quint16(0);
    return out;
}

} // namespace

TEST(Codecs, NothingIsMappedUntilTheFirstScanAndArchiveWhichThenRead)
{
    ASSERT_TRUE(mappedCodecLibraries().isEmpty()) << mappedCodecLibraries().join(' ').toStdString();
    EXPECT_FALSE(codecsLoaded());
    // A picture with nothing in it is answered without the readers.
    EXPECT_TRUE(readQrCodes(QImage()).isEmpty());
    EXPECT_FALSE(codecsLoaded());

    // The first scanned frame loads the module: the code a computer draws reads back.
    const QString text = QStringLiteral("quillmar://login?token=Zq7_Rt-4kLm9Np2sVx8w");
    EXPECT_EQ(readQrCodes(test::qrCameraFrame(text)), (QList<std::optional<QString>>{text}));
    EXPECT_TRUE(codecsLoaded());

    // The first archive: unpacked into a fresh folder under the imports.
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("QUILLMAR_HOME");
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    const QString path = home.filePath(QStringLiteral("export.zip"));
    {
        QFile zip(path);
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        zip.write(storedZip("chat.txt", "31/12/21, 10:01 - Bob: nice\n"));
    }
    const exportarchive::Outcome outcome = exportarchive::unpack(path);
    ASSERT_TRUE(outcome.unpacked.has_value());
    EXPECT_FALSE(outcome.refusal.has_value());
    ASSERT_EQ(outcome.unpacked->files.size(), 1);
    EXPECT_EQ(outcome.unpacked->files[0].name, QStringLiteral("chat.txt"));
    EXPECT_TRUE(outcome.unpacked->folder.startsWith(exportarchive::importsDir() + u'/'));
    QFile written(outcome.unpacked->files[0].path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("31/12/21, 10:01 - Bob: nice\n"));
    EXPECT_EQ(mappedCodecLibraries().size(), std::size(kCodecLibraries)) << mappedCodecLibraries().join(' ').toStdString();
    qputenv("QUILLMAR_HOME", savedHome);
}
