#include "screens/chat/MessageList.h"
#include "screens/chat/ListTouch.h"
#include "screens/chat/DustField.h"

#include "screens/chat/AlbumGrid.h"
#include "screens/chat/BotKeyboard.h"

#include "screens/chat/MediaFrame.h"
#include "screens/chat/MediaTile.h"
#include "screens/chat/MediaTiles.h"
#include "screens/chat/RoundNotes.h"
#include "media/QuickVideoShape.h"
#include "screens/chat/LinkPreviewCards.h"
#include "screens/chat/ContentTile.h"
#include "screens/chat/RowExtras.h"
#include "screens/chat/RowHeads.h"

#include "screens/chat/BubbleBorder.h"
#include "screens/chat/BubbleLayout.h"
#include "screens/chat/MessageRules.h"
#include "screens/chat/ReactionChips.h"
#include "screens/chat/ServiceLines.h"
#include "screens/chat/StickerBox.h"
#include "screens/chat/StickerSide.h"
#include "widgets/Avatar.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include "screens/text/OpenAnyLink.h"
#include "ui/SnackBar.h"

#include <QClipboard>
#include <QGuiApplication>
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

namespace {

QDate localDay(const ChatMessage &message)
{
    return message.createdAt.dateTime().toLocalTime().date();
}

} // namespace

std::vector<MessageRow> buildRows(const QList<MessagePtr> &messages, const QDateTime &now, const RowOptions &options)
{
    // Albums first: neighbours of one album and one sender become one item.
    struct Item {
        MessagePtr message;
        QList<MessagePtr> album;
    };
    std::vector<Item> items;
    items.reserve(std::size_t(messages.size()));
    for (int i = 0; i < messages.size();) {
        const std::optional<QString> album = albumOf(*messages[i]);
        int end = i + 1;
        if (album)
            while (end < messages.size() && messages[end]->senderId == messages[i]->senderId
                   && albumOf(*messages[end]) == album)
                ++end;
        if (end - i >= 2) {
            const QList<MessagePtr> run = messages.mid(i, end - i);
            MessagePtr representative = run.front();
            for (const MessagePtr &m : run)
                if (!m->text.isEmpty()) {
                    representative = m;
                    break;
                }
            items.push_back({representative, run});
        } else {
            items.push_back({messages[i], {}});
        }
        i = end;
    }
    placeServiceLines(items, [](const Item &item) -> const ChatMessage & { return *item.message; });

    const auto isLeaving = [&](const ChatMessage &m) { return options.leaving.contains(messageKey(m)); };
    std::vector<MessageRow> rows;
    rows.reserve(items.size() * 2 + 1);
    // Each message's local day once (a conversion to local time is not cheap).
    std::vector<QDate> days;
    days.reserve(items.size());
    for (const Item &item : items)
        days.push_back(localDay(*item.message));
    QDate shownDay;
    std::size_t chipIndex = 0;
    bool dayAllLeaving = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ChatMessage &message = *items[i].message;
        const QDate day = days[i];
        const bool newDay = i == 0 || day != shownDay;
        if (newDay) {
            if (i > 0)
                rows[chipIndex].leaving = dayAllLeaving;
            shownDay = day;
            dayAllLeaving = true;
            MessageRow chip;
            chip.key = QStringLiteral("d:%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
            chip.chipText = dayLabel(message.createdAt.dateTime(), now);
            chipIndex = rows.size();
            rows.push_back(std::move(chip));
        }
        MessageRow row;
        row.key = QLatin1String("m:") + messageKey(message);
        row.message = items[i].message;
        row.album = items[i].album;
        row.leaving = isLeaving(message);
        dayAllLeaving = dayAllLeaving && row.leaving;
        // A day chip between two messages parts their run.
        row.joinedAbove = !newDay && together({items[i - 1].message.get()}, message);
        const bool nextSameDay = i + 1 < items.size() && days[i + 1] == day;
        row.joinedBelow = nextSameDay && together({items[i + 1].message.get()}, message);
        rows.push_back(std::move(row));
    }
    if (!items.empty())
        rows[chipIndex].leaving = dayAllLeaving;
    if (options.joinedHere && !items.empty()) {
        MessageRow joined;
        joined.key = QStringLiteral("joined");
        joined.chipText = QStringLiteral("You joined this channel");
        rows.push_back(std::move(joined));
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Leaving messages

namespace {

// How many records two lists share at their start and, after that, at their end.
std::pair<qsizetype, qsizetype> sameEnds(const QList<MessagePtr> &a, const QList<MessagePtr> &b)
{
    qsizetype begin = 0;
    while (begin < a.size() && begin < b.size() && a[begin] == b[begin])
        ++begin;
    qsizetype end = 0;
    while (end < a.size() - begin && end < b.size() - begin && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    return {begin, end};
}

// The keys of the messages of `list` between `from` and `to`.
QSet<QString> keysOf(const QList<MessagePtr> &list, qsizetype from, qsizetype to)
{
    QSet<QString> keys;
    keys.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        keys.insert(messageKey(*list[i]));
    return keys;
}

} // namespace

const QList<MessagePtr> &LeavingMessages::apply(const QList<MessagePtr> &messages, QStringList *started)
{
    if (m_leaving.isEmpty()) {
        // Only the messages between the records that stayed at both ends can have gone.
        const auto [begin, end] = sameEnds(m_shown, messages);
        const QSet<QString> present = keysOf(messages, begin, messages.size() - end);
        bool gone = false;
        for (qsizetype i = begin; i < m_shown.size() - end && !gone; ++i)
            gone = !present.contains(messageKey(*m_shown[i]));
        if (!gone) {
            m_shown = messages;
            return m_shown;
        }
    }
    QSet<QString> present;
    present.reserve(messages.size());
    for (const MessagePtr &m : messages)
        present.insert(messageKey(*m));
    // Back again: shown normally at once.
    for (auto it = m_leaving.begin(); it != m_leaving.end();)
        it = present.contains(it.key()) ? m_leaving.erase(it) : std::next(it);
    QList<MessagePtr> newlyLeaving;
    for (const MessagePtr &m : std::as_const(m_shown)) {
        const QString key = messageKey(*m);
        if (!present.contains(key) && !m_leaving.contains(key))
            newlyLeaving.append(m);
    }
    if (!newlyLeaving.isEmpty() && newlyLeaving.size() <= maxAnimated)
        for (const MessagePtr &m : newlyLeaving) {
            const QString key = messageKey(*m);
            m_leaving.insert(key, m);
            if (started)
                started->append(key);
        }
    QList<MessagePtr> next = messages;
    if (!m_leaving.isEmpty()) {
        // Each leaving message goes back before the next message of the old order that stays.
        QHash<QString, QList<MessagePtr>> before;
        QList<MessagePtr> atEnd, pending;
        for (const MessagePtr &m : std::as_const(m_shown)) {
            const QString key = messageKey(*m);
            if (m_leaving.contains(key)) {
                pending.append(m);
            } else if (present.contains(key) && !pending.isEmpty()) {
                before[key] += pending;
                pending.clear();
            }
        }
        atEnd = pending;
        next.clear();
        next.reserve(messages.size() + m_leaving.size());
        for (const MessagePtr &m : messages) {
            if (!before.isEmpty()) {
                const auto it = before.constFind(messageKey(*m));
                if (it != before.cend())
                    next += *it;
            }
            next.append(m);
        }
        next += atEnd;
    }
    m_shown = std::move(next);
    return m_shown;
}

void LeavingMessages::drop(const QStringList &keys)
{
    QSet<QString> gone;
    for (const QString &key : keys)
        if (m_leaving.remove(key))
            gone.insert(key);
    if (gone.isEmpty())
        return;
    m_shown.removeIf([&](const MessagePtr &m) { return gone.contains(messageKey(*m)); });
}

QSet<QString> LeavingMessages::keys() const
{
    QSet<QString> out;
    for (auto it = m_leaving.cbegin(); it != m_leaving.cend(); ++it)
        out.insert(it.key());
    return out;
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
    if (m_keyIndex.isEmpty() && !m_rows.empty()) {
        m_keyIndex.reserve(qsizetype(m_rows.size()));
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_keyIndex.insert(m_rows[i].key, int(i));
    }
    return m_keyIndex.value(key, -1);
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
           && a.chipText == b.chipText && a.leaving == b.leaving && a.album == b.album;
}

// How many messages a row stands for.
qsizetype messagesOf(const MessageRow &row)
{
    if (!row.message)
        return 0;
    return row.album.size() >= 2 ? row.album.size() : 1;
}

bool timesInOrder(const QList<MessagePtr> &messages, qsizetype from, qsizetype to)
{
    for (qsizetype i = std::max<qsizetype>(from, 1); i < to; ++i)
        if (messages[i]->createdAt < messages[i - 1]->createdAt)
            return false;
    return true;
}

// Whether the rows of the messages before `index` and those from it on part cleanly: built
// apart, each side's rows are the rows built together. They do at a new day (with its chip) and
// between two messages of the same day that are of no album and of no run with each other
// (while no message leaves, since a day's chip leaves with its whole day).
bool partsCleanly(const QList<MessagePtr> &messages, qsizetype index, bool leaving)
{
    if (index <= 0 || index >= messages.size())
        return true;
    const ChatMessage &before = *messages[index - 1], &after = *messages[index];
    const std::optional<QString> albumBefore = albumOf(before), albumAfter = albumOf(after);
    if (albumAfter && before.senderId == after.senderId && albumBefore == albumAfter)
        return false;
    if (localDay(before) != localDay(after))
        return true;
    if (leaving || albumBefore || albumAfter)
        return false;
    return !together({&before}, after) && !together({&after}, before);
}

// Whether a day's chip stands above the message at `index` (the first message has one).
bool dayStartsAt(const QList<MessagePtr> &messages, qsizetype index)
{
    return index <= 0 || localDay(*messages[index - 1]) != localDay(*messages[index]);
}

} // namespace

int MessageListModel::rowStartOf(qsizetype index) const
{
    const qsizetype total = m_last.size();
    int end = int(m_rows.size());
    while (end > 0 && !m_rows[std::size_t(end - 1)].message && m_rows[std::size_t(end - 1)].key == QLatin1String("joined"))
        --end;
    if (index <= 0)
        return 0;
    if (index >= total)
        return end;
    if (index < total - index) {
        // From the top: the row after the last row of the message before.
        qsizetype seen = 0;
        int row = 0;
        while (seen < index && row < end)
            seen += messagesOf(m_rows[std::size_t(row++)]);
        return seen == index ? row : -1;
    }
    // From the bottom: the message's row, with the chip above it when one stands there.
    qsizetype first = total;
    int row = end;
    while (first > index && row > 0)
        first -= messagesOf(m_rows[std::size_t(--row)]);
    if (first != index)
        return -1;
    return row > 0 && !m_rows[std::size_t(row - 1)].message ? row - 1 : row;
}

void MessageListModel::replaceRows(int first, int count, std::vector<MessageRow> next)
{
    const auto oldAt = [&](int i) -> const MessageRow & { return m_rows[std::size_t(first + i)]; };
    const int nextCount = int(next.size());
    int prefix = 0;
    while (prefix < count && prefix < nextCount && oldAt(prefix).key == next[std::size_t(prefix)].key)
        ++prefix;
    int suffix = 0;
    while (suffix < count - prefix && suffix < nextCount - prefix
           && oldAt(count - 1 - suffix).key == next[std::size_t(nextCount - 1 - suffix)].key)
        ++suffix;
    const int oldMiddle = count - prefix - suffix;
    const int newMiddle = nextCount - prefix - suffix;
    // Rows kept at the ends whose record or flags changed are reported as changed.
    std::vector<int> changed; // in `next`
    for (int i = 0; i < prefix; ++i)
        if (!sameRow(oldAt(i), next[std::size_t(i)]))
            changed.push_back(i);
    for (int i = 0; i < suffix; ++i)
        if (!sameRow(oldAt(count - 1 - i), next[std::size_t(nextCount - 1 - i)]))
            changed.push_back(nextCount - 1 - i);
    const int at = first + prefix;
    // The key index follows when few rows lie below the change; else it is built again on demand.
    const bool keepIndex = !m_keyIndex.isEmpty() && int(m_rows.size()) - at <= 256;
    if (!keepIndex)
        m_keyIndex.clear();
    if (oldMiddle > 0) {
        beginRemoveRows({}, at, at + oldMiddle - 1);
        if (keepIndex)
            for (int row = at; row < int(m_rows.size()); ++row)
                m_keyIndex.remove(m_rows[std::size_t(row)].key);
        m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + oldMiddle);
        if (keepIndex)
            for (int row = at; row < int(m_rows.size()); ++row)
                m_keyIndex.insert(m_rows[std::size_t(row)].key, row);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, at, at + newMiddle - 1);
        m_rows.insert(m_rows.begin() + at, std::make_move_iterator(next.begin() + prefix),
                      std::make_move_iterator(next.begin() + prefix + newMiddle));
        if (keepIndex)
            for (int row = at; row < int(m_rows.size()); ++row)
                m_keyIndex.insert(m_rows[std::size_t(row)].key, row);
        endInsertRows();
    }
    for (int i : changed) {
        const int row = first + i; // the rows from `first` are now those of `next`
        m_rows[std::size_t(row)] = std::move(next[std::size_t(i)]);
        emit dataChanged(index(row), index(row));
    }
}

