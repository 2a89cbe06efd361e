#include "screens/chat/MessageList.h"

#include "screens/chat/MediaFrame.h"
#include "screens/chat/MediaTile.h"
#include "screens/chat/MediaTiles.h"

#include "screens/chat/BubbleBorder.h"
#include "screens/chat/BubbleLayout.h"
#include "screens/chat/MessageRules.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace quillmar::chat {

QString dayLabel(const QDateTime &time, const QDateTime &now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    const QLocale english(QLocale::English);
    QString label = QString::number(day.day()) + QLatin1Char(' ') + english.standaloneMonthName(day.month());
    if (day.year() != today.year())
        label += QLatin1Char(' ') + QString::number(day.year());
    return label;
}

QString messageKey(const ChatMessage &message)
{
    return QString::number(message.senderId) + QLatin1Char(':') + message.clientMsgId;
}

std::vector<MessageRow> buildRows(const QList<MessagePtr> &messages, const QDateTime &now)
{
    std::vector<MessageRow> rows;
    rows.reserve(std::size_t(messages.size()) * 2);
    QDate shownDay;
    for (int i = 0; i < messages.size(); ++i) {
        const ChatMessage &message = *messages[i];
        const QDate day = message.createdAt.dateTime().toLocalTime().date();
        const bool newDay = i == 0 || day != shownDay;
        if (newDay) {
            shownDay = day;
            MessageRow chip;
            chip.key = QStringLiteral("d:%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
            chip.chipText = dayLabel(message.createdAt.dateTime(), now);
            rows.push_back(std::move(chip));
        }
        MessageRow row;
        row.key = QLatin1String("m:") + messageKey(message);
        row.message = messages[i];
        // A day chip between two messages parts their run.
        row.joinedAbove = !newDay && together({messages[i - 1].get()}, message);
        const bool nextSameDay = i + 1 < messages.size()
                                 && messages[i + 1]->createdAt.dateTime().toLocalTime().date() == day;
        row.joinedBelow = nextSameDay && together({messages[i + 1].get()}, message);
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// The model

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const MessageRow &row = m_rows[std::size_t(index.row())];
    if (role == KeyRole || role == Qt::DisplayRole)
        return row.key;
    if (role == RowRole)
        return QVariant::fromValue(static_cast<const void *>(&row));
    return {};
}

int MessageListModel::rowOfKey(const QString &key) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return int(i);
    return -1;
}

int MessageListModel::rowOfSeq(qint64 seq) const
{
    for (std::size_t i = m_rows.size(); i-- > 0;)
        if (m_rows[i].message && m_rows[i].message->seq == seq)
            return int(i);
    return -1;
}

namespace {

bool sameRow(const MessageRow &a, const MessageRow &b)
{
    return a.message == b.message && a.joinedAbove == b.joinedAbove && a.joinedBelow == b.joinedBelow
           && a.chipText == b.chipText;
}

} // namespace

void MessageListModel::setMessages(const QList<MessagePtr> &messages, const QDateTime &now)
{
    if (messages.size() == m_last.size() && std::equal(messages.begin(), messages.end(), m_last.begin()))
        return; // the very same records: nothing to do
    m_last = messages;
    std::vector<MessageRow> next = buildRows(messages, now);
    // The rows equal by key at both ends stay; the middle is removed and inserted.
    std::size_t prefix = 0;
    while (prefix < m_rows.size() && prefix < next.size() && m_rows[prefix].key == next[prefix].key)
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < m_rows.size() - prefix && suffix < next.size() - prefix
           && m_rows[m_rows.size() - 1 - suffix].key == next[next.size() - 1 - suffix].key)
        ++suffix;
    const int oldMiddle = int(m_rows.size() - prefix - suffix);
    const int newMiddle = int(next.size() - prefix - suffix);
    // Rows kept at the ends whose record or flags changed are reported as changed.
    std::vector<int> changed;
    for (std::size_t i = 0; i < prefix; ++i)
        if (!sameRow(m_rows[i], next[i]))
            changed.push_back(int(i));
    for (std::size_t i = 0; i < suffix; ++i) {
        const std::size_t oldIndex = m_rows.size() - 1 - i, newIndex = next.size() - 1 - i;
        if (!sameRow(m_rows[oldIndex], next[newIndex]))
            changed.push_back(int(newIndex));
    }
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix) + oldMiddle - 1);
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(prefix), m_rows.begin() + std::ptrdiff_t(prefix) + oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix) + newMiddle - 1);
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(prefix), next.begin() + std::ptrdiff_t(prefix),
                      next.begin() + std::ptrdiff_t(prefix) + newMiddle);
        endInsertRows();
    }
    for (int row : changed) {
        m_rows[std::size_t(row)] = next[std::size_t(row)];
        emit dataChanged(index(row), index(row));
    }
}

