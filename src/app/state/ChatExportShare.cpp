/*
 * Finds a chat export among shared files and pairs it with the files its messages may name. The
 * from method walks the share in order, does the reading and unpacking of each candidate on a
 * worker thread and stops at the first export that yields messages. Archives go through
 * readArchive and plain texts straight to firstExport; both end in readFile. An unpacked folder
 * belongs first to readArchive, then to the resulting object, whose destructor deletes it. File
 * names are lowered both when stored and when looked up, so "IMG-1.JPG" finds "img-1.jpg".
 */
#include "state/ChatExportShare.h"

#include "state/ExportArchive.h"

#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillmar {

namespace {

bool isText(const SharedFile &file)
{
    return file.name.toLower().endsWith(QLatin1String(".txt")) ||
           file.mime.value_or(QString()) == QLatin1String("text/plain");
}

// The first export among the files, with the index of its file.
std::optional<std::pair<qsizetype, WaExport>> firstExport(const QList<SharedFile> &files)
{
    for (qsizetype i = 0; i < files.size(); ++i) {
        const SharedFile &file = files.at(i);
        if (!isText(file) || file.size > WaExport::kMaxBytes)
            continue;
        try {
            if (std::optional<WaExport> read = ChatExportShare::readFile(file.path, file.name))
                return std::make_pair(i, std::move(*read));
        } catch (const std::exception &) {
            // this file is passed over; the next one may be the export
        }
    }
    return std::nullopt;
}

QHash<QString, SharedFile> othersThan(const QList<SharedFile> &files, qsizetype taken)
{
    // The export is left out by its position, not its name, so another file of the same name stays
    // in.
    QHash<QString, SharedFile> others;
    for (qsizetype j = 0; j < files.size(); ++j)
        if (j != taken)
            others.insert(files.at(j).name.toLower(), files.at(j));
    return others;
}

// What readArchive brings back from the worker thread. Without chatExport, others and folder are
// empty; a refusal is passed on in either case.
struct FromArchive {
    std::optional<WaExport> chatExport;
    QHash<QString, SharedFile> others;
    QString folder;
    std::optional<QString> refusal;
};

// Unpacks an archive and looks for an export among its files; without one nothing is kept.
FromArchive readArchive(const QString &path)
{
    exportarchive::Outcome outcome = exportarchive::unpack(path);
    FromArchive out;
    out.refusal = outcome.refusal;
    if (!outcome.unpacked)
        return out;
    auto found = firstExport(outcome.unpacked->files);
    if (!found) {
        // No share object will own the folder on this path, so it has to go here.
        exportarchive::removeFolder(outcome.unpacked->folder);
        return out;
    }
    out.chatExport = std::move(found->second);
    out.others = othersThan(outcome.unpacked->files, found->first);
    out.folder = outcome.unpacked->folder;
    return out;
}

} // namespace

ChatExportShare::ChatExportShare(WaExport chatExport, QHash<QString, SharedFile> files, std::optional<QString> folder)
    : m_export(std::move(chatExport)), m_files(std::move(files)), m_folder(std::move(folder))
{
    // Counts messages, not files: two messages naming the same absent photo add 2. Reads the
    // members, because the parameters have been moved from.
    for (const WaMessage &message : m_export.messages())
        if (message.file && !m_files.contains(message.file->toLower()))
            ++m_missing;
}

// Runs when the last holder lets go. Paths into an unpacked folder stop working then, so whoever
// sends the files must hold the share meanwhile.
ChatExportShare::~ChatExportShare()
{
    if (m_folder)
        exportarchive::removeFolder(*m_folder);
}

std::optional<SharedFile> ChatExportShare::fileFor(const QString &name) const
{
    const auto found = m_files.constFind(name.toLower());
    if (found == m_files.cend())
        return std::nullopt;
    return *found;
}

std::optional<WaExport> ChatExportShare::readFile(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > WaExport::kMaxBytes)
        return std::nullopt;
    // Read at most one byte past the cap: a file that grows while read is still refused.
    const QByteArray bytes = file.read(WaExport::kMaxBytes + 1);
    if (bytes.size() > WaExport::kMaxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    {
        // The cut at kHeadBytes can fall inside a multi-byte character; the decoder holds back
        // such an incomplete tail.
        QStringDecoder head(QStringDecoder::Utf8);
        const QString decoded = head.decode(bytes.first(std::min<qsizetype>(bytes.size(), WaExport::kHeadBytes)));
        if (!WaExport::looksLikeExport(decoded))
            return std::nullopt;
    }
    // A fresh decoder, because the first may still hold part of a character, which would spill
    // into the start of this text.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    WaExport read = WaExport::parse(text, name);
    if (read.messages().isEmpty())
        return std::nullopt;
    return read;
}

QCoro::Task<std::shared_ptr<ChatExportShare>> ChatExportShare::from(IncomingShare share,
                                                                     std::function<void(const QString &)> notice)
{
    for (qsizetype i = 0; i < share.files.size(); ++i) {
        const SharedFile file = share.files.at(i);
        if (exportarchive::isArchive(file)) {
            FromArchive found = co_await QtConcurrent::run(readArchive, file.path);
            // Runs after the await, so notice is not called on the worker thread.
            if (found.refusal && notice)
                notice(*found.refusal);
            if (found.chatExport)
                co_return std::make_shared<ChatExportShare>(std::move(*found.chatExport), std::move(found.others),
                                                            found.folder);
            continue;
        }
        if (!isText(file) || file.size > WaExport::kMaxBytes)
            continue;
        // With a list of one, found->first is 0; the file's place in the share is i, which
        // othersThan needs below.
        const QList<SharedFile> one{file};
        auto found = co_await QtConcurrent::run(firstExport, one);
        if (!found)
            continue;
        co_return std::make_shared<ChatExportShare>(std::move(found->second), othersThan(share.files, i));
    }
    co_return std::shared_ptr<ChatExportShare>();
}

} // namespace quillmar