bool MessageListModel::applyChange(const QList<MessagePtr> &messages, const QDateTime &now, const RowOptions &options)
{
    const QList<MessagePtr> &old = m_last;
    if (!m_ordered || options != m_lastOptions || old.isEmpty() || messages.isEmpty()
        || now.toLocalTime().date() != m_builtOn)
        return false;
    const qsizetype oldCount = old.size(), newCount = messages.size();
    // The records that stayed at both ends.
    qsizetype begin = 0;
    while (begin < oldCount && begin < newCount && old[begin] == messages[begin])
        ++begin;
    qsizetype after = 0; // messages that stayed below the change
    while (after < oldCount - begin && after < newCount - begin
           && old[oldCount - 1 - after] == messages[newCount - 1 - after])
        ++after;
    // Out to where the rows part cleanly in both lists: the messages next to a change may join
    // it or leave its run.
    const bool leaving = !options.leaving.isEmpty();
    while (begin > 0 && !(partsCleanly(old, begin, leaving) && partsCleanly(messages, begin, leaving)))
        --begin;
    // Below, the rows that stay begin with the same day's chip in both lists, or with none.
    while (after > 0
           && !(partsCleanly(old, oldCount - after, leaving) && partsCleanly(messages, newCount - after, leaving)
                && dayStartsAt(old, oldCount - after) == dayStartsAt(messages, newCount - after)))
        --after;
    const qsizetype newEnd = newCount - after, oldEnd = oldCount - after;
    if (!timesInOrder(messages, begin, std::min(newEnd + 1, newCount)))
        return false; // the times go back: service lines may stand elsewhere
    const int firstRow = rowStartOf(begin), endRow = rowStartOf(oldEnd);
    if (firstRow < 0 || endRow < firstRow)
        return false;
    RowOptions windowOptions = options;
    windowOptions.joinedHere = false; // the closing row stays where it is
    std::vector<MessageRow> next = buildRows(messages.mid(begin, newEnd - begin), now, windowOptions);
    // Within a day, the day's chip stands above and stays.
    if (begin > 0 && newEnd > begin && localDay(*messages[begin - 1]) == localDay(*messages[begin]) && !next.empty()
        && !next.front().message)
        next.erase(next.begin());
    replaceRows(firstRow, endRow - firstRow, std::move(next));
    return true;
}

void MessageListModel::setMessages(const QList<MessagePtr> &messages, const QDateTime &now, const RowOptions &options)
{
    if (options == m_lastOptions && messages.size() == m_last.size()
        && std::equal(messages.begin(), messages.end(), m_last.begin()))
        return; // the very same records: nothing to do
    if (!applyChange(messages, now, options)) {
        ++m_fullBuilds;
        replaceRows(0, int(m_rows.size()), buildRows(messages, now, options));
        m_ordered = timesInOrder(messages, 0, messages.size());
        m_builtOn = now.toLocalTime().date();
    }
    m_last = messages;
    m_lastOptions = options;
}

// ---------------------------------------------------------------------------------------------
// The delegate: one kept layout per row key

namespace {

// The bubble's inner spacing (left, top, right, bottom), its widest (W - 56, at most 460) and the
// row's stand-ins for the name line and the content tile.
constexpr double padLeft = 13, padTop = 9, padRight = 11, padBottom = 8;
constexpr double nameHeight = 18, tileHeight = 120, tileWidth = 200;

struct RowLayout {
    // Inputs.
    MessagePtr message;
    QString chipText;
    bool joinedAbove = false, joinedBelow = false, showName = false, mine = false, dark = false, sayHi = false;
    bool avatar = false; // the sender's avatar beside the last bubble of a run in a group
    QString avatarName;
    int albumSize = 0;
    QList<MessagePtr> album;
    Ticks ticks = Ticks::sent;
    QString name;
    MessagePtr replied;
    int width = 0;
    // Outputs.
    int height = 0;
    QRectF bubble;
    std::unique_ptr<BubbleText> text;          // a deleted message's plain line
    std::unique_ptr<text::MessageText> rich;   // any other message's text with its entities
    QPointF textAt;                            // the text's top left in the row
    bool commands = false;
    std::vector<MetaItem> meta;
    MetaPlacement placement;
    QSizeF metaSize;
    bool tile = false;
    QRectF sayHiButton; // in the row
    QPainterPath outline; // the bubble's shape with its tail, made with the layout
    QString key;
    std::optional<QSizeF> mediaSize; // a media tile's box; none: the box naming the kind
    bool note = false;               // a round note without a bubble: its square and meta chip
    QRectF noteFace, noteMeta;
    std::optional<StickerInfo> sticker; // a sticker standing free, without a bubble
    double stickerSide = 0;             // an input for sticker messages: min(0.5 × min(W, H), 240)
    QRectF stickerRect;
    ReactionChips chips;
    QPointF chipsAt;    // the chips' top left in the row
    double metaTop = 0; // from the text's top to the block the meta row is placed in
    std::optional<LinkPreviewCards::Card> card; // the link card under the text
    double cardTop = 0;                         // its box's top below the text's top
    std::optional<QString> link;                // the link whose card the row shows or awaits
    std::shared_ptr<const BotKeyboardLayout> keyboard; // a bot's inline keyboard under the bubble
    RowQuote quote; // the answered message's quote above the content
    QString storyLabel; // an input for story replies: whose story it was
    RowHeads heads;     // "Forwarded from …" and the story's quote, above the reply quote
    std::shared_ptr<StickerSide> side; // beside a forwarded or replying sticker or round note

    bool sameInputs(const RowLayout &o) const
    {
        return message == o.message && chipText == o.chipText && joinedAbove == o.joinedAbove
               && joinedBelow == o.joinedBelow && showName == o.showName && mine == o.mine && dark == o.dark
               && ticks == o.ticks && name == o.name && replied == o.replied && width == o.width
               && commands == o.commands && sayHi == o.sayHi && albumSize == o.albumSize && avatar == o.avatar
               && avatarName == o.avatarName && stickerSide == o.stickerSide && album == o.album
               && storyLabel == o.storyLabel;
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
    const QSet<QString> *selected = nullptr;
    double column = 0; // the selection column's width now: 0 to 30 while selection mode comes and goes
    mutable QHash<QString, std::shared_ptr<RowLayout>> layouts;
    // Per row key: the spoiler reveal and the quotes' expansion, kept across new layouts.
    mutable QHash<QString, text::MessageTextState> textStates;
    mutable quint64 laidOut = 0;
    std::function<void(const QString &key)> repaintKey;
    RowTransitions *transitions = nullptr;
    const QString *pressedKey = nullptr;
    bool pressShown = true; // off while a picture is taken without the press's dimming
    const QString *hiddenMedia = nullptr; // the shared tag of the media a flight covers
    const std::pair<QString, RowHeads::Part> *pressedHead = nullptr; // a row key and its pressed head
    const int *storeCount = nullptr;
    MediaTiles *tiles = nullptr;
    RoundNotes *notes = nullptr;
    StickerBoxes *stickers = nullptr;
    ReactionRows *reactions = nullptr;
    const int *viewHeight = nullptr; // the list's height: stickers are sized by the smaller side
    LinkPreviewCards *cards = nullptr;
    BotKeyboardPresses *presses = nullptr;
    QColor keyboardFill = QColor(0, 0, 0, 80);
    ContentTiles *content = nullptr;

    // Where the row's tile sits, relative to the row.
    QRectF tileBox(const RowLayout &l) const
    {
        const double y = l.bubble.top() + padTop + (l.showName ? nameHeight : 0) + l.heads.space() + l.quote.space();
        const double width = std::min(l.mediaSize ? l.mediaSize->width() : tileWidth, l.bubble.width() - padLeft - padRight);
        return QRectF(l.bubble.left() + padLeft, y, width, l.mediaSize ? l.mediaSize->height() : tileHeight);
    }

    // The part of the tile in `box` that a flight covers: the whole tile, or an album's cell.
    std::optional<QRectF> hiddenPart(const RowLayout &l, const QRectF &box) const
    {
        if (!hiddenMedia || hiddenMedia->isEmpty() || !l.message)
            return std::nullopt;
        const auto covered = [this](const ChatMessage &m) { return QLatin1String("media-") + m.clientMsgId == *hiddenMedia; };
        if (l.album.size() < 2)
            return covered(*l.message) ? std::optional(box) : std::nullopt;
        std::vector<double> aspects;
        for (const MessagePtr &m : l.album)
            aspects.push_back(albumAspect(*m));
        const std::vector<QRectF> cells = albumCells(aspects, box.width());
        for (std::size_t i = 0; i < cells.size() && i < std::size_t(l.album.size()); ++i)
            if (covered(*l.album[qsizetype(i)]))
                return cells[i].translated(box.topLeft());
        return std::nullopt;
    }

    // Paints a tile through `draw`, the part a flight covers as an empty tile instead.
    template <typename Draw>
    void paintTileUncovered(QPainter &painter, const RowLayout &l, const QRectF &box, Draw &&draw) const
    {
        const std::optional<QRectF> hole = hiddenPart(l, box);
        if (!hole) {
            draw();
            return;
        }
        painter.save();
        QPainterPath rest;
        rest.addRect(box.adjusted(-40, -40, 40, 40));
        QPainterPath cut;
        cut.addRect(*hole);
        painter.setClipPath(rest.subtracted(cut), Qt::IntersectClip);
        draw();
        painter.restore();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12); // the tiles' corners
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillRect(*hole, QColor(0, 0, 0, int(255 * 0.12))); // a tile with nothing loaded yet
        painter.restore();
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
        in.albumSize = int(row.album.size());
        in.album = row.album;
        in.key = row.key;
        if (const ChatMessage *m = row.message.get()) {
            if (m->extra && m->extra->contains(QLatin1String("sticker")))
                in.stickerSide = std::min(0.5 * std::min(width, viewHeight && *viewHeight > 0 ? *viewHeight : width), 240.0);
            in.mine = m->senderId == inputs.myId && !chat.isChannel();
            // Bot commands are tappable in a bot's private chat and in what a known bot sent.
            in.commands = chat.isBotChat() || (inputs.isBot && inputs.isBot(m->senderId));
            in.showName = chat.isGroup() && !in.mine && !row.joinedAbove && !m->isService();
            if (in.mine && inputs.ticks)
                in.ticks = inputs.ticks(*m);
            if (in.showName && inputs.name)
                in.name = inputs.name(*m);
            // Others' messages in groups keep the avatar column; the avatar stands by a run's last.
            in.avatar = chat.isGroup() && !in.mine && !m->isService() && !row.joinedBelow;
            if (in.avatar)
                in.avatarName = m->importedName().value_or(inputs.name ? inputs.name(*m) : QString());
            if (m->replyToSeq && inputs.repliedTo)
                in.replied = inputs.repliedTo(*m->replyToSeq);
            if (m->extra && m->extra->contains(QLatin1String("story")))
                if (const std::optional<StoryRef> story = m->storyReply())
                    in.storyLabel = storyLabel(*story, inputs.myId, chat, inputs.userName);
            if (m->isService()) {
                in.chipText = inputs.serviceText ? inputs.serviceText(*m) : m->text;
                // A chat whose one message says the user joined invites a first hello.
                in.sayHi = m->service().value(QLatin1String("action")).toString() == QLatin1String("joined")
                           && storeCount && *storeCount == 1 && chat.canSend();
            }
        }
        auto &kept = layouts[row.key];
        if (kept && kept->sameInputs(in))
            return kept;
        // A channel's posts count their views as they are built (the store counts each once).
        if (chat.isChannel() && !row.leaving && inputs.viewed && row.message && row.message->seq)
            inputs.viewed(*row.message->seq);
        const std::shared_ptr<RowLayout> before = kept;
        kept = std::make_shared<RowLayout>(std::move(in));
        layOut(*kept, row.key);
        ++laidOut;
        // A message deleted in place: its new look fades in and grows from 0.92 over 260 ms, or
        // over 600 ms while its old look turns to dust.
        if (before && transitions && before->message && kept->message && !row.leaving && !before->message->deleted
            && kept->message->deleted)
            transitions->animate(row.key, RowTransitions::Channel::wipe, 0, 1,
                                 std::chrono::milliseconds(transitions->running(row.key, RowTransitions::Channel::dust) ? 600 : 260),
                                 QEasingCurve::OutQuad);
        if (before && transitions && before->width == kept->width && before->message && kept->message) {
            // A new edit time flashes the bubble; a new height grows or shrinks the row.
            const auto &was = before->message->editedAt, &is = kept->message->editedAt;
            if (is && was != is)
                transitions->animate(row.key, RowTransitions::Channel::flash, 0, 1, std::chrono::milliseconds(520),
                                     QEasingCurve::Linear);
            if (before->height != kept->height)
                transitions->animate(row.key, RowTransitions::Channel::size, before->height, kept->height,
                                     std::chrono::milliseconds(220), QEasingCurve::OutCubic);
        }
        return kept;
    }