// ---------------------------------------------------------------------------------------------
// The delegate: one kept layout per row key

namespace {

constexpr double padX = 10, padY = 6, nameHeight = 18, chipHeight = 28, tileHeight = 120, tileWidth = 200;

struct RowLayout {
    // Inputs.
    MessagePtr message;
    QString chipText;
    bool joinedAbove = false, joinedBelow = false, showName = false, mine = false, dark = false;
    Ticks ticks = Ticks::sent;
    QString name;
    MessagePtr replied;
    int width = 0;
    // Outputs.
    int height = 0;
    QRectF bubble;
    std::unique_ptr<BubbleText> text;
    std::vector<MetaItem> meta;
    MetaPlacement placement;
    QSizeF metaSize;
    bool tile = false;
    QString key;
    std::optional<QSizeF> mediaSize; // a media tile's box; none: the box naming the kind

    bool sameInputs(const RowLayout &o) const
    {
        return message == o.message && chipText == o.chipText && joinedAbove == o.joinedAbove
               && joinedBelow == o.joinedBelow && showName == o.showName && mine == o.mine && dark == o.dark
               && ticks == o.ticks && name == o.name && replied == o.replied && width == o.width;
    }
};

const theme::Theme &themeFor(bool dark)
{
    static const theme::Theme light = theme::buildTheme(Brightness::Light, true);
    static const theme::Theme darkTheme = theme::buildTheme(Brightness::Dark, true);
    return dark ? darkTheme : light;
}

QColor textColour(const theme::ColorScheme &scheme, bool mine)
{
    return mine ? scheme.onPrimaryContainer : scheme.onSurface;
}

} // namespace

class MessageListView::Delegate : public ui::ListRowDelegate {
public:
    Chat chat;
    Inputs inputs;
    bool dark = false;
    const QString *highlight = nullptr;
    mutable QHash<QString, std::shared_ptr<RowLayout>> layouts;
    mutable quint64 laidOut = 0;
    MediaTiles *tiles = nullptr;

    // Where the row's tile sits, relative to the row.
    QRectF tileBox(const RowLayout &l) const
    {
        const double y = l.bubble.top() + padY + (l.showName ? nameHeight : 0);
        const double width = std::min(l.mediaSize ? l.mediaSize->width() : tileWidth, l.bubble.width() - 2 * padX);
        return QRectF(l.bubble.left() + padX, y, width, l.mediaSize ? l.mediaSize->height() : tileHeight);
    }

    const MessageRow &rowOf(const QModelIndex &index) const
    {
        return *static_cast<const MessageRow *>(index.data(MessageListModel::RowRole).value<const void *>());
    }

    std::shared_ptr<RowLayout> layoutOf(const QModelIndex &index, int width) const
    {
        const MessageRow &row = rowOf(index);
        RowLayout in;
        in.message = row.message;
        in.chipText = row.chipText;
        in.joinedAbove = row.joinedAbove;
        in.joinedBelow = row.joinedBelow;
        in.dark = dark;
        in.width = width;
        in.key = row.key;
        if (const ChatMessage *m = row.message.get()) {
            in.mine = m->senderId == inputs.myId && !chat.isChannel();
            in.showName = chat.isGroup() && !in.mine && !row.joinedAbove && !m->isService();
            if (in.mine && inputs.ticks)
                in.ticks = inputs.ticks(*m);
            if (in.showName && inputs.name)
                in.name = inputs.name(*m);
            if (m->replyToSeq && inputs.repliedTo)
                in.replied = inputs.repliedTo(*m->replyToSeq);
        }
        auto &kept = layouts[row.key];
        if (kept && kept->sameInputs(in))
            return kept;
        kept = std::make_shared<RowLayout>(std::move(in));
        layOut(*kept);
        ++laidOut;
        return kept;
    }

