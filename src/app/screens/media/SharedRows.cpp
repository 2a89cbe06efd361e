/*
 * Works out what to write and offer for shared items, drawing and storing nothing itself. One
 * fixed table holds the tabs' keys, labels and empty texts, and the choice of tabs on show filters
 * it in its order. The link row and the context menu both take the link from `chat::linkIn`, so a
 * row and its menu speak of the same one.
 */
#include "screens/media/SharedRows.h"

#include "screens/chat/menu/SaveMedia.h"
#include "screens/chat/parts/LinkPreview.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace quillmar {

const QList<SharedTab> &sharedTabs()
{
    static const QList<SharedTab> tabs{
        {QStringLiteral("media"), QStringLiteral("Media"), QStringLiteral("No photos or videos yet")},
        {QStringLiteral("files"), QStringLiteral("Files"), QStringLiteral("No files yet")},
        {QStringLiteral("links"), QStringLiteral("Links"), QStringLiteral("No links yet")},
        {QStringLiteral("voice"), QStringLiteral("Voice"), QStringLiteral("No voice messages yet")},
        {QStringLiteral("gifs"), QStringLiteral("GIFs"), QStringLiteral("No GIFs yet")},
    };
    return tabs;
}

QStringList sharedTabsShown(const QMap<QString, qint64> &counts, const QString &current)
{
    QStringList out;
    // A key missing from `counts` reads as 0, so GIFs stay hidden until some are counted; the test
    // of `current` keeps that tab from vanishing while it is open.
    for (const SharedTab &tab : sharedTabs())
        if (tab.key != QLatin1String("gifs") || counts.value(tab.key) >= 1 || current == tab.key)
            out << tab.key;
    return out;
}

QString sharedCountText(qint64 count)
{
    if (count <= 0)
        return {};
    if (count < 10000)
        return QString::number(count);
    // Halves round up: 12499 gives "12K", 12500 gives "13K". There is no larger unit, so a million
    // reads "1000K".
    return QString::number(std::llround(double(count) / 1000.0)) + QStringLiteral("K");
}

SharedLinkLine sharedLinkLine(const ChatMessage &message)
{
    SharedLinkLine line;
    line.link = chat::linkIn(message).value_or(QString());
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    // `remove` edits in place, so it works on a copy and `line.link` keeps its scheme for the host
    // lookup below.
    line.shown = QString(line.link).remove(scheme);
    if (line.shown.isEmpty())
        line.shown = message.text;
    if (!line.link.isEmpty()) {
        // Without a scheme QUrl would take the host for part of the path and leave `host()` empty,
        // so one is put in front, for parsing only.
        const QUrl address(line.link.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
                               ? line.link
                               : QStringLiteral("https://") + line.link);
        if (address.isValid()) {
            line.host = address.host();
            if (line.host.startsWith(QLatin1String("www.")))
                line.host = line.host.mid(4);
        }
    }
    line.initial = line.host.isEmpty() ? QStringLiteral("#") : line.host.left(1).toUpper();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString rest = message.text;
    // Takes out every occurrence; the gap left behind is folded next, so "see LINK now" becomes
    // "see now".
    if (!line.link.isEmpty())
        rest.remove(line.link);
    line.rest = rest.replace(blanks, QStringLiteral(" ")).trimmed();
    return line;
}

ui::ContextGroups sharedMenuEntries(const ChatMessage &message)
{
    // Stays unset for a deleted message, a quick video and kinds not named here, which then get no
    // save item.
    std::optional<SaveKind> save;
    if (!message.deleted && message.media) {
        const QString &kind = message.media->kind;
        if (kind == QLatin1String("photo"))
            save = SaveKind::photo;
        else if (kind == QLatin1String("video") && !message.media->note)
            save = SaveKind::video;
        else if (kind == QLatin1String("file"))
            save = SaveKind::file;
    }
    const QString link = chat::linkIn(message).value_or(QString());
    QList<ui::ContextItem> first, second;
    if (!link.isEmpty()) {
        first.append({QStringLiteral("openlink"), QStringLiteral("open_in_new"), QStringLiteral("Open link")});
        first.append({QStringLiteral("copylink"), QStringLiteral("link"), QStringLiteral("Copy link")});
    }
    first.append({QStringLiteral("show"), QStringLiteral("chat"), QStringLiteral("Show in chat")});
    if (message.seq)
        second.append({QStringLiteral("forward"), QStringLiteral("forward"), QStringLiteral("Forward")});
    if (save)
        second.append({QStringLiteral("save"), QStringLiteral("download"), saveLabel(*save)});
    return {first, second};
}

} // namespace quillmar