    // The centred chip of a day label or a service line: the small label style, centred lines in
    // a box rounded 12 with 12 and 5 inside, 24 and 8 outside.
    static theme::TextStyle chipStyle(const theme::Theme &theme, bool service)
    {
        return theme.textTheme.labelSmall.withColor(service ? theme.scheme.onSecondaryContainer : theme.scheme.onSurface);
    }
    static QRectF chipBox(const RowLayout &l, const theme::Theme &theme)
    {
        const QSizeF text = ui::textSize(chipStyle(theme, bool(l.message)), l.chipText, l.width - 48 - 24, 0);
        const double w = text.width() + 24;
        return QRectF((l.width - w) / 2, 8, w, text.height() + 10);
    }

    void layOut(RowLayout &l, const QString &key) const
    {
        const theme::Theme &theme = themeFor(l.dark);
        if (!l.message) {
            l.height = int(std::ceil(chipBox(l, theme).bottom() + 8));
            return;
        }
        const ChatMessage &m = *l.message;
        if (m.isService()) {
            l.height = int(std::ceil(chipBox(l, theme).bottom() + 8));
            if (l.sayHi) {
                const double w = ui::textSize(theme::Buttons::words(theme.textTheme), sayHiText()).width() + 32;
                l.sayHiButton = QRectF((l.width - w) / 2, l.height + 4, w, 36);
                l.height += 48;
            }
            return;
        }
        if (const std::optional<StickerInfo> sticker = stickers && !m.deleted ? stickerOf(m) : std::nullopt) {
            layOutSticker(l, *sticker);
            return;
        }
        const double avatar = chat.isGroup() && !l.mine ? 42 : 0;
        if (notes && RoundNotes::handles(m)) {
            layOutNote(l, avatar);
            return;
        }
        const double maxBubble =
            std::max(120.0, std::min({l.width - 56.0, 460.0, l.width - 20.0 - avatar}));
        const double inner = maxBubble - padLeft - padRight;
        const QColor textCol = textColour(theme.scheme, l.mine);
        const theme::TextStyle metaStyle = theme::ChatType::meta(textCol);
        l.tile = !m.deleted && (m.media || m.local) && m.kind != QLatin1String("text");
        if (l.tile && content)
            if (ContentTile *other = content->tileFor(l.key, l.message, l.album)) {
                l.mediaSize = other->size(l.width);
                other->show();
            }
        if (l.tile && tiles && !l.mediaSize) {
            if (const std::optional<MediaTile::Kind> kind = MediaTile::kindOf(m))
                l.mediaSize = bubbleMediaSize(l.width, MediaTile::aspectOf(*kind, m));
            // A row is laid out once it comes into the build-ahead: its picture starts loading
            // before it is on screen.
            if (MediaTile *media = l.mediaSize ? tiles->tileFor(l.key, l.message) : nullptr)
                media->show();
        }
        const double tileW = l.mediaSize ? l.mediaSize->width() : tileWidth;
        const double tileH = l.mediaSize ? l.mediaSize->height() : tileHeight;
        MeasuredBody body;
        double textIntrinsic = 0;
        if (m.deleted) {
            QColor meta = textCol;
            meta.setAlphaF(0.6f);
            theme::TextStyle deletedStyle = theme::ChatType::message(meta);
            deletedStyle.italic = true;
            l.text = std::make_unique<BubbleText>(m.text.isEmpty() ? QStringLiteral("Message deleted") : m.text,
                                                  deletedStyle);
            l.text->layout(inner);
            body = {l.text->naturalWidth(), l.text->height(), l.text->lastLineEnd()};
            textIntrinsic = l.text->maxIntrinsicWidth();
        } else if (!m.text.isEmpty()) {
            text::MessageTextOptions options{.style = theme::ChatType::message(textCol),
                                             .linkColor = theme::linkColorOf(theme, l.mine)};
            if (chat.isGroup() && !l.mine)
                options.quoteColor = senderColor(m.senderId, l.dark);
            options.commands = l.commands;
            options.emojiClient = inputs.emojiClient;
            const QJsonValue entities = m.extra ? m.extra->value(QLatin1String("entities")) : QJsonValue();
            l.rich = std::make_unique<text::MessageText>(m.text, TextEntity::listFrom(entities), options);
            if (repaintKey)
                l.rich->setOnEmojiChanged([repaint = repaintKey, key] { repaint(key); });
            l.rich->layout(inner, textStates[key]);
            body = {l.rich->naturalWidth(), l.rich->height(), l.rich->lastLineEnd().x()};
            // A text that wrapped wants the whole width; one that did not, its own.
            const int paragraphs = int(m.text.count(QLatin1Char('\n'))) + 1;
            textIntrinsic = l.rich->lineCount() > paragraphs ? inner + 1 : l.rich->naturalWidth();
        }
        l.meta = metaRowIn({.message = m, .chat = chat, .mine = l.mine, .ticks = l.ticks,
                            .signature = inputs.name ? inputs.name(m) : QString()});
        l.metaSize = QSizeF(metaRowWidth(l.meta, metaStyle), 16);
        l.placement = placeTrailingMeta(body, l.metaSize, inner);
        double below = body.height; // where what follows the text begins
        if (cards) {
            // A link card: the text carries no meta; the meta row stands 3 px under the card.
            const QColor accent = chat.isGroup() && !l.mine ? senderColor(m.senderId, l.dark) : theme::linkColorOf(theme, l.mine);
            l.link = linkIn(m);
            l.card = cards->cardFor(m, inner, accent, textCol);
            if (l.card) {
                l.cardTop = body.height + LinkCardLayout::spaceAbove;
                below = l.cardTop + l.card->layout.height;
                const double metaTop = below + 3;
                l.placement = MetaPlacement{.width = inner, .height = metaTop + l.metaSize.height(), .natural = inner,
                                            .metaOffset = QPointF(inner - l.metaSize.width(), metaTop)};
            }
        }
        // With reaction chips the meta row ends the chips' last line (or stands below them).
        if (!m.deleted && !m.reactions.isEmpty())
            l.chips = ReactionChips::lay(m, inner, false);
        if (!l.chips.empty()) {
            l.metaTop = below > 0 ? below + 6 : 0;
            l.placement = placeTrailingMeta({l.chips.size().width(), l.chips.size().height(), l.chips.lastLineEnd()},
                                            l.metaSize, inner);
        }
        // The column: the sender's name, a content tile, the text with its meta.
        std::vector<ColumnPart> parts;
        const double nameWidth = l.showName ? ui::textSize(theme::ChatType::sender(Qt::black), l.name).width() : 0;
        if (l.showName)
            parts.push_back({nameWidth, {}});
        if (content && m.replyToSeq)
            l.quote = RowQuote::make(m, l.replied.get(), chat, l.mine, l.dark, textCol, inner,
                                     [name = inputs.name](const ChatMessage &r) { return name ? name(r) : QString(); },
                                     content->quoteThumb(key, l.replied));
        l.heads = RowHeads::make({.message = &m, .accent = theme.scheme.primary, .textColour = textCol,
                                  .storyLabel = l.storyLabel, .maxWidth = inner, .pixelRatio = qApp->devicePixelRatio()});
        if (l.heads)
            parts.push_back({l.heads.width(), {}});
        if (l.quote)
            parts.push_back({l.quote.width(), {}});
        if (l.tile)
            parts.push_back({tileW, {}});
        if (l.card)
            parts.push_back({inner, {}}); // a card takes the bubble's widest
        const MetaPlacement placement = l.placement;
        if (!l.chips.empty()) {
            const double natural = body.width;
            parts.push_back({textIntrinsic, [natural, inner](double columnWidth) {
                                 return std::optional(ColumnPart::Natural{natural, std::min(inner, columnWidth)});
                             }});
            textIntrinsic = l.chips.oneLineWidth();
        }
        parts.push_back({textIntrinsic + metaGap + l.metaSize.width(), [placement, inner](double columnWidth) {
                             return std::optional(ColumnPart::Natural{placement.natural, std::min(inner, columnWidth)});
                         }});
        const ColumnWidth column = bubbleColumnWidth(parts, 0, inner);
        // A quote's frame spans the width the text was laid out to: once the bubble is narrower
        // than that, the text is laid out again to the bubble (its lines fit, so they stay).
        if (l.rich && column.width < inner - 0.5) {
            const std::vector<text::MessageText::Block> blocks = l.rich->blocks();
            if (std::any_of(blocks.begin(), blocks.end(), [](const auto &b) { return b.quote; }))
                l.rich->layout(column.width, textStates[key]);
        }
        const double bubbleW = column.width + padLeft + padRight;
        const double bubbleH = padTop + (l.showName ? nameHeight : 0) + l.heads.space() + l.quote.space() + (l.tile ? tileH + 4 : 0)
                               + l.metaTop + l.placement.height + padBottom;
        const double x = l.mine ? l.width - 10 - bubbleW : 10 + avatar;
        const double top = l.joinedAbove ? 1 : 6;
        l.bubble = QRectF(x, top, bubbleW, bubbleH);
        const BubbleBorder border{.mine = l.mine, .tail = !l.joinedBelow, .joinedAbove = l.joinedAbove,
                                  .joinedBelow = l.joinedBelow, .keyboardBelow = bool(m.keyboard)};
        l.outline = border.outerPath(l.bubble);
        l.textAt = QPointF(x + padLeft, top + padTop + (l.showName ? nameHeight : 0) + l.heads.space() + l.quote.space()
                                            + (l.tile ? tileH + 4 : 0));
        l.heads.place(QPointF(x + padLeft, top + padTop + (l.showName ? nameHeight : 0)), column.width);
        l.quote.place(QPointF(x + padLeft, top + padTop + (l.showName ? nameHeight : 0) + l.heads.space()), column.width);
        l.chipsAt = l.textAt + QPointF(0, l.metaTop);
        l.height = int(std::ceil(top + bubbleH + (m.keyboard ? 0 : l.joinedBelow ? 1 : 2)));
        if (m.keyboard && !m.deleted) {
            // As wide as the bubble or its own labels, at least min(0.56 W, 236), on the bubble's side.
            const double w = std::min(maxBubble, std::max({bubbleW, botKeyboardNaturalWidth(*m.keyboard),
                                                           std::min(0.56 * l.width, 236.0)}));
            const double left = l.mine ? l.bubble.right() - w : l.bubble.left();
            l.keyboard = std::make_shared<BotKeyboardLayout>(
                layBotKeyboard(*m.keyboard, left, l.bubble.bottom(), w, qApp->devicePixelRatio()));
            l.height = int(std::ceil(l.keyboard->bottom + (l.joinedBelow ? 1 : 2)));
        }
    }