    void layOut(RowLayout &l) const
    {
        const theme::Theme &theme = themeFor(l.dark);
        if (!l.message) {
            l.height = int(chipHeight + 8);
            return;
        }
        const ChatMessage &m = *l.message;
        if (m.isService()) {
            l.chipText = m.text;
            l.height = int(chipHeight + 8);
            return;
        }
        const double avatar = chat.isGroup() && !l.mine ? 42 : 0;
        const double maxBubble = std::max(120.0, std::min((l.width - avatar) * 0.8, 460.0));
        const double inner = maxBubble - 2 * padX;
        const theme::TextStyle textStyle = theme::ChatType::message(textColour(theme.scheme, l.mine));
        const theme::TextStyle metaStyle = theme::ChatType::meta(textColour(theme.scheme, l.mine));
        l.tile = !m.deleted && (m.media || m.local) && m.kind != QLatin1String("text");
        if (l.tile && tiles) {
            if (const std::optional<MediaTile::Kind> kind = MediaTile::kindOf(m))
                l.mediaSize = bubbleMediaSize(l.width, MediaTile::aspectOf(*kind, m));
            // A row is laid out once it comes into the build-ahead: its picture starts loading
            // before it is on screen.
            if (MediaTile *media = l.mediaSize ? tiles->tileFor(l.key, l.message) : nullptr)
                media->show();
        }
        const double tileW = l.mediaSize ? l.mediaSize->width() : tileWidth;
        const double tileH = l.mediaSize ? l.mediaSize->height() : tileHeight;
        const QString text = m.deleted ? QStringLiteral("Deleted message") : m.text;
        l.text = std::make_unique<BubbleText>(text, textStyle);
        l.text->layout(inner);
        l.meta = metaRowIn({.message = m, .chat = chat, .mine = l.mine, .ticks = l.ticks,
                            .signature = inputs.name ? inputs.name(m) : QString()});
        l.metaSize = QSizeF(metaRowWidth(l.meta, metaStyle), 16);
        MeasuredBody body{l.text->naturalWidth(), l.text->height(), l.text->lastLineEnd()};
        if (text.isEmpty())
            body = {0, 0, std::nullopt};
        l.placement = placeTrailingMeta(body, l.metaSize, inner);
        // The column: the sender's name, a content tile, the text with its meta.
        std::vector<ColumnPart> parts;
        const double nameWidth = l.showName ? ui::textSize(theme::ChatType::sender(Qt::black), l.name).width() : 0;
        if (l.showName)
            parts.push_back({nameWidth, {}});
        if (l.tile)
            parts.push_back({tileW, {}});
        const double textIntrinsic = l.text->maxIntrinsicWidth() + metaGap + l.metaSize.width();
        const MetaPlacement placement = l.placement;
        parts.push_back({textIntrinsic, [placement, inner](double columnWidth) {
                             return std::optional(ColumnPart::Natural{placement.natural, std::min(inner, columnWidth)});
                         }});
        const ColumnWidth column = bubbleColumnWidth(parts, 0, inner);
        const double bubbleW = column.width + 2 * padX;
        const double bubbleH = padY + (l.showName ? nameHeight : 0) + (l.tile ? tileH + 4 : 0)
                               + l.placement.height + padY;
        const double x = l.mine ? l.width - 10 - bubbleW : 10 + avatar;
        const double top = l.joinedAbove ? 1 : 4;
        l.bubble = QRectF(x, top, bubbleW, bubbleH);
        l.height = int(std::ceil(top + bubbleH + (l.joinedBelow ? 1 : 4)));
    }

