#include "state/ChatExportShare.h"

#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillmar {

ChatExportShare::ChatExportShare(WaExport chatExport, QHash<QString, SharedFile> files)
    : m_export(std::move(chatExport)), m_files(std::move(files))
{
    for (const WaMessage &message : m_export.messages())
        if (message.file && !m_files.contains(message.file->toLower()))
            ++m_missing;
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
        QStringDecoder head(QStringDecoder::Utf8);
        const QString decoded = head.decode(bytes.first(std::min<qsizetype>(bytes.size(), WaExport::kHeadBytes)));
        if (!WaExport::looksLikeExport(decoded))
            return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    WaExport read = WaExport::parse(text, name);
    if (read.messages().isEmpty())
        return std::nullopt;
    return read;
}

QCoro::Task<std::shared_ptr<ChatExportShare>> ChatExportShare::from(IncomingShare share)
{
    for (qsizetype i = 0; i < share.files.size(); ++i) {
        const SharedFile file = share.files.at(i);
        const bool text = file.name.toLower().endsWith(QLatin1String(".txt")) ||
                          file.mime.value_or(QString()) == QLatin1String("text/plain");
        if (!text || file.size > WaExport::kMaxBytes)
            continue;
        std::optional<WaExport> read;
        try {
            read = co_await QtConcurrent::run(&ChatExportShare::readFile, file.path, file.name);
        } catch (const std::exception &) {
            read.reset(); // this file is passed over; the next one may be the export
        }
        if (!read)
            continue;
        QHash<QString, SharedFile> others;
        for (qsizetype j = 0; j < share.files.size(); ++j)
            if (j != i)
                others.insert(share.files.at(j).name.toLower(), share.files.at(j));
        co_return std::make_shared<ChatExportShare>(std::move(*read), std::move(others));
    }
    co_return std::shared_ptr<ChatExportShare>();
}

} // namespace quillmar