    // A round note stands without a bubble, its meta chip below it; its height follows its growth.
    void layOutNote(RowLayout &l, double avatar) const
    {
        RoundNote *note = notes->noteFor(l.key, l.message);
        note->show();
        l.meta = metaRowIn({.message = *l.message, .chat = chat, .mine = l.mine, .ticks = l.ticks,
                            .signature = inputs.name ? inputs.name(*l.message) : QString()});
        l.metaSize = QSizeF(metaRowWidth(l.meta, theme::ChatType::meta(Qt::black)), 16);
        const NoteRowPlace place =
            RoundNotes::place(l.width, avatar, l.mine, l.joinedAbove, l.joinedBelow, note->grown(), l.metaSize);
        // In a group another's note has the sender's name above it.
        const double name = l.showName ? nameHeight : 0;
        l.note = true;
        l.noteFace = place.face.translated(0, name);
        l.noteMeta = place.meta.translated(0, name);
        l.bubble = l.noteFace;
        l.outline = QPainterPath();
        l.outline.addEllipse(l.noteFace);
        l.height = place.height + int(name);
        // Reaction chips 6 px under the note, its meta chip 2 px under them.
        if (!l.message->reactions.isEmpty()) {
            l.chips = ReactionChips::lay(*l.message, std::max(120.0, std::min(l.width - 56.0, 460.0) - avatar), false);
            const double below = 6 + l.chips.size().height();
            l.chipsAt = QPointF(l.mine ? l.noteFace.right() - l.chips.size().width() : l.noteFace.left(),
                                l.noteFace.bottom() + 6);
            l.noteMeta.translate(0, below);
            l.height += int(std::ceil(below));
        }
        // The panel stands beside the note's box, which widens from the note to the column as it grows.
        const double small = RoundNote::sideFor(l.width), column = std::max(0.0, l.width - 20 - avatar);
        const double boxWidth = std::min(column, small + (column - small) * note->grown());
        const double boxLeft = l.mine ? l.width - 10 - boxWidth : 10 + avatar;
        const double height = viewHeight && *viewHeight > 0 ? *viewHeight : l.width;
        placeSide(l, QRectF(boxLeft, l.noteFace.top(), boxWidth, l.noteFace.height()),
                  std::min(0.5 * std::min<double>(l.width, height), 240.0));
    }

    void paintNote(QPainter &painter, const RowLayout &l, const theme::ColorScheme &scheme) const
    {
        if (l.showName)
            ui::drawText(painter, QRectF(l.noteFace.left(), l.noteFace.top() - nameHeight, l.noteFace.width(), nameHeight),
                         theme::ChatType::sender(senderColor(l.message->senderId, dark)), l.name);
        if (RoundNote *note = notes ? notes->noteFor(l.key, l.message) : nullptr) {
            note->show();
            note->paint(painter, l.noteFace, scheme.primary, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        }
        if (l.side)
            l.side->paint(painter, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        paintChips(painter, l, themeFor(dark), scheme.onSurface);
        QColor chip = scheme.surfaceContainerHighest;
        chip.setAlphaF(0.85f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chip);
        painter.drawRoundedRect(l.noteMeta, l.noteMeta.height() / 2, l.noteMeta.height() / 2);
        QColor meta = scheme.onSurface;
        meta.setAlphaF(0.7f);
        paintMetaRow(painter, l.noteMeta.adjusted(6, 2, -6, -2), l.meta, theme::ChatType::meta(meta), meta, scheme);
    }

    static std::optional<StickerInfo> stickerOf(const ChatMessage &m)
    {
        try {
            return m.sticker();
        } catch (const std::exception &) {
            return std::nullopt; // a sticker that does not read shows as the message it is
        }
    }

    // The bubble-less layout of a sticker: the name, the sticker box of side
    // min(0.5 × width, 240) with its dark meta chip, the chips 6 below.
    void layOutSticker(RowLayout &l, const StickerInfo &sticker) const
    {
        const ChatMessage &m = *l.message;
        const double avatar = chat.isGroup() && !l.mine ? 42 : 0;
        const double side = l.stickerSide > 0 ? l.stickerSide : std::min(0.5 * l.width, 240.0);
        l.sticker = sticker;
        const QSizeF box = stickers->boxFor(l.key, sticker)->boxFor(side);
        l.meta = metaRowIn({.message = m, .chat = chat, .mine = l.mine, .ticks = l.ticks,
                            .signature = inputs.name ? inputs.name(m) : QString()});
        l.metaSize = QSizeF(metaRowWidth(l.meta, theme::ChatType::meta(Qt::white)) + 16, 20);
        const double maxColumn = std::max(120.0, std::min(l.width - 56.0, 460.0) - avatar);
        if (!m.reactions.isEmpty())
            l.chips = ReactionChips::lay(m, maxColumn, true);
        const double nameWidth = l.showName ? ui::textSize(theme::ChatType::sender(Qt::black), l.name).width() : 0;
        const double column = std::min(maxColumn, std::max({box.width(), l.chips.size().width(), nameWidth}));
        const double top = (l.joinedAbove ? 1 : 6) + 8;
        const double x = l.mine ? l.width - 10 - column : 10 + avatar;
        auto aligned = [&](double w) { return l.mine ? x + column - w : x; };
        double y = top + (l.showName ? nameHeight : 0);
        l.stickerRect = QRectF(aligned(box.width()), y, box.width(), box.height());
        y += box.height();
        if (!l.chips.empty()) {
            l.chipsAt = QPointF(aligned(l.chips.size().width()), y + 6);
            y += 6 + l.chips.size().height();
        }
        l.bubble = QRectF(x, top, column, y - top);
        l.height = int(std::ceil(y + (l.joinedBelow ? 1 : 2) + 8));
        placeSide(l, l.bubble, side);
    }

    // The side panel beside `body` (the content's column in the row): after it for others' messages,
    // before it for one's own, lined up with the content's top and as wide as the room beside allows
    // (a note that grows squeezes it out).
    void placeSide(RowLayout &l, const QRectF &body, double stickerSide) const
    {
        l.side = StickerSide::make({.message = l.message.get(), .replied = l.replied.get(), .chat = &chat, .dark = l.dark,
                                    .senderName = [name = inputs.name](const ChatMessage &r) { return name ? name(r) : QString(); }});
        if (!l.side)
            return;
        const double gap = StickerSide::kGap;
        const double room = l.mine ? body.left() - gap - 10 : l.width - 10 - body.right() - gap;
        const double width = std::min(StickerSide::maxWidth(l.width, stickerSide), room);
        if (width < 48) {
            l.side.reset();
            return;
        }
        const double w = std::min(width, l.side->naturalSize(width).width());
        const double top = (l.joinedAbove ? 1 : 6) + 8 + (l.showName ? nameHeight : 0);
        l.side->place(QPointF(l.mine ? body.left() - gap - w : body.right() + gap, top), w);
        l.height = std::max(l.height, int(std::ceil(l.side->box().bottom() + (l.joinedBelow ? 1 : 2) + 8)));
    }

    void paintSticker(QPainter &painter, const RowLayout &l, const theme::Theme &theme) const
    {
        const ChatMessage &m = *l.message;
        if (l.showName)
            ui::drawText(painter, QRectF(l.bubble.left(), l.bubble.top(), l.bubble.width(), nameHeight),
                         theme::ChatType::sender(senderColor(m.senderId, dark)), l.name);
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The box is asked for anew: the list lets boxes go while their kept layouts stay.
        if (stickers)
            stickers->boxFor(l.key, *l.sticker)->paint(painter, l.stickerRect, ratio, theme.scheme.onSurface);
        // The dark meta chip at the box's right edge, 2 px above its bottom.
        const QRectF chip(l.stickerRect.right() - l.metaSize.width(), l.stickerRect.bottom() - 2 - l.metaSize.height(),
                          l.metaSize.width(), l.metaSize.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, dark ? 97 : 56));
        painter.drawRoundedRect(chip, 10, 10);
        paintMetaRow(painter, chip.adjusted(8, 2, -8, -2), l.meta, theme::ChatType::meta(Qt::white), Qt::white, theme.scheme);
        if (l.side)
            l.side->paint(painter, ratio);
        paintChips(painter, l, theme, theme.scheme.onSurface);
    }

    void paintChips(QPainter &painter, const RowLayout &l, const theme::Theme &theme, const QColor &foreground) const
    {
        if (l.chips.empty())
            return;
        const ChipAppear *appear = reactions ? &reactions->shown(l.key, l.chips.emojis()) : nullptr;
        l.chips.paint(painter, l.chipsAt, dark, foreground, theme.scheme, appear, reactions ? reactions->now() : 0);
    }

    static QString sayHiText() { return QStringLiteral("Say hi 👋"); }
    // A 34 px circle 10 px from the edge, its bottom on the bubble's.
    static QRectF avatarBox(const RowLayout &l) { return QRectF(10, l.bubble.bottom() - 34, 34, 34); }

    // The row's height as its transitions have it now: growing in, collapsing away, resizing.
    int rowHeight(const QModelIndex &index, int width) const override
    {
        const auto l = layoutOf(index, width);
        if (!transitions)
            return l->height;
        using Channel = RowTransitions::Channel;
        const MessageRow &row = rowOf(index);
        double height = transitions->valueOr(row.key, Channel::size, l->height);
        height *= transitions->valueOr(row.key, Channel::enter, 1);
        if (row.leaving)
            height *= transitions->valueOr(row.key, Channel::leave, 0);
        return int(std::lround(height));
    }

    double opacityOf(const MessageRow &row) const
    {
        if (!transitions)
            return 1;
        using Channel = RowTransitions::Channel;
        double opacity = transitions->valueOr(row.key, Channel::enter, 1);
        if (row.leaving) // a row turned to dust leaves nothing behind but its room
            opacity *= transitions->running(row.key, Channel::dust) ? 0 : transitions->valueOr(row.key, Channel::leave, 0);
        else
            opacity *= transitions->valueOr(row.key, Channel::wipe, 1);
        if (!pressShown)
            return opacity;
        const bool pressed = pressedKey && *pressedKey == row.key;
        return opacity * transitions->valueOr(row.key, Channel::press, pressed ? 0.8 : 1);
    }

    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &) const override
    {
        const MessageRow &row = rowOf(index);
        const auto l = layoutOf(index, rect.width());
        const theme::Theme &theme = themeFor(dark);
        painter.save();
        painter.setClipRect(rect); // a row growing or collapsing shows what fits
        painter.setOpacity(painter.opacity() * opacityOf(row));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        if (const auto wipe = transitions && !row.leaving ? transitions->value(row.key, RowTransitions::Channel::wipe)
                                                          : std::nullopt) {
            // Scaled about the row's lower corner on the bubble's side.
            const QPointF pivot(l->mine ? l->width : 0, l->height);
            const double scale = 0.92 + 0.08 * *wipe;
            painter.translate(pivot);
            painter.scale(scale, scale);
            painter.translate(-pivot);
        }
        paintLayout(painter, row, *l, theme);
        painter.restore();
    }