    int rowHeight(const QModelIndex &index, int width) const override { return layoutOf(index, width)->height; }

    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &) const override
    {
        const auto l = layoutOf(index, rect.width());
        const theme::Theme &theme = themeFor(dark);
        const theme::ColorScheme &scheme = theme.scheme;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        if (!l->chipText.isEmpty() || !l->message) {
            const theme::TextStyle style = theme::ChatType::meta(scheme.onSurface).withSize(13);
            const double w = ui::textSize(style, l->chipText).width() + 24;
            const QRectF pill((rect.width() - w) / 2, 4, w, chipHeight);
            painter.setPen(Qt::NoPen);
            QColor fill = scheme.surfaceContainerHighest;
            fill.setAlphaF(0.85f);
            painter.setBrush(fill);
            painter.drawRoundedRect(pill, chipHeight / 2, chipHeight / 2);
            ui::drawText(painter, pill, style, l->chipText, Qt::AlignCenter);
            return;
        }
        const ChatMessage &m = *l->message;
        BubbleBorder border{.mine = l->mine, .tail = !l->joinedBelow, .joinedAbove = l->joinedAbove,
                            .joinedBelow = l->joinedBelow, .keyboardBelow = bool(m.keyboard)};
        const QPainterPath outline = border.outerPath(l->bubble);
        if (!dark) {
            painter.save();
            painter.translate(0, 1);
            painter.fillPath(outline, QColor::fromRgba(0x1F1B2A3A));
            painter.restore();
        }
        QColor fill = l->mine ? scheme.primaryContainer
                              : (dark ? scheme.surfaceContainerHighest : scheme.surfaceContainerLowest);
        painter.fillPath(outline, fill);
        if (highlight && *highlight == QLatin1String("m:") + messageKey(m)) {
            QColor tint = scheme.primary;
            tint.setAlphaF(0.18f);
            painter.fillPath(outline, tint);
        }
        const QColor text = textColour(scheme, l->mine);
        QColor meta = text;
        meta.setAlphaF(0.6f);
        double y = l->bubble.top() + padY;
        const double x = l->bubble.left() + padX;
        if (l->showName) {
            ui::drawText(painter, QRectF(x, y, l->bubble.width() - 2 * padX, nameHeight),
                         theme::ChatType::sender(senderColor(m.senderId, dark)), l->name);
            y += nameHeight;
        }
        MediaTile *media = l->mediaSize && tiles ? tiles->tileFor(l->key, l->message) : nullptr;
        if (media) {
            const QRectF box = tileBox(*l);
            media->show();
            media->paint(painter, box, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
            y = box.bottom() + 4;
        } else if (l->tile) {
            // A stand-in for the content tile: a box naming its kind.
            const QRectF box(x, y, std::min(tileWidth, l->bubble.width() - 2 * padX), tileHeight);
            QColor boxFill = text;
            boxFill.setAlphaF(0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(boxFill);
            painter.drawRoundedRect(box, 8, 8);
            ui::drawText(painter, box, theme::ChatType::meta(meta), m.kind, Qt::AlignCenter);
            y += tileHeight + 4;
        }
        l->text->draw(painter, QPointF(x, y), text);
        paintMetaRow(painter,
                     QRectF(x + l->placement.metaOffset.x(), y + l->placement.metaOffset.y(), l->metaSize.width(),
                            l->metaSize.height()),
                     l->meta, theme::ChatType::meta(meta), meta, scheme);
    }
};

// ---------------------------------------------------------------------------------------------
// The view

MessageListView::MessageListView(QWidget *parent) : ui::ListView(parent)
{
    auto delegate = std::make_unique<Delegate>();
    m_delegate = delegate.get();
    m_delegate->highlight = &m_highlight;
    setAnchorEdge(AnchorEdge::Bottom);
    setKeyRole(MessageListModel::KeyRole);
    setStickToEnd(true);
    setBuildAhead(120);
    setDelegate(std::move(delegate));
    setModel(&m_model);
    connect(this, &ui::ListView::scrolled, this, &MessageListView::checkOlder);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) {
        if (first == 0)
            m_olderAsked = false; // a page came: the next approach may ask again
        checkOlder();
    });
}

MessageListView::~MessageListView() = default;

