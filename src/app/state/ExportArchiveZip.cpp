// The codecs module's zip reader: unpacks a chat export's archive as exportarchive::unpack says.
#include "state/ExportArchiveZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

namespace quillmar::exportarchive {

namespace {

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};

// The entry's name when it may be written inside the folder: relative, no "." or ".." parts, no
// empty parts, no back-slashes or control characters. None otherwise.
std::optional<QString> safeName(const char *raw)
{
    if (!raw || !*raw)
        return std::nullopt;
    const QString name = QString::fromUtf8(raw);
    if (name.startsWith(u'/') || name.endsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return std::nullopt;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::ReplacementCharacter)
            return std::nullopt;
    for (const QString &part : name.split(u'/'))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    return name;
}

// Only plain files: an entry made on a Unix system says its type; links, folders and devices are
// passed over. Entries of other systems carry no such type and count as files.
bool isRegularEntry(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return true;
    const mode_t mode = mode_t(attributes >> 16);
    return (mode & S_IFMT) == 0 || S_ISREG(mode);
}

enum class Written { ok, skipped, overCap, failed };

Written writeEntry(zip_t *archive, zip_uint64_t index, const QString &target, qint64 &total, const Limits &limits)
{
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return Written::skipped; // encrypted, an unknown method, a broken entry
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return Written::failed;
    const QString part = target + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Written::failed;
    char chunk[65536];
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), chunk, sizeof chunk);
        if (read < 0) {
            out.remove();
            return Written::skipped;
        }
        if (read == 0)
            break;
        total += read;
        if (total > limits.maxBytes) {
            out.remove();
            return Written::overCap;
        }
        if (out.write(chunk, read) != read) {
            out.remove();
            return Written::failed;
        }
    }
    out.close();
    QFile::remove(target); // a later entry of the same name wins
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return Written::failed;
    }
    return Written::ok;
}

} // namespace

Outcome unpackZip(const QString &path, const Limits &limits)
{
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return {};
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    if (entries < 0)
        return {};
    if (entries > limits.maxEntries)
        return {std::nullopt, QStringLiteral("This archive holds too many files to bring in.")};

    const QString folder = QDir(importsDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    Unpacked unpacked{folder, {}};
    QMimeDatabase types;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const auto index = zip_uint64_t(i);
        const std::optional<QString> name = safeName(zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS));
        if (!name || !isRegularEntry(archive.get(), index))
            continue;
        const QString target = QDir::cleanPath(root + u'/' + *name);
        if (!target.startsWith(root + u'/'))
            continue;
        const Written written = writeEntry(archive.get(), index, target, total, limits);
        if (written == Written::overCap) {
            removeFolder(folder);
            return {std::nullopt, QStringLiteral("This archive is too big to bring in.")};
        }
        if (written != Written::ok)
            continue;
        // The written file must still be inside (a folder of the path could not be a link: only
        // regular entries are written).
        const QFileInfo info(target);
        if (!info.canonicalFilePath().startsWith(root + u'/')) {
            QFile::remove(target);
            continue;
        }
        const QString base = info.fileName();
        unpacked.files.removeIf([&target](const SharedFile &file) { return file.path == target; });
        unpacked.files.append(SharedFile{target, base, types.mimeTypeForFile(base, QMimeDatabase::MatchExtension).name(),
                                         info.size()});
    }
    if (unpacked.files.isEmpty()) {
        removeFolder(folder);
        return {};
    }
    return {std::move(unpacked), std::nullopt};
}

} // namespace quillmar::exportarchive