    void paintLayout(QPainter &painter, const MessageRow &row, const RowLayout &layout, const theme::Theme &theme) const
    {
        const RowLayout *l = &layout;
        const theme::ColorScheme &scheme = theme.scheme;
        using Channel = RowTransitions::Channel;
        if (!l->chipText.isEmpty() || !l->message) {
            // A service line on the secondary container at 70 %, a day label on the highest surface.
            const bool service = bool(l->message);
            const QRectF box = chipBox(*l, theme);
            painter.setPen(Qt::NoPen);
            QColor fill = service ? scheme.secondaryContainer : scheme.surfaceContainerHighest;
            if (service)
                fill.setAlphaF(0.7f);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 12, 12);
            ui::drawText(painter, box.adjusted(12, 5, -12, -5), chipStyle(theme, service), l->chipText, Qt::AlignCenter, 0);
            if (l->sayHi) {
                painter.setBrush(theme::Buttons::tonalFill(scheme));
                painter.drawRoundedRect(l->sayHiButton, 18, 18);
                ui::drawText(painter, l->sayHiButton, theme::Buttons::words(theme.textTheme).withColor(scheme.onSecondaryContainer),
                             sayHiText(), Qt::AlignCenter);
            }
            return;
        }
        // The jump target's tint across the row's width.
        const double tint = transitions ? transitions->valueOr(row.key, Channel::tint, highlight && *highlight == row.key ? 1 : 0)
                                        : (highlight && *highlight == row.key ? 1 : 0);
        if (tint > 0) {
            QColor fill = scheme.primary;
            fill.setAlphaF(float(0.14 * tint));
            painter.fillRect(QRectF(0, 0, l->width, l->height), fill);
        }
        // A selected message: a tint across the row.
        const bool picked = selected && row.message && selected->contains(messageKey(*row.message));
        if (picked) {
            QColor fill = scheme.primary;
            fill.setAlphaF(0.10f);
            painter.fillRect(QRectF(0, 0, l->width, l->height), fill);
        }
        // In selection mode the row starts with its check circle, and others' messages stand
        // right of it (one's own keep the right edge).
        if (column > 0) {
            paintCheck(painter, row, *l, picked, scheme);
            painter.translate(shiftOf(*l), 0);
        }
        // The edit flash: a rise over 130 ms, then an eased fall, scaling about the bubble's edge.
        if (const auto t = transitions ? transitions->value(row.key, Channel::flash) : std::nullopt) {
            const double strength = *t < 0.25 ? *t / 0.25 : 1 - QEasingCurve(QEasingCurve::OutQuad).valueForProgress((*t - 0.25) / 0.75);
            const QPointF pivot(l->mine ? l->bubble.right() : l->bubble.left(), l->bubble.center().y());
            painter.translate(pivot);
            painter.scale(1 + 0.025 * strength, 1 + 0.025 * strength);
            painter.translate(-pivot);
            paintBubble(painter, *l, theme);
            QColor overlay = scheme.primary;
            overlay.setAlphaF(float(0.16 * strength));
            painter.setPen(Qt::NoPen);
            painter.setBrush(overlay);
            painter.drawRoundedRect(l->bubble, 16, 16);
            return;
        }
        paintBubble(painter, *l, theme);
    }

    // How far the selection column moves a row's content: others' messages stand right of it.
    double shiftOf(const RowLayout &l) const { return l.mine || !l.chipText.isEmpty() || !l.message ? 0 : column; }
    // Where a row's layout stands in the viewport, given the row's rectangle.
    QPoint originOf(const QRect &rect, const RowLayout &l) const
    {
        return rect.topLeft() + QPoint(int(std::lround(shiftOf(l))), 0);
    }

    // The selection column: clipped to its width now, a 22 px circle 2 px in, filled in the
    // primary colour when picked, empty in the outline colour when not, nothing for a deleted
    // message; a change of state swaps the two, the new growing and the old shrinking about
    // their centre.
    void paintCheck(QPainter &painter, const MessageRow &row, const RowLayout &l, bool picked,
                    const theme::ColorScheme &scheme) const
    {
        if (l.message->deleted)
            return;
        const double middle = l.bubble.center().y();
        painter.save();
        painter.setClipRect(QRectF(0, middle - 12, column, 24), Qt::IntersectClip);
        const QRectF box(2, middle - 11, 22, 22);
        const auto circle = [&](bool filled, double scale) {
            if (scale <= 0)
                return;
            const QRectF at(box.center() - QPointF(11 * scale, 11 * scale), QSizeF(22 * scale, 22 * scale));
            ui::drawIcon(painter, at, filled ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                         filled ? scheme.primary : scheme.outline, std::max(1, int(std::lround(22 * scale))));
        };
        const std::optional<double> swap =
            transitions ? transitions->value(row.key, RowTransitions::Channel::check) : std::nullopt;
        if (swap) {
            circle(!picked, 1 - *swap);
            circle(picked, *swap);
        } else {
            circle(picked, 1);
        }
        painter.restore();
    }