void MessageListView::setChat(const Chat &chat, Inputs inputs)
{
    // Another chat starts afresh; the same chat's new record (a read mark, a rename) measures the
    // rows again, and only rows whose inputs changed (their ticks, say) are laid out again.
    if (m_delegate->chat.id != chat.id || m_delegate->chat.type != chat.type)
        m_delegate->layouts.clear();
    m_delegate->chat = chat;
    m_delegate->inputs = std::move(inputs);
    invalidateHeights();
}

void MessageListView::setMessages(const QList<MessagePtr> &messages)
{
    m_model.setMessages(messages);
    keepTilesNear();
}

void MessageListView::setMediaTiles(MediaTileContext context)
{
    delete m_tiles;
    m_tiles = new MediaTiles(std::move(context), this);
    m_delegate->tiles = m_tiles;
    m_delegate->layouts.clear();
    connect(m_tiles, &MediaTiles::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::keepTilesNear, Qt::UniqueConnection);
    viewport()->installEventFilter(this);
    invalidateHeights();
}

void MessageListView::keepTilesNear()
{
    if (!m_tiles)
        return;
    const int count = m_model.rowCount();
    const int top = rowAt(QPoint(0, 0));
    QSet<QString> near;
    if (top >= 0) {
        const int reach = buildAhead();
        for (int row = top; row >= 0; --row) {
            const QRect rect = rowRect(row);
            if (rect.bottom() < -reach)
                break;
            near.insert(m_model.row(row).key);
        }
        for (int row = top + 1; row < count; ++row) {
            const QRect rect = rowRect(row);
            if (rect.top() > viewport()->height() + reach)
                break;
            near.insert(m_model.row(row).key);
        }
    }
    m_tiles->keepOnly(near);
}

QRect MessageListView::mediaRect(int row) const
{
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return {};
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    if (!layout->mediaSize)
        return {};
    return m_delegate->tileBox(*layout).translated(rect.topLeft()).toAlignedRect();
}

bool MessageListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && m_tiles && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = mouse->button() == Qt::LeftButton ? rowAt(mouse->position().toPoint()) : -1;
        if (row >= 0) {
            const QRect box = mediaRect(row);
            MediaTile *tile = m_tiles->existing(m_model.row(row).key);
            if (tile && box.contains(mouse->position().toPoint())) {
                tile->click(QRectF(QPointF(0, 0), QSizeF(box.size())), mouse->position() - QPointF(box.topLeft()));
                return true;
            }
        }
    }
    return ui::ListView::eventFilter(watched, event);
}

void MessageListView::setDark(bool dark)
{
    if (m_delegate->dark == dark)
        return;
    m_delegate->dark = dark;
    viewport()->update(); // each row lays out again as it is measured: the theme is an input
    invalidateHeights();
}

void MessageListView::setSlid(bool slid)
{
    setBuildAhead(slid ? 900 : 120);
}

void MessageListView::checkOlder()
{
    if (m_model.rowCount() == 0)
        return;
    const bool near = distanceToStart(600) < 600;
    if (!near) {
        m_olderAsked = false;
        return;
    }
    if (!m_olderAsked) {
        m_olderAsked = true;
        emit wantsOlder();
    }
}

bool MessageListView::jumpTo(qint64 seq)
{
    const int row = m_model.rowOfSeq(seq);
    if (row < 0)
        return false;
    scrollToRowCentered(row, false); // the rows it needs are laid out; no frames stepped through
    m_highlight = m_model.row(row).key;
    const QString flashed = m_highlight;
    QTimer::singleShot(1500, this, [this, flashed] {
        if (m_highlight == flashed) {
            m_highlight.clear();
            viewport()->update();
        }
    });
    viewport()->update();
    return true;
}

QRect MessageListView::bubbleRect(int row) const
{
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return {};
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    return layout->bubble.translated(rect.topLeft()).toAlignedRect();
}

QImage MessageListView::rowImage(int row) const
{
    const int width = viewport()->width();
    const auto layout = m_delegate->layoutOf(m_model.index(row), width);
    const double ratio = devicePixelRatioF();
    QImage image(QSize(width, layout->height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    m_delegate->paintRow(painter, QRect(0, 0, width, layout->height), m_model.index(row), {});
    return image;
}

quint64 MessageListView::layoutCount() const
{
    return m_delegate->laidOut;
}

} // namespace quillmar::chat
