/*
 * Shows a document as a round leading element beside its name and a line of details, and opens it
 * on a tap. The state is not stored but worked out from the message, the cache and the upload
 * progress at each paint; leading() settles which state wins. The one flag kept is m_opening,
 * which covers a running download. open() is a coroutine that can outlast the tile, so it works on
 * copies of what it needs from the context.
 */
#include "screens/chat/parts/FileTile.h"

#include "media/MediaCache.h"
#include "media/MediaTools.h"
#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/TileFactory.h"
#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>

namespace quillmar::chat {

namespace {

// Used for both measuring and drawing the name; a style differing between the two would make the
// text miss its box.
theme::TextStyle nameStyle(const QColor &colour)
{
    return theme::ChatType::message(colour).withWeight(600).withLineHeight(1.25);
}

theme::TextStyle subtitleStyle(QColor colour)
{
    colour.setAlphaF(0.7f * colour.alphaF());
    return theme::ChatRoles::fileDetails(colour);
}

} // namespace

QString fileIcon(const QString &name, const QString &mime)
{
    // The MIME type decides first: a name ending in .pdf with the type image/png gets the image
    // icon. Other types, and an empty one, leave the choice to the name's ending.
    const QString type = mime.toLower();
    if (type.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (type.startsWith(QLatin1String("video/")))
        return QStringLiteral("movie");
    if (type.startsWith(QLatin1String("audio/")))
        return QStringLiteral("music_note");
    const QString lower = name.toLower();
    const auto endsWith = [&lower](std::initializer_list<const char *> endings) {
        for (const char *ending : endings)
            if (lower.endsWith(QLatin1String(ending)))
                return true;
        return false;
    };
    if (endsWith({".pdf"}))
        return QStringLiteral("picture_as_pdf");
    if (endsWith({".zip", ".rar", ".7z"}))
        return QStringLiteral("archive");
    if (endsWith({".apk"}))
        return QStringLiteral("android");
    if (endsWith({".doc", ".docx", ".txt"}))
        return QStringLiteral("description");
    if (endsWith({".xls", ".xlsx", ".csv"}))
        return QStringLiteral("grid_on");
    return QStringLiteral("insert_drive_file");
}

FileContent::FileContent(ContentTileContext context) : ContentTile(std::move(context)) {}

QString FileContent::name() const
{
    return fileNameOr(QStringLiteral("File"));
}

std::optional<QString> FileContent::mime() const
{
    const MessagePtr m = message();
    if (m && m->media && !m->media->mime.isEmpty())
        return m->media->mime;
    if (m && m->local && !m->local->mime.isEmpty())
        return m->local->mime;
    return std::nullopt;
}

// Once the message has media, the cache alone decides. Before that a local record is enough;
// whether its file is still on disk is checked in open().
bool FileContent::have() const
{
    const MessagePtr m = message();
    if (!m)
        return false;
    if (m->media)
        return m_context.cache && m_context.cache->cached(*m->media).has_value();
    return m->local.has_value();
}

QString FileContent::subtitle() const
{
    if (const std::optional<QString> state = unavailableText())
        return *state;
    return formatBytes(message()->media->size);
}

QString FileContent::leading() const
{
    const MessagePtr m = message();
    if (!m)
        return {};
    // The order is the priority: a failed message offers the retry even if its file is cached, and
    // a running download or pending send shows the ring before any icon.
    if (m->status == SendStatus::failed)
        return QStringLiteral("retry");
    const std::optional<double> download = m->media && m_context.cache ? m_context.cache->progressOf(*m->media) : std::nullopt;
    if (download || m->status == SendStatus::pending)
        return QStringLiteral("ring");
    if (have())
        return fileIcon(name(), mime().value_or(QString()));
    if (lost(*m))
        return QStringLiteral("cloud_off");
    return QStringLiteral("file_download");
}

QSizeF FileContent::size(double) const
{
    // The colour plays no part in the measurements. Two name lines at most and one line of details
    // count, with 40 px as the least height so that the round element fits.
    const QColor any(Qt::black);
    const double nameH = ui::textSize(nameStyle(any), name(), textWidth(), 2).height();
    const double subH = subtitleStyle(any).lineHeightPx();
    return {240, std::max(40.0, nameH + subH)};
}

void FileContent::paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal)
{
    const MessagePtr m = message();
    if (!m)
        return;
    const QPointF centre(box.left() + 20, box.center().y());
    const QString what = leading();
    bool spinning = false;
    if (what == QLatin1String("retry")) {
        paintRoundButton(painter, centre, QStringLiteral("refresh"), colour);
    } else if (what == QLatin1String("ring")) {
        const std::optional<double> download = m->media && m_context.cache ? m_context.cache->progressOf(*m->media) : std::nullopt;
        // A download's progress goes before the upload's. With neither known, or at 0, the ring
        // turns and needs the timer for its repaints.
        const std::optional<double> fraction = download ? download : uploadOf(*m);
        spinning = !fraction || *fraction <= 0;
        paintTileRing(painter, centre, 40, fraction, 3, colour);
    } else {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = colour;
        fill.setAlphaF(0.14f * colour.alphaF());
        painter.setBrush(fill);
        painter.drawEllipse(centre, 20, 20);
        painter.restore();
        ui::drawIcon(painter, QRectF(centre.x() - 20, centre.y() - 20, 40, 40), what, colour, 22);
    }
    // Called on every paint with a message, also with false, so the timer stops as soon as the
    // ring has a fraction or gives way to an icon.
    keepSpinning(spinning);
    // The 40 px element and a 10 px gap, which textWidth() takes off the 240 px as well, leaving
    // 190 for the text.
    const double x = box.left() + 50;
    const double nameH = ui::textSize(nameStyle(colour), name(), textWidth(), 2).height();
    const double subH = subtitleStyle(colour).lineHeightPx();
    // Name and details are centred as one block on the same line as the round element: in a 60 px
    // box, 38 px of text starts 11 px from the top.
    const double top = box.center().y() - (nameH + subH) / 2;
    ui::drawText(painter, QRectF(x, top, textWidth(), nameH), nameStyle(colour), name(), Qt::AlignLeft | Qt::AlignTop, 2);
    ui::drawText(painter, QRectF(x, top + nameH, textWidth(), subH), subtitleStyle(colour), subtitle(),
                 Qt::AlignLeft | Qt::AlignTop, 1);
}

void FileContent::release(const QRectF &box, const QPointF &at)
{
    const MessagePtr m = message();
    if (!m)
        return;
    if (m->status == SendStatus::failed) {
        // The same 40 px square in which paint() draws the retry button. A tap elsewhere on a
        // failed message does nothing, so it neither sends again nor opens the file.
        if (QRectF(box.left(), box.center().y() - 20, 40, 40).contains(at))
            retry(m);
        return;
    }
    // A pending message can be opened too, as long as it has a local file record.
    if (m->status == SendStatus::sent || m->local)
        startDetached(open(), QStringLiteral("file tile"));
}

QCoro::Task<> FileContent::open()
{
    const MessagePtr m = message();
    // A second tap during the download is ignored; otherwise each tap would end in opening the
    // file once more.
    if (!m || m_opening)
        co_return;
    // The tile can be destroyed while the download is awaited, so members are copied out first and
    // touched afterwards only through this pointer. The message stays alive through m.
    QPointer<FileContent> self(this);
    const QPointer<QWidget> view = m_context.view;
    const QPointer<MediaCache> cache = m_context.cache;
    const ChatStore *store = m_context.store;
    const std::optional<QString> type = mime();
    std::optional<QString> path;
    // The sender's own file is used without a download, provided it still exists; if it was moved
    // or deleted, the cache is the next source.
    if (m->local && QFileInfo(m->local->path).isFile())
        path = m->local->path;
    if (!path && m->media && cache) {
        m_opening = true;
        Q_EMIT changed();
        path = co_await cache->get(*m->media);
        if (self) {
            m_opening = false;
            Q_EMIT changed();
        }
    }
    if (!path) {
        // Media that is gone for good gets its own dialog, while any other failure is reported as
        // a download that did not work.
        if (m->media && cache && cache->isGone(*m->media)) {
            if (view)
                co_await showMediaGone(view, store, *m);
        } else if (view) {
            showNotice(view, QStringLiteral("Couldn't download the file"));
        }
        co_return;
    }
    const OpenOutcome opened = co_await openOutside(view, *path, type);
    if (!opened.ok && view)
        showNotice(view, QStringLiteral("No app can open this file (")
                             + opened.message.value_or(QStringLiteral("the system declined to open it"))
                             + QStringLiteral(")"));
}

// A file's tile needs the file: a message that only says "file" shows the plain stand-in.
QUILLMAR_CONTENT_TILE_IF(FileContent, "file", TileFactory::keyedRank, [](const ChatMessage &m, qsizetype) {
    return (m.media || m.local) && contentKindOf(m) == QLatin1String("file");
});

} // namespace quillmar::chat