    void paintBubble(QPainter &painter, const RowLayout &layout, const theme::Theme &theme) const
    {
        const RowLayout *l = &layout;
        const theme::ColorScheme &scheme = theme.scheme;
        const ChatMessage &m = *l->message;
        if (l->avatar)
            widgets::Avatar::paintListed(painter, avatarBox(*l), theme::ChatListColors::forDark(dark), m.senderId,
                                    l->avatarName, false);
        if (l->note) {
            paintNote(painter, *l, scheme);
            return;
        }
        if (l->sticker) {
            paintSticker(painter, *l, theme);
            return;
        }
        const QPainterPath &outline = l->outline;
        if (!dark) {
            // The shadow is the outline one pixel lower: all of it that shows lies along the
            // bottom corners, so only that band is filled (a tall antialiased fill is the
            // costliest thing a row paints).
            painter.save();
            painter.setClipRect(QRectF(l->bubble.left() - 8, l->bubble.bottom() - 20, l->bubble.width() + 16, 22),
                                Qt::IntersectClip);
            painter.translate(0, 1);
            painter.fillPath(outline, QColor::fromRgba(0x1F1B2A3A));
            painter.restore();
        }
        QColor fill = l->mine ? scheme.primaryContainer
                              : (dark ? scheme.surfaceContainerHighest : scheme.surfaceContainerLowest);
        painter.fillPath(outline, fill);
        const QColor text = textColour(scheme, l->mine);
        QColor meta = text;
        meta.setAlphaF(0.6f);
        double y = l->bubble.top() + padTop;
        const double x = l->bubble.left() + padLeft;
        if (l->showName) {
            ui::drawText(painter, QRectF(x, y, l->bubble.width() - padLeft - padRight, nameHeight),
                         theme::ChatType::sender(senderColor(m.senderId, dark)), l->name);
            y += nameHeight;
        }
        if (l->heads) {
            l->heads.paint(painter);
            if (pressedHead && pressedHead->first == l->key)
                l->heads.paintPressed(painter, pressedHead->second, text);
            y += l->heads.space();
        }
        if (l->quote) {
            l->quote.paint(painter, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
            y += l->quote.space();
        }
        ContentTile *other = l->mediaSize && content ? content->tileFor(l->key, l->message, l->album) : nullptr;
        MediaTile *media = l->mediaSize && tiles && !other ? tiles->tileFor(l->key, l->message) : nullptr;
        if (other) {
            const QRectF box = tileBox(*l);
            other->show();
            paintTileUncovered(painter, *l, box, [&] {
                other->paint(painter, box, text, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
            });
            y = box.bottom() + 4;
        } else if (media) {
            const QRectF box = tileBox(*l);
            media->show();
            paintTileUncovered(painter, *l, box, [&] {
                media->paint(painter, box, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
            });
            y = box.bottom() + 4;
        } else if (l->tile) {
            // A stand-in for the content tile: a box naming its kind.
            const QRectF box(x, y, std::min(tileWidth, l->bubble.width() - padLeft - padRight), tileHeight);
            QColor boxFill = text;
            boxFill.setAlphaF(0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(boxFill);
            painter.drawRoundedRect(box, 8, 8);
            const QString label = l->albumSize >= 2 ? QStringLiteral("album of %1").arg(l->albumSize) : m.kind;
            ui::drawText(painter, box, theme::ChatType::meta(meta), label, Qt::AlignCenter);
            y += tileHeight + 4;
        }
        if (l->rich)
            l->rich->paint(painter, l->textAt);
        if (l->card && cards) {
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            const QColor accent = chat.isGroup() && !l->mine ? senderColor(m.senderId, dark) : theme::linkColorOf(theme, l->mine);
            paintLinkCard(painter, l->textAt + QPointF(0, l->cardTop), l->card->layout, accent,
                          cards->pictureFor(l->card->layout, ratio));
        }
        else if (l->text)
            l->text->draw(painter, QPointF(x, y), meta);
        paintMetaRow(painter,
                     QRectF(x + l->placement.metaOffset.x(), y + l->metaTop + l->placement.metaOffset.y(),
                            l->metaSize.width(), l->metaSize.height()),
                     l->meta, theme::ChatType::meta(meta), meta, scheme);
        paintChips(painter, *l, theme, text);
        if (l->keyboard)
            paintBotKeyboard(painter, *l->keyboard, keyboardFill, presses, messageKey(m));
    }
};

// ---------------------------------------------------------------------------------------------
// The view

MessageListView::MessageListView(QWidget *parent) : ui::ListView(parent)
{
    auto delegate = std::make_unique<Delegate>();
    m_delegate = delegate.get();
    m_delegate->highlight = &m_highlight;
    m_delegate->selected = &m_selected;
    m_delegate->repaintKey = [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        if (row >= 0)
            viewport()->update(visualRect(row));
    };
    viewport()->setMouseTracking(true);
    m_delegate->transitions = &m_transitions;
    m_delegate->pressedKey = &m_pressedKey;
    m_delegate->hiddenMedia = &m_hiddenMedia;
    m_delegate->pressedHead = &m_pressedHead;
    m_delegate->storeCount = &m_storeCount;
    connect(&m_transitions, &RowTransitions::frame, this, &MessageListView::onFrame);
    m_column.setDuration(180);
    m_column.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_column, &QVariantAnimation::valueChanged, this, [this](const QVariant &width) {
        m_delegate->column = width.toDouble();
        viewport()->update();
    });
    setAnchorEdge(AnchorEdge::Bottom);
    setKeyRole(MessageListModel::KeyRole);
    setStickToEnd(true);
    setBuildAhead(120);
    setDelegate(std::move(delegate));
    setModel(&m_model);
    // A screen reader hears a message's words (or its kind when it has none) and who sent it;
    // a day chip or a service line, its text.
    setRowSpeech([this](int index) -> RowSpeech {
        if (index < 0 || index >= m_model.rowCount())
            return {};
        const MessageRow &row = m_model.row(index);
        if (!row.message)
            return {row.chipText, {}};
        const ChatMessage &message = *row.message;
        const Inputs &inputs = m_delegate->inputs;
        if (message.isService())
            return {inputs.serviceText ? inputs.serviceText(message) : QString(), {}};
        const bool mine = message.senderId == inputs.myId && !m_delegate->chat.isChannel();
        return {message.text.isEmpty() ? message.kind : message.text,
                mine ? QStringLiteral("You") : (inputs.name ? inputs.name(message) : QString())};
    });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::checkOlder);
    m_delegate->viewHeight = &m_viewHeight;
    m_reactions = new ReactionRows(this);
    m_delegate->reactions = m_reactions;
    connect(m_reactions, &ReactionRows::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::keepTilesNear);
    m_chipHold.setSingleShot(true);
    m_chipHold.setInterval(500);
    connect(&m_chipHold, &QTimer::timeout, this, [this] {
        if (m_chipPressAt)
            chipMenu(*std::exchange(m_chipPressAt, std::nullopt));
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (first == 0)
            m_olderAsked = false; // a page came: the next approach may ask again
        // Messages that arrived in the last 1.5 s grow in.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int row = first; row <= last; ++row) {
            const MessageRow &shown = m_model.row(row);
            if (shown.message && shown.message->arrivedAt
                && shown.message->arrivedAt->dateTime().msecsTo(now) < 1500)
                m_transitions.animate(shown.key, RowTransitions::Channel::enter, 0, 1, std::chrono::milliseconds(340));
        }
        checkOlder();
    });
}

MessageListView::~MessageListView() = default;

void MessageListView::setChat(const Chat &chat, Inputs inputs)
{
    // Another chat starts afresh; the same chat's new record (a read mark, a rename) measures the
    // rows again, and only rows whose inputs changed (their ticks, say) are laid out again.
    if (m_delegate->chat.id != chat.id || m_delegate->chat.type != chat.type) {
        m_delegate->layouts.clear();
        m_delegate->textStates.clear();
        if (m_delegate->chat.id != chat.id)
            m_leaving = {}; // another chat's messages do not leave this one
    }
    m_delegate->chat = chat;
    m_delegate->inputs = std::move(inputs);
    invalidateHeights();
}

void MessageListView::setMessages(const QList<MessagePtr> &messages)
{
    m_storeCount = int(messages.size());
    // Rows on screen that may turn to dust are taken as they look now, before they change.
    QHash<QString, RowShot> shots;
    if (m_dust)
        shots = shootLeaving(messages);
    QStringList started;
    m_leaving.apply(messages, &started);
    applyRows();
    if (started.isEmpty())
        return;
    // The leaving rows (and a day chip whose whole day leaves) collapse; after 500 ms they go.
    // A row on screen turns to dust and its room closes over 460 ms.
    QSet<QString> chips;
    for (const QString &key : std::as_const(started)) {
        const QString rowKey = QLatin1String("m:") + key;
        const auto shot = shots.find(key);
        const bool dusty = shot != shots.end();
        m_transitions.animate(rowKey, RowTransitions::Channel::leave, 1, 0, std::chrono::milliseconds(dusty ? 460 : 300));
        if (dusty) {
            scatter(*m_dust, std::move(*shot));
            m_transitions.animate(rowKey, RowTransitions::Channel::dust, 1, 0, std::chrono::milliseconds(500));
        }
        for (int row = m_model.rowOfKey(rowKey); row >= 0; --row)
            if (!m_model.row(row).message) {
                if (m_model.row(row).leaving && !m_transitions.running(m_model.row(row).key, RowTransitions::Channel::leave))
                    chips.insert(m_model.row(row).key);
                break;
            }
    }
    for (const QString &chip : std::as_const(chips))
        m_transitions.animate(chip, RowTransitions::Channel::leave, 1, 0, std::chrono::milliseconds(300));
    QTimer::singleShot(500, this, [this, started] {
        m_leaving.drop(started);
        applyRows();
    });
}

QHash<QString, RowShot> MessageListView::shootLeaving(const QList<MessagePtr> &messages)
{
    QHash<QString, RowShot> shots;
    // While none leave, only the messages between the records that stayed at both ends changed.
    const QList<MessagePtr> &shown = m_leaving.shown();
    const auto [begin, end] = m_leaving.empty() ? sameEnds(shown, messages) : std::pair<qsizetype, qsizetype>();
    const QSet<QString> present = keysOf(messages, begin, messages.size() - end);
    for (qsizetype i = begin; i < messages.size() - end; ++i) {
        const MessagePtr &m = messages[i];
        const QString key = messageKey(*m);
        // Deleted in place: the old look crumbles while the new one fades in over 600 ms.
        if (!m->deleted)
            continue;
        const QString rowKey = QLatin1String("m:") + key;
        const int row = m_model.rowOfKey(rowKey);
        if (row < 0 || !m_model.row(row).message || m_model.row(row).message->deleted
            || m_transitions.running(rowKey, RowTransitions::Channel::dust))
            continue;
        if (std::optional<RowShot> shot = shootRow(*this, row)) {
            scatter(*m_dust, std::move(*shot));
            m_transitions.animate(rowKey, RowTransitions::Channel::dust, 1, 0, std::chrono::milliseconds(600));
        }
    }
    // Leaving: those shown now that the store no longer has (when few enough leave to animate).
    const QSet<QString> already = m_leaving.keys();
    QStringList going;
    for (qsizetype i = begin; i < shown.size() - end; ++i)
        if (const QString key = messageKey(*shown[i]); !present.contains(key) && !already.contains(key))
            going.append(key);
    if (going.size() > LeavingMessages::maxAnimated)
        return shots;
    for (const QString &key : std::as_const(going))
        if (std::optional<RowShot> shot = shootRow(*this, m_model.rowOfKey(QLatin1String("m:") + key)))
            shots.insert(key, std::move(*shot));
    return shots;
}

void MessageListView::applyRows()
{
    m_model.setMessages(m_leaving.shown(), QDateTime::currentDateTime(), {m_leaving.keys(), m_joinedHere});
    keepTilesNear();
}

void MessageListView::setJoinedHere(bool joined)
{
    if (m_joinedHere == joined)
        return;
    m_joinedHere = joined;
    applyRows();
}

void MessageListView::onFrame(const QSet<QString> &keys, const QSet<QString> &resized)
{
    for (const QString &key : keys) {
        const int row = m_model.rowOfKey(key);
        if (row < 0)
            continue;
        if (resized.contains(key))
            m_model.touch(row); // measured again; its kept layout stays
        else
            viewport()->update(visualRect(row));
    }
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
    viewport()->installEventFilter(this);
    invalidateHeights();
}

void MessageListView::keepTilesNear()
{
    if (!hasSize())
        return; // nothing is placed yet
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
    if (m_tiles)
        m_tiles->keepOnly(near);
    if (m_content)
        m_content->keepOnly(near);
    if (m_notes)
        m_notes->keepOnly(near);
    if (m_stickers)
        m_stickers->keepOnly(near);
    m_reactions->keepOnly(near);
}

void MessageListView::setRoundNotes(RoundNoteContext context)
{
    delete m_notes;
    m_notes = new RoundNotes(std::move(context), this);
    m_delegate->notes = m_notes;
    m_delegate->layouts.clear();
    connect(m_notes, &RoundNotes::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    // A growing note measures its row again each frame, without the row's own size transition.
    connect(m_notes, &RoundNotes::resized, this, [this](const QString &key) {
        m_delegate->layouts.remove(key);
        const int row = m_model.rowOfKey(key);
        if (row >= 0)
            m_model.touch(row);
    });
    connect(m_notes, &RoundNotes::dropped, this, [this](const QString &key) { m_delegate->layouts.remove(key); });
    connect(m_notes, &RoundNotes::growDone, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRectF face = row < 0 ? QRectF() : noteRect(row);
        if (face.isEmpty() || (face.top() >= 0 && face.bottom() <= viewport()->height()))
            return;
        animateScrollBy(face.center().y() - viewport()->height() / 2.0);
    });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::keepTilesNear, Qt::UniqueConnection);
    viewport()->installEventFilter(this);
    invalidateHeights();
    if (!m_noteHold) {
        // A hold on a face: the note lets go of the press (no tap, no seek).
        m_noteHold = new NoteHold(viewport());
        connect(m_noteHold, &NoteHold::taken, this, [this] {
            if (RoundNote *note = m_notes ? m_notes->existing(std::exchange(m_noteGrab, {})) : nullptr)
                note->cancel();
        });
    }
}

void MessageListView::setNoteHold(NoteHold::Hooks hooks)
{
    if (m_noteHold)
        m_noteHold->setHooks(std::move(hooks));
}

QRectF MessageListView::noteRect(int row) const
{
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return {};
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    return layout->note ? layout->noteFace.translated(m_delegate->originOf(rect, *layout)) : QRectF();
}

