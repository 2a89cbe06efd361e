/*
 * Asks the host for content shared into the app and turns its loosely typed answer into an
 * IncomingShare, field by field, dropping or replacing what has the wrong type. take() starts a
 * request whose result the caller does not await; when the answer parses, it lands in `pending` of
 * the single instance. Files of this computer skip the host: publishFiles builds the same kind of
 * share and sets `pending` directly.
 */
#include "state/ShareInbox.h"

#include "platform/HostChannel.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cmath>

namespace quillmar {

namespace {

// Booleans and numeric strings do not count, although QVariant could convert them.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// Fractions are cut toward zero, so 7.9 gives 7; text, infinity and NaN give 0.
qint64 wholeNumber(const QVariant &value)
{
    if (!isNumber(value))
        return 0;
    const double number = value.toDouble();
    return std::isfinite(number) ? qint64(std::trunc(number)) : 0;
}

std::optional<QString> textOrNone(const QVariant &value)
{
    return isText(value) ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Errors of the host side are ignored: there may be none (the desktop).
QCoro::Task<> quietly(QString method, bool takeAnswer)
{
    try {
        const QVariant answer = co_await HostChannel::invoke(ShareInbox::kChannel, method);
        if (takeAnswer) {
            // An answer that from() refuses leaves `pending` as it is, so an empty answer does not
            // wipe a share still waiting.
            if (std::optional<IncomingShare> share = IncomingShare::from(answer))
                ShareInbox::instance().pending.set(std::move(share));
        }
    } catch (...) {
    }
}

} // namespace

std::optional<IncomingShare> IncomingShare::from(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    IncomingShare share;
    // A numeric "open" wins over everything else: {"open": 42, "text": "hi"} gives open = 42 and
    // no text.
    if (isNumber(map.value(QStringLiteral("open")))) {
        share.open = wholeNumber(map.value(QStringLiteral("open")));
        return share;
    }
    for (const QVariant &entry : map.value(QStringLiteral("files")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap file = entry.toMap();
        // The path is the one field a file must have; name, mime and size fall back to "file",
        // none and 0.
        if (!isText(file.value(QStringLiteral("path"))))
            continue;
        SharedFile shared;
        shared.path = file.value(QStringLiteral("path")).toString();
        shared.name = textOrNone(file.value(QStringLiteral("name"))).value_or(QStringLiteral("file"));
        shared.mime = textOrNone(file.value(QStringLiteral("mime")));
        shared.size = wholeNumber(file.value(QStringLiteral("size")));
        share.files.append(std::move(shared));
    }
    share.text = textOrNone(map.value(QStringLiteral("text"))).value_or(QString());
    share.subject = textOrNone(map.value(QStringLiteral("subject"))).value_or(QString());
    if (isNumber(map.value(QStringLiteral("chat"))))
        share.chat = wholeNumber(map.value(QStringLiteral("chat")));
    const QVariant more = map.value(QStringLiteral("more"));
    share.more = more.typeId() == QMetaType::Bool && more.toBool();
    share.failed = wholeNumber(map.value(QStringLiteral("failed")));
    // A chat or a subject alone makes no share: {"subject": "Hi"} gives none, while {"failed": 2}
    // is passed on without content.
    if (share.isEmpty() && share.failed == 0)
        return std::nullopt;
    return share;
}

ShareInbox &ShareInbox::instance()
{
    static ShareInbox inbox;
    return inbox;
}

void ShareInbox::init()
{
    if (m_started)
        return;
    m_started = true;
    // The host announces new content by calling "shared" on the channel; this build's host
    // serves no incoming calls, so only the starting content is asked for.
    take();
}

void ShareInbox::take()
{
    (void)quietly(QStringLiteral("take"), true);
}

void ShareInbox::clear()
{
    (void)quietly(QStringLiteral("clearShortcuts"), false);
}

IncomingShare ShareInbox::shareOfFiles(const QStringList &paths)
{
    IncomingShare share;
    const QMimeDatabase types;
    // Twelve paths give ten files and more = true; exactly ten give more = false.
    share.more = paths.size() > kFilesAtOnce;
    for (const QString &path : paths.mid(0, kFilesAtOnce)) {
        const QFileInfo info(path);
        SharedFile file;
        file.path = info.absoluteFilePath();
        file.name = info.fileName();
        file.mime = types.mimeTypeForFile(info).name();
        file.size = info.size();
        share.files.append(file);
    }
    return share;
}

void ShareInbox::publishFiles(const QStringList &paths)
{
    // Returning before set() keeps a share that is still waiting.
    if (paths.isEmpty())
        return;
    pending.set(shareOfFiles(paths));
}

} // namespace quillmar
