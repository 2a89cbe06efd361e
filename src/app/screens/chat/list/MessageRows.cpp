#include "screens/chat/list/MessageRows.h"

#include "screens/chat/list/MessageRules.h"
#include "screens/chat/list/ServiceLines.h"
#include "screens/chat/parts/MediaFrame.h"

#include <QLocale>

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

} // namespace quillmar::chat