bool MessageListView::noteEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF pos = mouse->position();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int row = rowAt(pos.toPoint());
        const QRectF face = row < 0 ? QRectF() : noteRect(row);
        if (face.isEmpty() || !quickVideoShape().contains(pos - face.topLeft(), face.width()))
            return false;
        m_noteGrab = m_model.row(row).key;
        if (RoundNote *note = m_notes->existing(m_noteGrab))
            note->press(pos - face.topLeft(), face.width());
        // A finger's hold is the list's own long press; a mouse's is watched here.
        if (mouse->source() == Qt::MouseEventNotSynthesized)
            m_noteHold->press(pos.toPoint());
        return true;
    }
    if (m_noteGrab.isEmpty())
        return false;
    const QString key = type == QEvent::MouseButtonRelease ? std::exchange(m_noteGrab, {}) : m_noteGrab;
    const int row = m_model.rowOfKey(key);
    const QRectF face = row < 0 ? QRectF() : noteRect(row);
    RoundNote *note = m_notes->existing(key);
    if (!note || face.isEmpty()) {
        if (note)
            note->cancel();
        return true;
    }
    if (type == QEvent::MouseMove) {
        note->move(pos - face.topLeft(), face.width());
        m_noteHold->move(pos.toPoint(), note->seeking());
    } else {
        m_noteHold->release();
        note->release(pos - face.topLeft(), face.width());
    }
    return true;
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    const int before = std::exchange(m_viewHeight, viewport()->height());
    ui::ListView::resizeEvent(event);
    if (m_olderPending) {
        // After the first paint: how near the oldest row is takes the heights of rows above the
        // screen, which the page does not need to be painted.
        QMetaObject::invokeMethod(this, &MessageListView::checkOlder, Qt::QueuedConnection);
    }
    // Stickers are sized by the smaller side: below 480 the height counts.
    if (m_stickers && before != m_viewHeight && std::min(before, m_viewHeight) < 480)
        invalidateHeights();
}

void MessageListView::setStickers(ApiClient *api, PhotoLoader *photos)
{
    delete m_stickers;
    m_stickers = new StickerBoxes(api, photos, this);
    m_delegate->stickers = m_stickers;
    m_delegate->layouts.clear();
    connect(m_stickers, &StickerBoxes::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    connect(m_stickers, &StickerBoxes::reshaped, this, &MessageListView::relayOutRow);
    viewport()->installEventFilter(this); // a tap on a sticker
    invalidateHeights();
}

std::optional<std::pair<MessagePtr, QString>> MessageListView::chipAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos);
    const QRect rect = row < 0 ? QRect() : visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return std::nullopt;
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    const std::optional<QString> emoji = layout->chips.emojiAt(QPointF(viewportPos - m_delegate->originOf(rect, *layout)) - layout->chipsAt);
    if (!emoji)
        return std::nullopt;
    return std::pair(m_model.row(row).message, *emoji);
}

bool MessageListView::chipMenu(const QPoint &viewportPos)
{
    const auto chip = chipAt(viewportPos);
    if (!chip)
        return false;
    if (!m_delegate->chat.isChannel()) // in a channel a chip lists no reactors
        emit chipHeld(chip->first);
    return true;
}

// A part of a row on screen in viewport coordinates, where `part` answers it in the row's
// layout (an empty box for none); empty for rows off screen and day chips.
template <class Part>
QRect MessageListView::partRect(int row, Part part) const
{
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return {};
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    const QRectF box = part(*layout);
    return box.isEmpty() ? QRect() : box.translated(m_delegate->originOf(rect, *layout)).toAlignedRect();
}

QRect MessageListView::avatarRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.avatar ? Delegate::avatarBox(l) : QRectF(); });
}

QRect MessageListView::sayHiRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.sayHi ? l.sayHiButton : QRectF(); });
}

QRect MessageListView::mediaRect(int row) const
{
    return partRect(row, [this](const RowLayout &l) { return l.mediaSize ? m_delegate->tileBox(l) : QRectF(); });
}

void MessageListView::setLinkCards(LinkCardContext context)
{
    delete m_cards;
    m_cards = new LinkPreviewCards(std::move(context), this);
    m_delegate->cards = m_cards;
    m_delegate->layouts.clear();
    // The cache answered a link: the rows that show it are laid out again with their card.
    connect(m_cards, &LinkPreviewCards::answered, this, [this](const QString &link) {
        QStringList keys;
        for (auto it = m_delegate->layouts.cbegin(); it != m_delegate->layouts.cend(); ++it)
            if (it.value()->link == link)
                keys << it.key();
        for (const QString &key : keys)
            relayOutRow(key);
    });
    connect(m_cards, &LinkPreviewCards::pictureLoaded, this, [this] { viewport()->update(); });
    viewport()->installEventFilter(this);
    invalidateHeights();
}

void MessageListView::setContentTiles(ContentTileContext context)
{
    delete m_content;
    m_content = new ContentTiles(std::move(context), this);
    m_delegate->content = m_content;
    m_delegate->layouts.clear();
    connect(m_content, &ContentTiles::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    m_pointer = std::make_unique<ContentPointer>(
        *m_content,
        ContentPointer::Hooks{
            .rowAt = [this](QPoint pos) { return rowAt(pos); },
            .tileRect = [this](int row) { return mediaRect(row); },
            .quoteRect = [this](int row) { return quoteRect(row); },
            .rowKey = [this](int row) { return m_model.row(row).key; },
            .rowOfKey = [this](const QString &key) { return m_model.rowOfKey(key); },
            .answered = [this](int row) {
                const MessagePtr &message = m_model.row(row).message;
                return message ? message->replyToSeq : std::nullopt;
            },
            .selecting = [this] { return !m_selected.isEmpty(); },
            .tapped = [this] {
                if (const QString released = std::exchange(m_pressedKey, {}); !released.isEmpty())
                    m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
            },
            .jump = [this](qint64 seq) { emit replyTapped(seq); },
        });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::keepTilesNear, Qt::UniqueConnection);
    viewport()->installEventFilter(this);
    invalidateHeights();
}

QRect MessageListView::stickerRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.sticker ? l.stickerRect : QRectF(); });
}

QRect MessageListView::linkCardRect(int row) const
{
    return partRect(row, [](const RowLayout &l) {
        return l.card ? QRectF(l.textAt + QPointF(0, l.cardTop), QSizeF(l.card->layout.width, l.card->layout.height))
                      : QRectF();
    });
}

std::optional<QString> MessageListView::linkCardOpens(int row) const
{
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return std::nullopt;
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    return layout->card ? std::optional(layout->card->opens) : std::nullopt;
}

QRect MessageListView::quoteRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.quote ? l.quote.box() : QRectF(); });
}

QRect MessageListView::forwardRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.heads.forwardBox(); });
}

QRect MessageListView::storyQuoteRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.heads.storyBox(); });
}

bool MessageListView::tapHead(const QMouseEvent *mouse)
{
    const QPoint pos = mouse->position().toPoint();
    const int row = mouse->button() == Qt::LeftButton ? rowAt(pos) : -1;
    const MessagePtr message = row >= 0 ? m_model.row(row).message : nullptr;
    // The forward line opens its source at any time; a story's quote only while nothing is selected.
    RowHeads::Part part = RowHeads::Part::none;
    if (message && message->forward && forwardRect(row).contains(pos))
        part = RowHeads::Part::forward;
    else if (message && m_selected.isEmpty() && storyQuoteRect(row).contains(pos))
        part = RowHeads::Part::story;
    const auto repaint = [this](const QString &key) {
        if (const int at = m_model.rowOfKey(key); at >= 0)
            viewport()->update(visualRect(at));
    };
    if (mouse->type() == QEvent::MouseButtonPress) {
        // Shown pressed until let go; the press goes on to the list as any other.
        const QString was = std::exchange(m_pressedHead, {}).first;
        repaint(was);
        if (part != RowHeads::Part::none) {
            m_pressedHead = {m_model.row(row).key, part};
            repaint(m_pressedHead.first);
        }
        return false;
    }
    const auto pressed = std::exchange(m_pressedHead, {});
    repaint(pressed.first);
    // It acts when let go over what it went down on.
    if (part == RowHeads::Part::none || pressed.first != m_model.row(row).key || pressed.second != part)
        return false;
    if (const QString released = std::exchange(m_pressedKey, {}); !released.isEmpty())
        m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
    if (part == RowHeads::Part::forward)
        emit forwardTapped(message);
    else
        emit storyTapped(message);
    return true;
}

QRect MessageListView::sideRect(int row, SideBlock block) const
{
    return partRect(row, [block](const RowLayout &l) {
        if (!l.side)
            return QRectF();
        return block == SideBlock::forward ? l.side->forwardBox()
               : block == SideBlock::reply ? l.side->replyBox()
                                           : l.side->box();
    });
}

bool MessageListView::sideEvent(QEvent *event)
{
    // A click on a side panel's block: pressed and let go over the same block, not while selecting.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const int row = mouse->button() == Qt::LeftButton ? rowAt(pos) : -1;
    std::optional<SideBlock> block;
    if (row >= 0)
        for (SideBlock b : {SideBlock::forward, SideBlock::reply})
            if (sideRect(row, b).contains(pos))
                block = b;
    const QString key = block ? m_model.row(row).key : QString();
    if (type == QEvent::MouseButtonPress) {
        m_sidePress = block ? std::optional(std::pair(key, *block)) : std::nullopt;
        return false;
    }
    const auto pressed = std::exchange(m_sidePress, std::nullopt);
    if (!block || !pressed || *pressed != std::pair(key, *block) || !m_selected.isEmpty())
        return false;
    const MessagePtr message = m_model.row(row).message;
    if (*block == SideBlock::forward && message->forward)
        emit forwardTapped(message);
    else if (*block == SideBlock::reply && message->replyToSeq)
        emit replyTapped(*message->replyToSeq);
    return true;
}

