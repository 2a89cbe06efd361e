/*
 * Paints and drives a filterable list with tick marks on a single widget, working out rows from a
 * fixed height. The query is turned into a list of indices into the chats, and painting, clicks
 * and keys go through it to get from row to chat. Ticks are kept by chat id apart from the filter,
 * so a ticked chat hidden by a query stays ticked. Clicks and keys both change ticks through
 * setTicked, which repaints and emits the signal.
 */
#include "widgets/ChatPickList.h"

#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/SearchMatch.h"
#include "widgets/Avatar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quillmar::widgets {

ChatPickList::ChatPickList(QList<PickChat> chats, QWidget *parent) : QWidget(parent), m_chats(std::move(chats))
{
    setObjectName(QStringLiteral("chat-pick-list"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Chats"));
    refilter();
}

void ChatPickList::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

void ChatPickList::refilter()
{
    m_shown.clear();
    const QStringList words = searchWords(m_query);
    if (words.isEmpty()) {
        for (int i = 0; i < m_chats.size(); ++i)
            m_shown.append(i);
    } else {
        QList<std::pair<int, int>> ranked; // rank, index
        for (int i = 0; i < m_chats.size(); ++i)
            if (const std::optional<int> rank = searchRank(m_chats[i].name, m_chats[i].handle, words))
                ranked.append({*rank, i});
        // Lower ranks come first, and the stable sort keeps the given order among equals: ranks 1,
        // 0, 1 for chats 0, 1, 2 show as 1, 0, 2.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[rank, index] : ranked)
            m_shown.append(index);
    }
    // Keeps the row number, not the chat: row 7 becomes 2 when three chats remain. The initial -1
    // becomes 0 as soon as there is a row, and an empty result brings -1 back.
    m_current = m_shown.isEmpty() ? -1 : std::clamp(m_current, 0, int(m_shown.size()) - 1);
    updateGeometry();
    // The height follows the number of rows shown, so the minimum is renewed with each filtering
    // to keep a layout from squeezing rows away.
    setMinimumHeight(heightForWidth(width()));
    update();
}

QList<qint64> ChatPickList::shown() const
{
    QList<qint64> out;
    for (int index : m_shown)
        out.append(m_chats[index].id);
    return out;
}

QList<qint64> ChatPickList::all() const
{
    QList<qint64> out;
    for (const PickChat &chat : m_chats)
        out.append(chat.id);
    return out;
}

// Walks the chats because the set has no order of its own; a ticked id that is not among them is
// left out.
QList<qint64> ChatPickList::ticked() const
{
    QList<qint64> out;
    for (const PickChat &chat : m_chats)
        if (m_ticked.contains(chat.id))
            out.append(chat.id);
    return out;
}

void ChatPickList::setTicked(qint64 id, bool ticked)
{
    // No change means no signal, so a listener may set the same state again without a loop.
    if (ticked == m_ticked.contains(id))
        return;
    if (ticked)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    update();
    emit tickedChanged();
}

QRect ChatPickList::rowRect(int row) const
{
    return {0, row * kRowHeight, width(), kRowHeight};
}

int ChatPickList::heightForWidth(int) const
{
    // Leaves 8 pixels under the last row: three rows give 188.
    return int(m_shown.size()) * kRowHeight + 8;
}

QSize ChatPickList::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void ChatPickList::paintEvent(QPaintEvent *event)
{
    const theme::Theme &look = theme::themeOf(this);
    const theme::ColorScheme &scheme = look.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::ChatListColors &palette = theme::ChatListColors::forDark(look.isDark());
    // Paints only rows touching the exposed area: 130 to 250 gives rows 2 to 4. With nothing
    // shown, last is -1 and the loop does not run.
    const int first = std::max(0, event->rect().top() / kRowHeight);
    const int last = std::min(int(m_shown.size()) - 1, event->rect().bottom() / kRowHeight);
    for (int row = first; row <= last; ++row) {
        const PickChat &chat = m_chats[m_shown[row]];
        const QRect r = rowRect(row);
        if (row == m_current && hasFocus()) {
            QColor focus = scheme.onSurface;
            focus.setAlphaF(0.08);
            painter.fillRect(r, focus);
        }
        Avatar::paintListed(painter, QRectF(16, r.top() + 8, 44, 44), palette, chat.id, chat.name, chat.notes);
        // The name starts at 76, after 16, the avatar's 44 and 16 more; the 56 kept free at the
        // right hold the 24 tick and its margins.
        ui::drawText(painter, QRectF(76, r.top(), r.width() - 76 - 56, r.height()),
                     look.textTheme.bodyLarge.withColor(scheme.onSurface), chat.name);
        const bool on = m_ticked.contains(chat.id);
        const QRectF tick(r.right() - 16 - 24, r.top() + 18, 24, 24);
        ui::drawIcon(painter, tick, on ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                     on ? scheme.primary : scheme.onSurfaceVariant, 24);
    }
}

void ChatPickList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = int(event->position().y()) / kRowHeight;
    // The strip under the last row yields a row past the end: with three rows, y = 185 gives 3 and
    // is ignored.
    if (row < 0 || row >= m_shown.size())
        return;
    // The keyboard's row follows the click, so the arrows go on from there.
    m_current = row;
    const qint64 id = m_chats[m_shown[row]].id;
    setTicked(id, !m_ticked.contains(id));
}

void ChatPickList::keyPressEvent(QKeyEvent *event)
{
    if (m_shown.isEmpty())
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Down:
        m_current = std::min(int(m_shown.size()) - 1, m_current + 1);
        update();
        return;
    case Qt::Key_Up:
        m_current = std::max(0, m_current - 1);
        update();
        return;
    // Return and Enter stop here as well, so a dialog around the list does not take them for its
    // default button.
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_current >= 0) {
            const qint64 id = m_chats[m_shown[m_current]].id;
            setTicked(id, !m_ticked.contains(id));
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace quillmar::widgets