bool MessageListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && (m_stickers || m_notes) && sideEvent(event))
        return true;
    if (watched == viewport() && m_notes && noteEvent(event))
        return true;
    if (watched == viewport() && m_cards && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = mouse->button() == Qt::LeftButton ? rowAt(mouse->position().toPoint()) : -1;
        if (row >= 0 && linkCardRect(row).contains(mouse->position().toPoint())) {
            if (const std::optional<QString> opens = linkCardOpens(row)) {
                emit linkTapped(*opens);
                return true;
            }
        }
    }
    // A tap on a sticker (not while selecting) opens its set.
    if (watched == viewport() && m_stickers && m_selected.isEmpty() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = mouse->button() == Qt::LeftButton ? rowAt(mouse->position().toPoint()) : -1;
        if (row >= 0 && stickerRect(row).contains(mouse->position().toPoint())) {
            if (const MessagePtr &message = m_model.row(row).message)
                if (const std::optional<StickerInfo> sticker = message->sticker()) {
                    emit stickerTapped(message, sticker->setId);
                    return true;
                }
        }
    }
    if (watched == viewport() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        && tapHead(static_cast<QMouseEvent *>(event)))
        return true;
    if (watched == viewport() && m_pointer && m_pointer->filter(event))
        return true;
    if (watched == viewport() && m_tiles && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = mouse->button() == Qt::LeftButton ? rowAt(mouse->position().toPoint()) : -1;
        if (row >= 0) {
            const QRect box = mediaRect(row);
            MediaTile *tile = m_tiles->existing(m_model.row(row).key);
            if (tile && box.contains(mouse->position().toPoint())) {
                // The release stops here: the pressed bubble is let go as mouseReleaseEvent would.
                if (const QString released = std::exchange(m_pressedKey, {}); !released.isEmpty())
                    m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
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
    if (!hasSize()) {
        m_olderPending = true; // asked once the view has its size
        return;
    }
    m_olderPending = false;
    const bool near = distanceToStart(400) < 400;
    if (!near) {
        m_olderAsked = false;
        return;
    }
    if (!m_olderAsked) {
        m_olderAsked = true;
        emit wantsOlder();
    }
}

void MessageListView::toBottom()
{
    const int away = distanceToEnd(1500);
    if (away >= 1500)
        scrollToBottom();
    else if (away > 0)
        animateScrollBy(away, std::chrono::milliseconds(220));
}

bool MessageListView::jumpTo(qint64 seq)
{
    const int row = m_model.rowOfSeq(seq);
    if (row < 0)
        return false;
    scrollToRowCentered(row, false); // the rows it needs are laid out; no frames stepped through
    // The target's tint fades in and, 2 s later, out, over 400 ms each.
    if (!m_highlight.isEmpty())
        m_transitions.stop(m_highlight, RowTransitions::Channel::tint);
    m_highlight = m_model.row(row).key;
    const QString flashed = m_highlight;
    m_transitions.animate(flashed, RowTransitions::Channel::tint, 0, 1, std::chrono::milliseconds(400));
    QTimer::singleShot(2000, this, [this, flashed] {
        if (m_highlight == flashed) {
            m_highlight.clear();
            m_transitions.animate(flashed, RowTransitions::Channel::tint, 1, 0, std::chrono::milliseconds(400));
        }
    });
    return true;
}

QRect MessageListView::bubbleRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.bubble; });
}

void MessageListView::setHiddenMedia(const QString &tag)
{
    if (m_hiddenMedia == tag)
        return;
    m_hiddenMedia = tag;
    viewport()->update();
}

QPixmap MessageListView::grabUnpressed(const QRect &rect)
{
    m_delegate->pressShown = false;
    QPixmap picture = viewport()->grab(rect);
    m_delegate->pressShown = true;
    return picture;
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

const text::MessageText *MessageListView::textOf(int row, QPointF *topLeft) const
{
    if (row < 0 || row >= m_model.rowCount() || !m_model.row(row).message)
        return nullptr;
    const auto layout = m_delegate->layoutOf(m_model.index(row), viewport()->width());
    if (topLeft)
        *topLeft = layout->textAt;
    return layout->rich.get();
}

text::TextTap MessageListView::tapAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos);
    if (row < 0 || !m_model.row(row).message)
        return {};
    const QRect rect = visualRect(row);
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    if (!layout->rich)
        return {};
    return layout->rich->tapAt(QPointF(viewportPos - m_delegate->originOf(rect, *layout)) - layout->textAt);
}

void MessageListView::mousePressEvent(QMouseEvent *event)
{
    m_pressedTap = {};
    m_pressedTapRow = -1;
    m_sayHiPressed = false;
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        m_pressedTap = tapAt(pos);
        m_pressedTapRow = rowAt(pos);
        m_sayHiPressed = m_pressedTapRow >= 0 && sayHiRect(m_pressedTapRow).contains(pos);
        // A chip: a tap toggles the reaction, a held press lists who reacted.
        m_chipPressAt.reset();
        if (chipAt(pos)) {
            m_chipPressAt = pos;
            m_chipHold.start();
        }
        // The pressed bubble dims (a touch dims it itself, see ListTouch).
        if (!madeFromTouch(*event) && m_pressedTapRow >= 0 && m_model.row(m_pressedTapRow).message
            && !m_model.row(m_pressedTapRow).message->isService())
            setPressed(m_model.row(m_pressedTapRow).key);
    }
    ui::ListView::mousePressEvent(event);
}

void MessageListView::setPressed(const QString &rowKey)
{
    if (rowKey == m_pressedKey)
        return;
    // The pressed bubble dims to 80 % in 60 ms and comes back in 160 ms.
    if (const QString released = std::exchange(m_pressedKey, rowKey); !released.isEmpty())
        m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
    if (!m_pressedKey.isEmpty())
        m_transitions.animate(m_pressedKey, RowTransitions::Channel::press, 1, 0.8, std::chrono::milliseconds(60));
}

bool MessageListView::takesTap(const QPoint &pos) const
{
    const int row = rowAt(pos);
    if (row < 0 || !m_model.row(row).message)
        return false;
    if (tapAt(pos).kind != text::TextTap::Kind::none || chipAt(pos))
        return true;
    if (sayHiRect(row).contains(pos) || mediaRect(row).contains(pos) || quoteRect(row).contains(pos)
        || linkCardRect(row).contains(pos) || (m_stickers && stickerRect(row).contains(pos))
        || forwardRect(row).contains(pos) || storyQuoteRect(row).contains(pos))
        return true;
    if ((m_stickers || m_notes)
        && (sideRect(row, SideBlock::forward).contains(pos) || sideRect(row, SideBlock::reply).contains(pos)))
        return true;
    if (m_notes) {
        const QRectF face = noteRect(row);
        if (!face.isEmpty() && quickVideoShape().contains(QPointF(pos) - face.topLeft(), face.width()))
            return true;
    }
    const BotKeyboardLayout *keyboard = keyboardOf(row);
    return keyboard && keyboard->tileAt(QPointF(pos - visualRect(row).topLeft()));
}

void MessageListView::mouseReleaseEvent(QMouseEvent *event)
{
    const text::TextTap pressed = std::exchange(m_pressedTap, {});
    const int pressedRow = std::exchange(m_pressedTapRow, -1);
    if (!madeFromTouch(*event))
        setPressed({});
    ui::ListView::mouseReleaseEvent(event);
    m_chipHold.stop();
    if (const std::optional<QPoint> chipPress = std::exchange(m_chipPressAt, std::nullopt);
        chipPress && event->button() == Qt::LeftButton) {
        const auto down = chipAt(*chipPress), up = chipAt(event->position().toPoint());
        if (down && up && down->first == up->first && down->second == up->second)
            emit chipTapped(up->first, up->second);
        return;
    }
    if (std::exchange(m_sayHiPressed, false) && event->button() == Qt::LeftButton && rowAt(event->position().toPoint()) == pressedRow
        && sayHiRect(pressedRow).contains(event->position().toPoint())) {
        emit sayHi();
        return;
    }
    if (event->button() == Qt::LeftButton && pressedRow >= 0 && rowAt(event->position().toPoint()) == pressedRow
        && tapKeyboard(pressedRow, event->position().toPoint()))
        return;
    if (event->button() != Qt::LeftButton || pressed.kind == text::TextTap::Kind::none)
        return;
    // The tap acts when it is let go over what it went down on.
    const QPoint pos = event->position().toPoint();
    if (rowAt(pos) == pressedRow && tapAt(pos) == pressed)
        act(pressedRow, pressed);
}

void MessageListView::setBotKeyboard(QColor fill, std::function<QCoro::Task<>(MessagePtr, InlineButton)> press)
{
    if (!m_presses) {
        m_presses = new BotKeyboardPresses(this);
        m_delegate->presses = m_presses;
        connect(m_presses, &BotKeyboardPresses::repaint, this, [this](const QString &key) {
            m_delegate->repaintKey(QStringLiteral("m:") + key);
        });
    }
    m_presses->setPress(std::move(press));
    if (fill != m_delegate->keyboardFill) {
        m_delegate->keyboardFill = fill;
        viewport()->update();
    }
}

const BotKeyboardLayout *MessageListView::keyboardOf(int row) const
{
    if (row < 0 || row >= m_model.rowCount())
        return nullptr;
    const auto kept = m_delegate->layouts.value(m_model.row(row).key);
    return kept ? kept->keyboard.get() : nullptr;
}

bool MessageListView::tapKeyboard(int row, QPoint viewportPos)
{
    const BotKeyboardLayout *keyboard = keyboardOf(row);
    if (!keyboard || !m_presses)
        return false;
    const QRect rect = visualRect(row);
    const BotTile *tile = keyboard->tileAt(QPointF(viewportPos - rect.topLeft()));
    if (!tile)
        return false;
    m_presses->tap(m_model.row(row).message, *tile);
    return true;
}

void MessageListView::mouseMoveEvent(QMouseEvent *event)
{
    ui::ListView::mouseMoveEvent(event);
    if (tapAt(event->position().toPoint()).kind == text::TextTap::Kind::none)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
}

void MessageListView::act(int row, const text::TextTap &tap)
{
    const MessageRow &shown = m_model.row(row);
    using Kind = text::TextTap::Kind;
    switch (tap.kind) {
    case Kind::none:
        return;
    case Kind::link:
        emit linkTapped(tap.text);
        return;
    case Kind::refused:
        text::showUnopenableLink(this, tap.text);
        return;
    case Kind::command:
        emit commandTapped(shown.message->senderId, tap.text);
        return;
    case Kind::copy:
        QGuiApplication::clipboard()->setText(tap.text);
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
            host->show({.text = QStringLiteral("Copied"), .duration = std::chrono::seconds(1)});
        return;
    case Kind::reveal:
        m_delegate->textStates[shown.key].revealed = true;
        break;
    case Kind::toggleQuote: {
        auto &expanded = m_delegate->textStates[shown.key].expanded;
        if (expanded.contains(tap.quote))
            expanded.remove(tap.quote);
        else
            expanded.insert(tap.quote);
        break;
    }
    }
    relayOutRow(shown.key);
}

void MessageListView::relayOutRow(const QString &key)
{
    // The row is laid out afresh now, and a new height grows or shrinks to over 220 ms.
    const auto kept = m_delegate->layouts.take(key);
    const int row = m_model.rowOfKey(key);
    if (row < 0)
        return;
    const auto laid = m_delegate->layoutOf(m_model.index(row), viewport()->width());
    if (kept && kept->height != laid->height)
        m_transitions.animate(key, RowTransitions::Channel::size, kept->height, laid->height,
                              std::chrono::milliseconds(220));
    m_model.touch(row);
}

quint64 MessageListView::layoutCount() const
{
    return m_delegate->laidOut;
}

void MessageListView::setSelectedKeys(QSet<QString> keys)
{
    if (keys == m_selected)
        return;
    // Rows on screen whose state changed swap their circles (only while the column is there).
    if (!m_selected.isEmpty() && !keys.isEmpty()) {
        const QSet<QString> changed = (keys - m_selected) + (m_selected - keys);
        for (int row = std::max(0, rowAt(QPoint(0, 0))); row < m_model.rowCount() && !visualRect(row).isEmpty(); ++row)
            if (const MessagePtr &m = m_model.row(row).message; m && changed.contains(messageKey(*m)))
                m_transitions.animate(m_model.row(row).key, RowTransitions::Channel::check, 0, 1,
                                      std::chrono::milliseconds(140), QEasingCurve::Linear);
    }
    const bool was = !m_selected.isEmpty();
    m_selected = std::move(keys);
    if (was != !m_selected.isEmpty()) {
        // The selection column opens or closes over 180 ms.
        m_column.stop();
        m_column.setStartValue(m_delegate->column);
        m_column.setEndValue(m_selected.isEmpty() ? 0.0 : 30.0);
        m_column.start();
    }
    viewport()->update();
}

} // namespace quillmar::chat
