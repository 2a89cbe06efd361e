/*
 * Shows a list of chats and keeps its rows in step with the store. rebuild() reads the store and
 * works out which state shows, while follow() applies a change of one chat, where it can, as a
 * single row insertion, removal, move or repaint. Both rely on m_main, the model's order and its
 * placed map describing the same chats, with m_main and order in the same sequence. Painting goes
 * from the delegate to the paint methods, which draw from looks computed afresh out of the store's
 * data. Mouse input arrives through the viewport's event filter and the list's signals.
 */
#include "screens/home/ChatListView.h"

#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "models/ChatSelection.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/SuggestedStrip.h"
#include "screens/home/TileCaches.h"
#include "state/ChatStore.h"
#include "state/HomeTabs.h"
#include "theme/Theme.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "screens/stories/StoryRing.h"
#include "widgets/Avatar.h"
#include "widgets/Badges.h"
#include "util/Detached.h"
#include "util/ListTime.h"
#include "widgets/Avatar.h"
#include "widgets/TickIcon.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <unordered_map>
#include <unordered_set>

namespace quillmar::home {

// ---- rows -------------------------------------------------------------------------------------

namespace {

enum class RowKind { padTop, archived, chat, unavailable, suggested, emptyText, padBottom };

// Equality of kind and id is what apply() matches old and new rows by. The id stays 0 for rows
// that stand for no chat, such as the paddings.
struct RowKey {
    RowKind kind;
    qint64 id = 0;
    bool operator==(const RowKey &) const = default;
};

constexpr int kTileHeight = 72;
// The band of a tile's second line: the preview (18 high at 34) and the badge (22 high at 32),
// clear of the first line (20 high at 10).
constexpr int kPreviewTop = 32;
// The band covers 32 to 56 of a tile, and the first line's repaint test reaches down to 31, so a
// repaint of the band alone leaves the name and time undrawn.
constexpr int kPreviewBand = 24;
// The model role of a change to the preview line alone (a typing mark).
constexpr int kPreviewRole = Qt::UserRole + 1;
constexpr int kAvatarRadius = 26;
constexpr double kLeft = 14;
constexpr double kTextLeft = kLeft + 2 * kAvatarRadius + 13;
constexpr qint64 kBadgeSwitchMs = 180;

// The pair of carriage return and line feed goes first: replaced one character at a time, it would
// leave two spaces where the text had one line break.
QString flat(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString countText(qint64 count)
{
    return count > 999 ? QStringLiteral("999+") : QString::number(count);
}

using theme::ChatListType;

// Whether the last message is previewed with its picture.
bool pictured(const ChatMessage &m)
{
    if (m.extra && m.extra->contains(QLatin1String("sticker")))
        return false;
    if (m.isQuickVideo() || (m.media && (m.media->animated || m.media->note)))
        return false;
    const QString kind = m.media ? m.media->kind : m.local ? m.local->kind : m.kind;
    if (kind != QLatin1String("photo") && kind != QLatin1String("video"))
        return false;
    // Media needs a preview or a thumb to draw from. A local photo can be shown from its own file,
    // while a video that is only local falls to the text preview.
    return (m.media && (m.media->hasPreview || m.media->thumb)) || (kind == QLatin1String("photo") && m.local);
}

} // namespace

// Where a chat row stands: with unread first, pinned chats, then chats with unread messages,
// then the rest; within each, the store's order.
struct ListKey {
    // Declared before order so that the defaulted comparison sorts by group first; it stays 0
    // unless unread first is on.
    int group = 0;
    ChatOrderKey order;
    friend auto operator<=>(const ListKey &, const ListKey &) = default;
};

// Holds the rows the list view shows and, beside them, the sorted places of the chat rows. Its
// methods change keys alone and tell the view; order and placed are kept by ChatListView, which
// has to update them along with each chat row it inserts, removes or moves.
class ChatListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(keys.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(keys.size()) || role != Qt::DisplayRole)
            return {};
        // What the row is, which stays with it when rows move: its kind and id.
        const RowKey &key = keys[std::size_t(index.row())];
        return QStringLiteral("%1-%2").arg(int(key.kind)).arg(key.id);
    }

    // Takes the new rows, telling the view as little as the change allows: a row that moved is
    // one move, rows that came or went at one place are one insertion or removal.
    void apply(std::vector<RowKey> next)
    {
        if (next == keys)
            return;
        // The equal rows at both ends are set aside and only the middle is looked at. From A B to
        // A C B, head is 1 and tail is 1, which leaves no old row and one new row: an insertion at
        // 1.
        const std::size_t oldSize = keys.size(), newSize = next.size();
        std::size_t head = 0;
        while (head < oldSize && head < newSize && keys[head] == next[head])
            ++head;
        std::size_t tail = 0;
        // Counting stops at what head left over, so a row is not taken as part of both ends and
        // the middle sizes cannot go below zero.
        while (tail < oldSize - head && tail < newSize - head && keys[oldSize - 1 - tail] == next[newSize - 1 - tail])
            ++tail;
        const std::size_t oldMid = oldSize - head - tail, newMid = newSize - head - tail;
        const int at = int(head);
        auto sameRun = [&](std::size_t oldFrom, std::size_t newFrom, std::size_t count) {
            return std::equal(keys.begin() + std::ptrdiff_t(head + oldFrom),
                              keys.begin() + std::ptrdiff_t(head + oldFrom + count),
                              next.begin() + std::ptrdiff_t(head + newFrom));
        };
        // Both middles cannot be empty here, since equal lists returned at the top, so an
        // insertion or a removal spans at least one row.
        if (oldMid == 0) {
            beginInsertRows({}, at, at + int(newMid) - 1);
            keys = std::move(next);
            endInsertRows();
        } else if (newMid == 0) {
            beginRemoveRows({}, at, at + int(oldMid) - 1);
            keys = std::move(next);
            endRemoveRows();
        } else if (oldMid == newMid && oldMid >= 2 && next[head] == keys[head + oldMid - 1] && sameRun(0, 1, oldMid - 1)) {
            // From A B C to C A B, the old rows 0 and 1 equal the new rows 1 and 2, so row 2 moves
            // to 0. Two neighbours that swap also match here, before the downward test is tried.
            moveRow(int(head + oldMid - 1), at); // one row moved up
        } else if (oldMid == newMid && oldMid >= 2 && keys[head] == next[head + newMid - 1] && sameRun(1, 0, oldMid - 1)) {
            moveRow(at, int(head + newMid - 1)); // one row moved down
        } else if (oldMid == 1 && newMid == 1) {
            // A row replaced by another in the same place goes as a removal and an insertion,
            // because the new key is a different row and not a change of the old one.
            beginRemoveRows({}, at, at);
            keys.erase(keys.begin() + at);
            endRemoveRows();
            beginInsertRows({}, at, at);
            keys = std::move(next);
            endInsertRows();
        } else {
            beginResetModel();
            keys = std::move(next);
            endResetModel();
        }
    }

    void insertRow(int row, RowKey key)
    {
        beginInsertRows({}, row, row);
        keys.insert(keys.begin() + row, key);
        endInsertRows();
    }
    void removeRow(int row)
    {
        beginRemoveRows({}, row, row);
        keys.erase(keys.begin() + row);
        endRemoveRows();
    }
    // The row `from` ends up as row `to` (both numbered as the rows stand before the move).
    void moveRow(int from, int to)
    {
        if (from == to)
            return;
        // Qt takes the target as the row to insert before, numbered before the move. Going down
        // from 1 to 3 therefore passes 4, while going up from 3 to 1 passes 1.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        const RowKey key = keys[std::size_t(from)];
        keys.erase(keys.begin() + from);
        keys.insert(keys.begin() + to, key);
        endMoveRows();
    }
    // `roles` narrow what changed: kPreviewRole is the preview line alone.
    void changedRow(int row, const QList<int> &roles = {})
    {
        // Out of range rows are dropped, so callers may pass a row such as 1 without checking the
        // count.
        if (row >= 0 && row < int(keys.size()))
            Q_EMIT dataChanged(index(row), index(row), roles);
    }

    std::vector<RowKey> keys;
    // The chat rows' places, in row order, and the place each chat was put at.
    std::vector<ListKey> order;
    // A chat's old key is needed to find its row in order by binary search after the chat itself
    // has changed, when the key can no longer be computed from it.
    QHash<qint64, ListKey> placed;
};

// Gives the list view its row heights and passes painting on to the view by the row's kind. It
// reads the model's keys by row number without a check, so it must be asked just about rows that
// exist.
class ChatTileDelegate : public ui::ListRowDelegate {
public:
    explicit ChatTileDelegate(const ChatListView &view) : m_view(view) {}

    QRect changedPart(const QRect &rect, const QModelIndex &index, const QList<int> &roles) const override
    {
        // The narrow band applies when kPreviewRole is the sole role and the row is a chat; any
        // other change, an empty role list included, repaints the whole row.
        if (roles != QList<int>{kPreviewRole} || m_view.m_model->keys[std::size_t(index.row())].kind != RowKind::chat)
            return rect;
        // The band of the second line (the preview and the badge beside it).
        return QRect(rect.left() + int(kTextLeft) - 2, rect.top() + kPreviewTop, rect.width() - int(kTextLeft) + 2,
                     kPreviewBand);
    }

    int rowHeight(const QModelIndex &index, int) const override
    {
        switch (m_view.m_model->keys[std::size_t(index.row())].kind) {
        case RowKind::padTop: return 4;
        // Room under the last row, so it scrolls clear of the compact home's floating button (56
        // high, 16 above the bottom bar).
        case RowKind::padBottom: return 84;
        case RowKind::suggested: return kSuggestedHeight;
        case RowKind::emptyText: return 56 + 20 + 28;
        default: return kTileHeight;
        }
    }

    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index,
                  const ui::ListRowState &state) const override
    {
        const RowKey key = m_view.m_model->keys[std::size_t(index.row())];
        switch (key.kind) {
        case RowKind::chat: m_view.paintTile(painter, rect, key.id, state.hovered, state.pressed, state.exposed); break;
        case RowKind::archived: m_view.paintArchived(painter, rect); break;
        case RowKind::unavailable: m_view.paintUnavailable(painter, rect, key.id); break;
        case RowKind::suggested: m_view.paintSuggested(painter, rect); break;
        case RowKind::emptyText: {
            ui::drawText(painter, QRectF(rect).adjusted(32, 56, -32, -28), ChatListType::preview(),
                         m_view.m_options.emptyText, Qt::AlignCenter, 3, ui::schemeOf(&m_view).outline);
            break;
        }
        default: break;
        }
    }

private:
    const ChatListView &m_view;
};

// The strip that says only unread chats are shown; a click anywhere shows all again.
class UnreadOnlyBar : public QWidget {
public:
    UnreadOnlyBar(QWidget *parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
    std::function<void()> onTap;
    QSize sizeHint() const override { return {200, 10 + 20 + 10}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &p = ChatsPalette::of(this);
        QPainter painter(this);
        painter.fillRect(rect(), ui::withOpacity(p.accent, p.dark ? 0.14 : 0.07));
        const QRectF inner = QRectF(rect()).adjusted(20, 10, -12, -10);
        ui::drawIcon(painter, QRectF(inner.left(), inner.top(), 19, inner.height()), QStringLiteral("mark_chat_unread"),
                     p.accent, 19);
        const theme::TextStyle all = ChatListType::barLabel(700);
        const double allWidth = ui::textSize(all, QStringLiteral("Show all")).width();
        ui::drawText(painter, QRectF(inner.right() - allWidth, inner.top(), allWidth, inner.height()), all,
                     QStringLiteral("Show all"), Qt::AlignRight | Qt::AlignVCenter, 1, p.accent);
        ui::drawText(painter, QRectF(inner.left() + 29, inner.top(), inner.width() - 29 - allWidth, inner.height()),
                     ChatListType::barLabel(600), QStringLiteral("Showing unread chats only"), Qt::AlignLeft | Qt::AlignVCenter, 1,
                     p.title);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

// An icon of 56 above a text, centred.
class EmptyState : public QWidget {
public:
    using QWidget::QWidget;
    QString icon;
    QString text;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor outline = ui::schemeOf(this).outline;
        const theme::TextStyle body = ChatListType::preview();
        const double textHeight = ui::textSize(body, text, width() - 64, 3).height();
        // Icon of 56, space of 12 and the text are centred as one block, which is why the text
        // starts 68 below the top. In a widget 300 high with text 20 high, top is (300 - 88) / 2 =
        // 106.
        const double top = (height() - (56 + 12 + textHeight)) / 2;
        ui::drawIcon(painter, QRectF(0, top, width(), 56), icon, outline, 56);
        ui::drawText(painter, QRectF(32, top + 68, width() - 64, textHeight), body, text, Qt::AlignHCenter | Qt::AlignTop,
                     3, outline);
    }
};

// ---- membership ---------------------------------------------------------------------------------

bool ChatListView::onTab(const Chat &chat, const std::optional<QString> &type)
{
    if (!type)
        return true;
    if (*type == QLatin1String("bot"))
        return chat.isBotChat();
    if (*type == QLatin1String("user"))
        return chat.type == QLatin1String("private") && !chat.isBotChat() && !chat.notes;
    return chat.type == *type;
}

// Gives a tab's chats in the store's order, without a view and without its unread settings. Keys
// are those of tabKey() for lists that are not archived: a folder key looks the folder up by id,
// all means no type, and the rest is taken as a type.
QList<ChatPtr> chatsOnTab(const ChatStore &store, const QString &tabKey, const QList<ChatFolder> &folders)
{
    QList<ChatPtr> result;
    if (tabKey.startsWith(QLatin1String("folder-"))) {
        const auto folder = std::find_if(folders.begin(), folders.end(), [&](const ChatFolder &f) {
            return QStringLiteral("folder-") + QString::number(f.id) == tabKey;
        });
        if (folder == folders.end())
            return result;
        // The set keeps the walk over the store cheap. Walking the store and not the folder's ids
        // gives the store's order and passes over ids it has no chat for.
        const QSet<qint64> ids(folder->chatIds.begin(), folder->chatIds.end());
        for (const ChatPtr &chat : store.chats())
            if (ids.contains(chat->id))
                result.append(chat);
        return result;
    }
    const std::optional<QString> type = tabKey == QLatin1String("all") ? std::nullopt : std::optional(tabKey);
    for (const ChatPtr &chat : store.chats())
        if (ChatListView::onTab(*chat, type))
            result.append(chat);
    return result;
}

// ---- the view -----------------------------------------------------------------------------------

ChatListView::ChatListView(ChatStore &store, HomeTabs *settings, ChatSelection *selection, Options options,
                           QWidget *parent)
    : QWidget(parent), m_store(store), m_settings(settings), m_selection(selection), m_options(std::move(options))
{
    // Both hooks get a default, a plain typing text and no draft, so the view works before an
    // owner replaces them; tileLook also copes with either being unset.
    typingTextOf = [this](qint64 chatId) -> std::optional<QString> {
        if (!m_store.typingText(chatId))
            return std::nullopt;
        return QStringLiteral("typing\u2026");
    };
    draftOf = [](qint64) { return QString(); };

    m_tiles = std::make_unique<TileCaches>([this](const QString &address) { Q_EMIT photoReleased(address); });
    m_model = new ChatListModel(this);
    m_bar = new UnreadOnlyBar(this);
    m_bar->setObjectName(QStringLiteral("unread-only-") + tabKey());
    m_bar->onTap = [this] {
        if (m_settings)
            m_settings->setUnreadOnly(tabKey(), false);
    };
    m_list = new ui::ListView(this);
    m_list->setModel(m_model);
    m_list->setDelegate(std::make_unique<ChatTileDelegate>(*this));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->installEventFilter(this);
    // A screen reader hears what a row shows: the chat's name, then its preview line.
    m_list->setRowSpeech([this](int row) -> ui::ListView::RowSpeech {
        if (row < 0 || row >= int(m_model->keys.size()))
            return {};
        const RowKey key = m_model->keys[std::size_t(row)];
        switch (key.kind) {
        case RowKind::chat: {
            const ChatTileLook look = tileLook(key.id);
            return {look.name, look.sender + look.text};
        }
        case RowKind::archived: return {QStringLiteral("Archived"), archivedLook().subtitle};
        case RowKind::unavailable:
            for (const UnavailableChat &chat : std::as_const(m_unavailable))
                if (chat.id == key.id)
                    return {chat.title, {}};
            return {};
        case RowKind::suggested: return {QStringLiteral("Channels to follow"), {}};
        case RowKind::emptyText: return {m_options.emptyText, {}};
        default: return {};
        }
    });
    m_empty = new EmptyState(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar must stay item 0 and the stack item 1: rebuild() and emptyShown() fetch the stack
    // from the layout by that index.
    column->addWidget(m_bar);
    auto *stack = new QStackedLayout;
    stack->addWidget(m_list);
    stack->addWidget(m_empty);
    column->addLayout(stack, 1);

    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(500);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // Half a second has passed since the press, and the rows may have become fewer meanwhile,
        // so the row is checked again before its key is read.
        if (m_pressRow < 0 || !m_selection || m_pressRow >= int(m_model->keys.size()))
            return;
        const RowKey key = m_model->keys[std::size_t(m_pressRow)];
        if (key.kind != RowKind::chat)
            return;
        // Tells the click that follows the release to do nothing; without it that click would
        // reach activate() and toggle the chat back.
        m_longPressed = true;
        m_selection->toggle(key.id);
    });

    m_clock.start();
    m_badgeTick = new QTimer(this);
    m_badgeTick->setInterval(16);
    connect(m_badgeTick, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.elapsed();
        // Finished entries go before the repaint, so the last repaint finds no entry and
        // badgeScale() gives the full size.
        m_badgeSwitch.removeIf([now](const auto &entry) { return now - entry.value() >= kBadgeSwitchMs; });
        if (m_badgeSwitch.isEmpty())
            m_badgeTick->stop();
        m_list->viewport()->update();
    });

    connect(m_list, &ui::ListView::rowClicked, this, [this](int row) {
        // Swallows the click that ends a long press and clears the flag in the same step.
        // Otherwise a click on a story ring opens the stories, and the rest goes to activate().
        if (!std::exchange(m_longPressed, false) && !openedRing(row))
            activate(row);
    });
    connect(m_list, &ui::ListView::rowActivated, this, &ChatListView::activate);
    // The store's change signals, one chat at a time. A change the store names with none of
    // them (a draft, say) repaints what is on screen.
    const auto told = [this] { m_toldInStep = true; };
    // Handlers call told() to mark the change as dealt with: the changed signal that follows finds
    // the flag, clears it and skips the full repaint. That works as long as changed comes after
    // the named signal.
    connect(&m_store, &ChatStore::chatsReset, this, [this, told] {
        told();
        rebuild();
    });
    connect(&m_store, &ChatStore::chatsInserted, this, [this, told](const QList<qint64> &ids) {
        told();
        for (qint64 id : ids) {
            // wanted() reads m_listed, so the id goes in before follow() asks; the other way round
            // the new chat would be turned away.
            m_listed.insert(id);
            follow(id, true);
        }
    });
    connect(&m_store, &ChatStore::chatsRemoved, this, [this, told](const QList<qint64> &ids) {
        told();
        for (qint64 id : ids) {
            // Taken out first for the same reason: with the id gone, a list that is not archived
            // drops the row even if the store can still return the chat.
            m_listed.remove(id);
            follow(id, false);
        }
    });
    connect(&m_store, &ChatStore::chatsMoved, this, [this, told](const QList<qint64> &ids) {
        told();
        for (qint64 id : ids)
            follow(id, false);
    });
    connect(&m_store, &ChatStore::chatChanged, this, [this, told](qint64 id) {
        told();
        follow(id, true);
    });
    connect(&m_store, &ChatStore::storiesChanged, this, &ChatListView::followRings);
    connect(&RingClock::instance(), &RingClock::ticked, this, [this] {
        if (!m_ringsTurn)
            return;
        // Only the turning rings' boxes repaint.
        for (int row : m_list->visibleRows()) {
            if (row < 0 || row >= int(m_model->keys.size()) || m_model->keys[std::size_t(row)].kind != RowKind::chat)
                continue;
            const ChatPtr chat = m_store.chat(m_model->keys[std::size_t(row)].id);
            if (chat && ringStateOf(m_store, *chat) == RingState::fresh) {
                const QRect r = m_list->visualRect(row);
                m_list->viewport()->update(QRect(r.left() + kLeft - 1, r.center().y() - kAvatarRadius - 1,
                                                 2 * kAvatarRadius + 3, 2 * kAvatarRadius + 3));
            }
        }
    });
    connect(&m_store, &ChatStore::archivedChanged, this, [this, told] {
        told();
        archivedChanged();
    });
    connect(&m_store, &ChatStore::typingChanged, this, [this, told](qint64 id) {
        told();
        repaintPreview(id);
    });
    connect(&m_store, &ChatStore::usersChanged, this, [this, told] {
        told();
        m_list->viewport()->update(); // names and presence of what is on screen
    });
    connect(&m_store, &ChatStore::foldersChanged, this, [this, told] {
        told();
        if (m_options.folderId)
            rebuild();
    });
    connect(&m_store, &ChatStore::unavailableChanged, this, [this, told] {
        told();
        checkExtras();
    });
    connect(&m_store, &ChatStore::suggestedChanged, this, [this, told] {
        told();
        checkExtras();
    });
    // Loaded messages are not shown here (a new last message comes as a change of its chat).
    connect(&m_store, &ChatStore::messagesReset, this, told);
    connect(&m_store, &ChatStore::messagesInserted, this, told);
    connect(&m_store, &ChatStore::messagesRemoved, this, told);
    connect(&m_store, &ChatStore::messagesChanged, this, told);
    connect(&m_store, &ChatStore::changed, this, [this] {
        if (!std::exchange(m_toldInStep, false))
            m_list->viewport()->update();
    });
    if (m_settings)
        connect(m_settings, &HomeTabs::tabFlagsChanged, this, &ChatListView::rebuild);
    if (m_selection)
        connect(m_selection, &ChatSelection::changed, this, [this] { m_list->viewport()->update(); });
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, [this] {
        m_list->viewport()->update();
        m_bar->update();
        m_empty->update();
    });
    rebuild();
}

// Gives up the hold on the shared ring clock, which outlives this view. The list and the model are
// child objects destroyed after this class's own members, so the model is taken off the list
// first; otherwise the list could still ask the delegate for rows through a view already half
// gone.
ChatListView::~ChatListView()
{
    RingClock::instance().release(this);
    m_list->setModel(nullptr);
}

// Names the tab for the settings and the bar: folder 7 gives folder-7, a type gives itself,
// neither gives all, and an archived list puts archived- in front. A folder wins over a type if
// both are set.
QString ChatListView::tabKey() const
{
    QString key = m_options.folderId ? QStringLiteral("folder-") + QString::number(*m_options.folderId)
                                     : m_options.type.value_or(QStringLiteral("all"));
    return m_options.archived ? QStringLiteral("archived-") + key : key;
}

std::optional<ChatFolder> ChatListView::folder() const
{
    if (!m_options.folderId)
        return std::nullopt;
    for (const ChatFolder &each : m_store.folders())
        if (each.id == *m_options.folderId)
            return each;
    return std::nullopt;
}

// Uses the ids kept by the last rebuild() and not the store's folder, so a change to the folder
// counts after a rebuild.
bool ChatListView::here(const Chat &chat) const
{
    if (m_options.folderId)
        return m_folderChats.contains(chat.id);
    return onTab(chat, m_options.type);
}

// The membership test for a single chat; it must agree with the filtering in rebuild(), or a chat
// would come or go depending on which of the two ran last.
bool ChatListView::wanted(const Chat &chat) const
{
    if (m_options.archived) {
        if (!chat.archived || chat.notes)
            return false;
    } else if (!m_listed.contains(chat.id)) {
        return false;
    }
    if (!(!m_options.type && !m_options.folderId) && !here(chat))
        return false;
    return !m_unreadOnly || chat.unreadCount > 0 || chat.markedUnread;
}

// The row of the first chat: 1 after the top padding, 2 when the archived row stands between. It
// holds only while listShown() is true, and m_archivedRow must already match the rows.
int ChatListView::chatRowBase() const
{
    return 1 + (m_archivedRow.isEmpty() ? 0 : 1);
}

// Reads the list afresh: membership and flags first, then the sorted places, then the extra rows,
// and last the state that shows. It is the fallback for what follow() cannot do as one row's
// change. A call that finds the same rows costs the view a repaint, since apply() does nothing for
// equal rows.
void ChatListView::rebuild()
{
    const bool allChats = !m_options.type && !m_options.folderId;
    const QString key = tabKey();
    // Comes before the filtering below, because here() looks in this set. A folder that is gone
    // leaves it empty, and with it the list.
    m_folderChats.clear();
    if (const std::optional<ChatFolder> current = folder())
        m_folderChats = QSet<qint64>(current->chatIds.begin(), current->chatIds.end());
    auto inList = [&](const Chat &chat) { return allChats || here(chat); };

    m_listed.clear();
    if (!m_options.archived)
        for (const ChatPtr &chat : m_store.chats())
            m_listed.insert(chat->id);

    m_main.clear();
    if (m_options.archived) {
        for (const ChatPtr &chat : m_store.archivedChats())
            if (inList(*chat))
                m_main.append(chat);
    } else if (allChats) {
        m_main = m_store.chats();
    } else {
        for (const ChatPtr &chat : m_store.chats())
            if (inList(*chat))
                m_main.append(chat);
    }

    m_unreadOnly = !m_options.archived && m_settings && m_settings->unreadOnly(key);
    if (m_unreadOnly)
        m_main.removeIf([](const ChatPtr &chat) { return chat->unreadCount <= 0 && !chat->markedUnread; });
    m_unreadFirst = !m_options.archived && m_settings && m_settings->unreadFirst(key);
    // The rows' places; the store's order already is the list's, but for unread first.
    std::vector<std::pair<ListKey, ChatPtr>> placed;
    placed.reserve(std::size_t(m_main.size()));
    for (const ChatPtr &chat : std::as_const(m_main))
        placed.emplace_back(listKey(*chat), chat);
    const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
    // The check saves the sort when the places already rise; the sort is stable so that equal keys
    // keep the store's order.
    if (!std::is_sorted(placed.begin(), placed.end(), byKey))
        std::stable_sort(placed.begin(), placed.end(), byKey);
    // m_main is filled again in the sorted order, so its index i and order[i] speak of the same
    // chat; follow() counts on that.
    m_main.clear();
    m_model->order.clear();
    m_model->order.reserve(placed.size());
    m_model->placed.clear();
    m_model->placed.reserve(qsizetype(placed.size()));
    for (auto &[place, chat] : placed) {
        m_model->order.push_back(place);
        // The id is read here before the pointer is moved away in the next step.
        m_model->placed.insert(chat->id, place);
        m_main.append(std::move(chat));
    }

    m_archivedRow.clear();
    if (!m_options.archived)
        for (const ChatPtr &chat : m_store.archivedChats())
            if (inList(*chat))
                m_archivedRow.append(chat);

    m_unavailable.clear();
    if (!m_options.archived) {
        for (const UnavailableChat &chat : m_store.unavailable()) {
            // A folder takes its unavailable chats by id and the list of all chats takes them all.
            // Of the typed lists just groups and channels have any, so a user or bot list shows
            // none. checkExtras() repeats this test and has to change with it.
            if (m_options.folderId ? m_folderChats.contains(chat.id)
                                   : allChats || ((*m_options.type == QLatin1String("group") ||
                                                   *m_options.type == QLatin1String("channel")) &&
                                                  chat.type == *m_options.type))
                m_unavailable.append(chat);
        }
    }
    m_suggested = !m_options.archived && !m_options.folderId &&
                  (allChats || *m_options.type == QLatin1String("channel")) && !m_store.suggested().isEmpty();

    // Which of the states shows.
    std::vector<RowKey> rows;
    auto *stack = static_cast<QStackedLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(1)->layout());
    bool barShown = false;
    // The bar shows here even for a bare list, which hides it over a list with rows. The rows stay
    // empty, so the model is cleared behind the empty page.
    if (m_unreadOnly && m_main.isEmpty()) {
        barShown = true;
        m_empty->icon = QStringLiteral("mark_chat_read");
        m_empty->text = QStringLiteral("Nothing unread here.");
        stack->setCurrentWidget(m_empty);
    } else if (m_main.isEmpty() && m_unavailable.isEmpty() && m_archivedRow.isEmpty() && m_suggested) {
        // No padding in front: listShown() is then false, and the next chat that should show makes
        // follow() rebuild instead of placing it among these two rows.
        rows = {{RowKind::emptyText}, {RowKind::suggested}};
        stack->setCurrentWidget(m_list);
    } else if (m_main.isEmpty() && m_unavailable.isEmpty() && m_archivedRow.isEmpty()) {
        m_empty->icon = m_options.folderId   ? QStringLiteral("folder")
                        : m_options.archived ? QStringLiteral("archive")
                        : !m_options.type    ? QStringLiteral("chat_bubble")
                        : *m_options.type == QLatin1String("group")   ? QStringLiteral("group")
                        : *m_options.type == QLatin1String("user")    ? QStringLiteral("person")
                        : *m_options.type == QLatin1String("channel") ? QStringLiteral("campaign")
                        : *m_options.type == QLatin1String("bot")     ? QStringLiteral("smart_toy")
                                                                      : QStringLiteral("chat_bubble");
        m_empty->text = m_options.emptyText;
        stack->setCurrentWidget(m_empty);
    } else {
        rows.reserve(std::size_t(m_main.size() + m_unavailable.size()) + 4);
        rows.push_back({RowKind::padTop});
        if (!m_archivedRow.isEmpty())
            rows.push_back({RowKind::archived});
        for (const ChatPtr &chat : std::as_const(m_main))
            rows.push_back({RowKind::chat, chat->id});
        for (const UnavailableChat &chat : std::as_const(m_unavailable))
            rows.push_back({RowKind::unavailable, chat.id});
        if (m_suggested)
            rows.push_back({RowKind::suggested});
        rows.push_back({RowKind::padBottom});
        barShown = m_unreadOnly && !m_options.bare;
        stack->setCurrentWidget(m_list);
    }
    m_bar->setVisible(barShown);
    if (!m_options.archived && !m_options.bare) {
        // The viewport fills with its Base role (a list's), not Window: both take the list's colour,
        // or the platform's white would show under the rows in the dark theme.
        QPalette palette = m_list->viewport()->palette();
        palette.setColor(QPalette::Window, ChatsPalette::of(this).background);
        palette.setColor(QPalette::Base, ChatsPalette::of(this).background);
        m_list->viewport()->setPalette(palette);
        m_list->viewport()->setAutoFillBackground(true);
    }

    m_model->apply(std::move(rows));
    m_empty->update();
    // What is on screen is painted again from the store; no row is built anew and heights that
    // were measured stay.
    followRings();
}

// Places a chat for sorting. With unread first, a pinned chat gets 0 even when it has unread
// messages, one with an unread count gets 1 and the rest get 2; without it the groups are equal
// and the store's key decides.
ListKey ChatListView::listKey(const Chat &chat) const
{
    ListKey key{0, m_store.orderKey(chat)};
    if (m_options.archived)
        key.order.pinnedRank = 1; // the archived chats are ordered by time alone
    if (m_unreadFirst)
        key.group = chat.pinned ? 0 : chat.unreadCount > 0 ? 1 : 2;
    return key;
}

// Whether the rows hold chat rows the way a chat can be placed among: the list of chats shows
// (not an empty state).
static bool listShown(const std::vector<RowKey> &keys)
{
    // Unread-only with nothing unread leaves no keys, and the suggestions' state starts with its
    // text; both count as not shown.
    return !keys.empty() && keys.front().kind == RowKind::padTop;
}

// Brings one chat's row in line with the store. The chat may have gone, come, moved or only
// changed; the old place is looked up by the key in placed, the new one by listKey(), and m_main,
// order, placed and the model's rows are changed together. With repaint false, a row that keeps
// its place is not told to repaint.
void ChatListView::follow(qint64 chatId, bool repaint)
{
    const ChatPtr chat = m_store.chat(chatId);
    if (chat && chat->archived)
        followArchived(chat);
    const bool want = chat && wanted(*chat);
    const auto was = m_model->placed.constFind(chatId);
    if (was == m_model->placed.constEnd() && !want)
        return;
    // A list that comes out of or goes into an empty state is read afresh.
    const bool onlyOne = m_main.size() == 1 && was != m_model->placed.constEnd() && !want;
    // The last chat leaving may call for an empty state, which rebuild() works out from the other
    // rows.
    if (!listShown(m_model->keys) || onlyOne) {
        rebuild();
        return;
    }
    const int base = chatRowBase();
    // Noted before the change and compared at the end; 0 stands for no chat, and repaintChat()
    // ignores an id that has no row.
    const qint64 lastBefore = m_main.isEmpty() ? 0 : m_main.last()->id;
    std::optional<int> from;
    if (was != m_model->placed.constEnd()) {
        // Binary search by the old key; looking for the chat's present key would miss when the
        // change altered it. It works because order is sorted and holds the very key that placed
        // holds.
        const auto at = std::lower_bound(m_model->order.begin(), m_model->order.end(), *was);
        from = int(at - m_model->order.begin());
        if (*from >= m_main.size() || m_main.at(*from)->id != chatId) { // never expected: read afresh
            rebuild();
            return;
        }
    }
    if (!want) {
        m_model->order.erase(m_model->order.begin() + *from);
        m_model->placed.remove(chatId);
        m_main.removeAt(*from);
        m_model->removeRow(base + *from);
    } else {
        const ListKey key = listKey(*chat);
        if (from && key == *was) {
            m_main[*from] = chat;
            if (repaint)
                m_model->changedRow(base + *from);
            return;
        }
        if (from) {
            // Taken out before the new place is searched, so `to` counts the other chats alone and
            // is the final index. With places 10, 20, 30 and the first becoming 25, the search
            // runs over 20 and 30 and gives 1; for 30 becoming 5 it gives 0.
            m_model->order.erase(m_model->order.begin() + *from);
            m_main.removeAt(*from);
        }
        const int to = int(std::lower_bound(m_model->order.begin(), m_model->order.end(), key) - m_model->order.begin());
        m_model->order.insert(m_model->order.begin() + to, key);
        m_model->placed.insert(chatId, key);
        m_main.insert(to, chat);
        // Here from and to are chat indices, and base turns them into rows. With an archived row,
        // base is 2 and a chat going from 2 to 0 moves row 4 to row 2.
        if (from)
            m_model->moveRow(base + *from, base + to);
        else
            m_model->insertRow(base + to, {RowKind::chat, chatId});
        if (repaint && from)
            m_model->changedRow(base + to);
    }
    // The last chat row has no divider: the rows that stopped or started being last repaint.
    const qint64 lastNow = m_main.isEmpty() ? 0 : m_main.last()->id;
    if (lastNow != lastBefore) {
        repaintChat(lastBefore);
        repaintChat(lastNow);
    }
}

// Refreshes an archived chat inside the archived row, whose names and count are drawn from these
// objects. A chat that is not yet among them is left alone; joining and leaving are handled by
// archivedChanged().
void ChatListView::followArchived(const ChatPtr &chat)
{
    if (m_options.archived)
        return;
    for (ChatPtr &each : m_archivedRow)
        if (each->id == chat->id) {
            each = chat;
            // The archived row sits right after the top padding, so it is row 1 while the list
            // shows.
            if (!m_archivedRow.isEmpty() && listShown(m_model->keys))
                m_model->changedRow(1);
            return;
        }
}

void ChatListView::archivedChanged()
{
    if (m_options.archived) {
        rebuild();
        return;
    }
    const bool allChats = !m_options.type && !m_options.folderId;
    QList<ChatPtr> now;
    for (const ChatPtr &chat : m_store.archivedChats())
        if (allChats || here(*chat))
            now.append(chat);
    // The row coming or going shifts every chat row by one, so that case goes through rebuild();
    // if it stays, a repaint of row 1 is enough.
    if (now.isEmpty() != m_archivedRow.isEmpty() || !listShown(m_model->keys)) {
        m_archivedRow = now;
        rebuild();
        return;
    }
    m_archivedRow = std::move(now);
    if (!m_archivedRow.isEmpty())
        m_model->changedRow(1);
}

// Compares the unavailable chats and the presence of the suggestions with what the last rebuild()
// found and rebuilds on a difference, so a signal that changes neither leaves the rows alone.
void ChatListView::checkExtras()
{
    const bool allChats = !m_options.type && !m_options.folderId;
    QList<UnavailableChat> unavailable;
    if (!m_options.archived)
        for (const UnavailableChat &chat : m_store.unavailable())
            if (m_options.folderId ? m_folderChats.contains(chat.id)
                                   : allChats || ((*m_options.type == QLatin1String("group") ||
                                                   *m_options.type == QLatin1String("channel")) &&
                                                  chat.type == *m_options.type))
                unavailable.append(chat);
    const bool suggested = !m_options.archived && !m_options.folderId &&
                           (allChats || *m_options.type == QLatin1String("channel")) && !m_store.suggested().isEmpty();
    if (unavailable != m_unavailable || suggested != m_suggested)
        rebuild();
}

void ChatListView::repaintChat(qint64 chatId)
{
    const int row = rowOfChat(chatId);
    if (row >= 0)
        m_model->changedRow(row);
}

void ChatListView::repaintPreview(qint64 chatId)
{
    const int row = rowOfChat(chatId);
    if (row < 0)
        return;
    const ChatPtr chat = m_store.chat(chatId);
    // A typing mark hides the ticks, which can show on the first line when the last message is
    // one's own, so then the whole tile is repainted and not just the preview band.
    if (chat && chat->lastMessage && m_store.myId() && chat->lastMessage->senderId == *m_store.myId()) {
        m_model->changedRow(row);
        return;
    }
    m_model->changedRow(row, {kPreviewRole});
}

// Names a row by its content, giving 41 for the chat with that id and gone-41 for an unavailable
// one. Paddings give an empty name, which rowKeys() leaves out. The row must exist; it is not
// checked.
QString ChatListView::rowKeyAt(int row) const
{
    const RowKey key = m_model->keys[std::size_t(row)];
    switch (key.kind) {
    case RowKind::archived: return QStringLiteral("archived");
    case RowKind::chat: return QString::number(key.id);
    case RowKind::unavailable: return QStringLiteral("gone-") + QString::number(key.id);
    case RowKind::suggested: return QStringLiteral("suggested");
    case RowKind::emptyText: return QStringLiteral("empty");
    default: return {};
    }
}

QStringList ChatListView::rowKeys() const
{
    QStringList keys;
    for (int row = 0; row < int(m_model->keys.size()); ++row)
        if (QString key = rowKeyAt(row); !key.isEmpty())
            keys.append(key);
    return keys;
}

// Finds the row from the stored key by binary search instead of walking the rows, and gives -1 for
// a chat with no row or while an empty state shows.
int ChatListView::rowOfChat(qint64 chatId) const
{
    const auto was = m_model->placed.constFind(chatId);
    if (was == m_model->placed.constEnd() || !listShown(m_model->keys))
        return -1;
    const auto at = std::lower_bound(m_model->order.begin(), m_model->order.end(), *was);
    const int row = chatRowBase() + int(at - m_model->order.begin());
    // The key at the computed row is compared as well, so a caller gets no other chat's row if
    // places and rows differ.
    return row < int(m_model->keys.size()) && m_model->keys[std::size_t(row)] == RowKey{RowKind::chat, chatId} ? row : -1;
}

bool ChatListView::showsUnreadOnlyBar() const
{
    return !m_bar->isHidden();
}

QWidget *ChatListView::unreadOnlyBar() const
{
    return m_bar;
}

std::optional<QString> ChatListView::emptyShown() const
{
    auto *stack = static_cast<QStackedLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(1)->layout());
    if (stack->currentWidget() == m_empty)
        return m_empty->text;
    if (!m_model->keys.empty() && m_model->keys.front().kind == RowKind::emptyText)
        return m_options.emptyText;
    return std::nullopt;
}

QString ChatListView::emptyIcon() const
{
    return m_empty->icon;
}

void ChatListView::setPaneChat(std::optional<qint64> chatId)
{
    if (chatId == m_paneChat)
        return;
    // Set before the repaints, since tileLook() reads m_paneChat to choose the open background.
    const std::optional<qint64> before = std::exchange(m_paneChat, chatId);
    // Only the rows of the chat that was shown and the chat that is shown now change.
    if (before)
        repaintChat(*before);
    if (chatId)
        repaintChat(*chatId);
}

// ---- what a tile shows ----------------------------------------------------------------------------

ChatTileLook ChatListView::tileLook(qint64 chatId) const
{
    // Gathers what a tile shows from the chat as it stands, for painting and for speech alike. The
    // look is not kept between calls, so a repaint is enough to bring a change onto the screen. An
    // unknown chat gives a default look.
    ChatTileLook look;
    const ChatPtr chat = m_store.chat(chatId);
    if (!chat)
        return look;
    const Chat &c = *chat;
    const QString key = tabKey();
    const bool muted = c.muted();
    look.name = c.displayName();
    // The icon helps where kinds are mixed. An archived list's key starts with archived-, so it
    // matches neither test and shows none.
    if (key == QLatin1String("all") || key.startsWith(QLatin1String("folder-")))
        look.kindIcon = c.isChannel() ? QStringLiteral("campaign") : c.isGroup() ? QStringLiteral("group") : QString();
    look.verified = c.ticked();
    look.botMark = c.isBotChat() && !(c.peer && c.peer->isVerified);
    look.mutedMark = muted;
    look.star = c.starred;
    look.lit = (c.unreadCount > 0 || c.markedUnread) && !muted;

    const std::optional<QString> typing = typingTextOf ? typingTextOf(c.id) : std::nullopt;
    const QString draft = draftOf ? flat(draftOf(c.id)) : QString();
    const MessagePtr last = c.lastMessage;
    if (last) {
        look.time = m_times.label(last->createdAt.msecsSinceEpoch());
        // Ticks belong to one's own message as the tile shows it: a typing mark or a draft takes
        // the message's place in the preview, so the ticks go too. repaintPreview() depends on
        // this rule.
        if (m_store.myId() && last->senderId == *m_store.myId() && !typing && draft.isEmpty() && !last->isService() &&
            !last->deleted && !c.isChannel())
            look.ticks = labels::ticksFor(c, *last);
    }

    auto senderPrefix = [&](const ChatMessage &m) -> QString {
        if (!c.isGroup())
            return {};
        // An imported message names its author itself; only the first word is used, so Ann Lee
        // becomes Ann with a colon. Trimming first keeps a leading space from giving an empty
        // first word.
        if (const std::optional<QString> imported = m.importedName(); imported && !imported->trimmed().isEmpty())
            return imported->trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).first() +
                   QLatin1String(": ");
        return labels::firstNameOf(m_store.labelReads(), m.senderId) + QLatin1String(": ");
    };
    // The first that applies wins: typing, draft, picture, plain text. A chat with no message gets
    // an empty line, or the hint for the notes chat.
    if (typing) {
        look.preview = ChatTileLook::Preview::typing;
        look.text = *typing;
    } else if (!draft.isEmpty()) {
        look.preview = ChatTileLook::Preview::draft;
        look.text = draft;
    } else if (last && pictured(*last) && !last->deleted && !last->isService()) {
        look.preview = ChatTileLook::Preview::picture;
        look.sender = senderPrefix(*last);
        const QString kind = last->media ? last->media->kind : last->local ? last->local->kind : last->kind;
        look.video = kind == QLatin1String("video");
        if (last->media)
            look.pictureAddress = absoluteUrl(last->media->previewUrl()).value_or(QString());
        else if (last->local)
            look.pictureAddress = last->local->path;
        look.text = flat(last->text);
        if (look.text.isEmpty())
            look.text = last->extra && last->extra->contains(QLatin1String("album")) ? QStringLiteral("Album")
                        : kind == QLatin1String("photo")                              ? QStringLiteral("Photo")
                                                                                      : QStringLiteral("Video");
    } else if (last) {
        if (!last->deleted && !last->isService())
            look.sender = senderPrefix(*last);
        look.text = flat(labels::bodyOf(m_store.labelReads(), *last));
        look.italic = last->deleted;
    } else {
        look.text = c.notes ? QStringLiteral("Keep messages and files for yourself") : QString();
    }

    // One badge at most: the count hides the dot, and both hide the pin, so a pinned chat with 3
    // unread messages shows 3.
    if (c.unreadCount >= 1) {
        look.badge = ChatTileLook::Badge::count;
        look.badgeText = countText(c.unreadCount);
        look.badgeMuted = muted;
    } else if (c.markedUnread) {
        look.badge = ChatTileLook::Badge::dot;
        look.badgeMuted = muted;
    } else if (c.pinned) {
        look.badge = ChatTileLook::Badge::pin;
    }

    look.selected = m_selection && m_selection->has(c.id);
    look.background = look.selected                            ? ChatTileLook::Background::selected
                      : m_paneChat && *m_paneChat == c.id      ? ChatTileLook::Background::open
                      : c.pinned                               ? ChatTileLook::Background::pinned
                                                               : ChatTileLook::Background::none;
    look.online = c.peer && c.peer->online;
    // Left out below the very last chat, unless unavailable rows follow it and still need the
    // line.
    look.divider = !(!m_main.isEmpty() && m_main.last()->id == chat->id && m_unavailable.isEmpty());
    return look;
}

// Builds the archived row's text and pill. Up to four names are joined; unread messages of muted
// chats are not counted. With 5 unread in one chat and 2 in a muted one, the pill is lit and says
// 5; with none left to count, it is unlit and gives the number of chats.
ArchivedRowLook ChatListView::archivedLook() const
{
    ArchivedRowLook look;
    QStringList names;
    qint64 unread = 0;
    for (const ChatPtr &chat : m_archivedRow) {
        if (names.size() < 4)
            names.append(chat->displayName());
        if (!chat->muted())
            unread += chat->unreadCount;
    }
    look.subtitle = names.join(QStringLiteral(", "));
    look.pillLit = unread > 0;
    look.pill = unread > 0 ? countText(unread) : QString::number(m_archivedRow.size());
    return look;
}

// ---- painting -------------------------------------------------------------------------------------

double ChatListView::badgeScale(qint64 chatId) const
{
    // No entry means that the badge is at rest at full size. 45 ms after a switch the scale is 45
    // / 180 = 0.25.
    const auto it = m_badgeSwitch.constFind(chatId);
    if (it == m_badgeSwitch.constEnd())
        return 1;
    return std::clamp(double(m_clock.elapsed() - *it) / kBadgeSwitchMs, 0.0, 1.0);
}

// Paints in layers: background, hover, avatar with its mark, divider, first line, then badge and
// preview. The exposed rectangle lets untouched parts be skipped; the second line is drawn
// whatever it is. Although const, this records the badge it painted and may start the badge timer.
void ChatListView::paintTile(QPainter &painter, const QRect &rect, qint64 chatId, bool hovered, bool pressed,
                             const QRect &exposed) const
{
    // A repaint of the preview line alone (a typing mark) skips the avatar and the first line.
    const auto shows = [&](const QRectF &part) { return exposed.isNull() || QRectF(exposed).intersects(part); };
    const ChatPtr chat = m_store.chat(chatId);
    if (!chat)
        return;
    const ChatTileLook look = tileLook(chatId);
    // The row's texts and pictures, kept while the row is near the screen.
    TileCaches::Tile &tile = m_tiles->tile(chat);
    const ChatsPalette &p = ChatsPalette::of(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (look.background) {
    case ChatTileLook::Background::selected:
        painter.fillRect(rect, ui::withOpacity(p.accent, p.dark ? 0.22 : 0.12));
        break;
    case ChatTileLook::Background::open:
        painter.fillRect(rect, p.openTile);
        break;
    case ChatTileLook::Background::pinned: painter.fillRect(rect, p.tint); break;
    case ChatTileLook::Background::none: break;
    }
    if (pressed || hovered)
        painter.fillRect(rect, ui::withOpacity(p.title, pressed ? 0.08 : 0.04));

    // Avatar and its corner mark.
    const QRectF avatar(rect.left() + kLeft, rect.center().y() + 0.5 - kAvatarRadius, 2 * kAvatarRadius,
                        2 * kAvatarRadius);
    // The margin of 4 covers the selection mark, which reaches 2 beyond the avatar and has a rim
    // of 2. The avatar's box then ends at 70 and the preview band starts at 77, so a typing mark
    // does not draw it.
    if (shows(avatar.adjusted(-4, -4, 4, 4))) {
        QPixmap photo;
        if (!chat->notes && photoFor)
            if (const auto address = widgets::Avatar::photoAddressFor(chat->avatarUrl(), kAvatarRadius))
                photo = tile.picture(*address, photoFor);
        // A peer with stories: the ring in the avatar's box, the avatar smaller inside it.
        QRectF face = avatar;
        if (const RingState ring = ringStateOf(m_store, *chat); ring != RingState::none) {
            const RingSizes sizes = ringSizes(kAvatarRadius);
            paintRing(painter, avatar, ring, sizes.ring, sizes.gap, p.background, RingClock::instance().turn());
            const double in = sizes.ring + sizes.gap;
            // The ring and its gap come off all four sides, so a ring keeps to the avatar's own
            // box and openedRing() can test that box.
            face = avatar.adjusted(in, in, -in, -in);
        }
        widgets::Avatar::paintListed(painter, face, p, chat->id, chat->displayName(), chat->notes, photo);
        painter.setPen(Qt::NoPen);
        if (look.selected) {
            const QRectF mark(avatar.right() - 22 + 2, avatar.bottom() - 22 + 2, 22, 22);
            painter.setBrush(p.background);
            painter.drawEllipse(mark.adjusted(-2, -2, 2, 2));
            painter.setBrush(p.accent);
            painter.drawEllipse(mark);
            ui::drawIcon(painter, mark, QStringLiteral("check"), p.onAccent, 14);
        } else if (look.online) {
            const QRectF dot(avatar.right() - 14, avatar.bottom() - 14, 14, 14);
            painter.setBrush(p.background);
            painter.drawEllipse(dot.adjusted(-2, -2, 2, 2));
            painter.setBrush(p.online);
            painter.drawEllipse(dot);
        }
    }

    // Text column.
    const QRectF column(rect.left() + kTextLeft, rect.top() + 10, rect.width() - kTextLeft - 14, rect.height() - 20);
    if (look.divider && shows(QRectF(column.left(), rect.bottom(), rect.right() + 1 - column.left(), 1)))
        painter.fillRect(QRectF(column.left(), rect.bottom(), rect.right() + 1 - column.left(), 1), p.divider);

    // First line: marks and name on the left, ticks and time on the right.
    const QRectF line1(column.left(), column.top(), column.width(), 20);
    if (shows(line1.adjusted(0, -1, 0, 1))) {
        // The line is filled from both ends: time and ticks take their width from the right, and
        // the name gets what is left.
        double right = line1.right();
        if (!look.time.isEmpty()) {
            const theme::TextStyle timeStyle = ChatListType::time(look.lit);
            const double width = tile.texts.size(timeStyle, look.time).width();
            right -= width;
            tile.texts.draw(painter, QRectF(right, line1.top(), width, line1.height()), timeStyle, look.time,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, look.lit ? p.accent : p.meta);
            if (look.ticks) {
                right -= 3 + 16;
                widgets::paintTicks(painter, QRectF(right, line1.center().y() - 8, 16, 16), *look.ticks, scheme, 16);
            }
            right -= 6;
        }
        double x = line1.left();
        if (!look.kindIcon.isEmpty()) {
            ui::drawIcon(painter, QRectF(x, line1.top() + 2, 16, 16), look.kindIcon, p.subtitle, 16);
            x += 16 + 5;
        }
        // The marks' widths are set aside before the name is measured, or a long name would push
        // them into the time. In a tile 320 wide the line has 227; a time of 40 and its space of 6
        // leave 181, and two marks of 19 leave 143 for the name. These sums have to match the
        // mark() calls below.
        double marks = 0;
        if (look.verified)
            marks += 4 + 15;
        if (look.botMark)
            marks += 4 + 15;
        if (look.mutedMark)
            marks += 4 + 15;
        if (look.star)
            marks += 4 + 16;
        const theme::TextStyle nameStyle = ChatListType::name();
        const double nameWidth = std::min(tile.texts.size(nameStyle, look.name).width() + 1, std::max(0.0, right - x - marks));
        tile.texts.draw(painter, QRectF(x, line1.top(), nameWidth, 20), nameStyle, look.name, Qt::AlignLeft | Qt::AlignVCenter,
                     1, p.title);
        x += nameWidth;
        auto mark = [&](bool on, const QString &icon, const QColor &colour, double size) {
            if (!on)
                return;
            x += 4;
            ui::drawIcon(painter, QRectF(x, line1.center().y() - size / 2, size, size), icon, colour, size);
            x += size;
        };
        mark(look.verified, QStringLiteral("verified"), p.verified, 15);
        mark(look.botMark, QStringLiteral("smart_toy"), p.meta, 15);
        mark(look.mutedMark, QStringLiteral("volume_off"), p.meta, 15);
        mark(look.star, QStringLiteral("star"), p.star, 16);
    }

    // Second line: preview and badge. A badge that differs from the one painted last grows in.
    const QRectF line2(column.left(), line1.bottom() + 4, column.width(), 18);
    // Kind and text together, so a count going from 2 to 3 counts as a change and starts the
    // growth. A chat painted for the first time has no earlier badge and shows at full size at
    // once.
    const std::pair<int, QString> badgeNow(int(look.badge), look.badgeText);
    if (const auto seen = m_paintedBadge.constFind(chatId); seen != m_paintedBadge.constEnd() && *seen != badgeNow) {
        m_badgeSwitch.insert(chatId, m_clock.elapsed());
        if (!m_badgeTick->isActive())
            m_badgeTick->start();
    }
    m_paintedBadge.insert(chatId, badgeNow);
    const double scale = badgeScale(chatId);
    // Scales about the box's centre: without the two shifts the badge would slide in from the
    // painter's origin. The callers save and restore the painter around it.
    auto scaled = [&](const QRectF &box) {
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
    };
    double previewRight = line2.right();
    const QColor badgeFill = look.badgeMuted ? p.mutedBadge : p.accent;
    if (look.badge == ChatTileLook::Badge::count) {
        const theme::TextStyle badgeStyle = ChatListType::badge();
        // At least as wide as high, so a digit 7 wide gives 21, is raised to 22 and with the
        // radius of 11 becomes a circle.
        const double width = std::max(22.0, tile.texts.size(badgeStyle, look.badgeText).width() + 14);
        const QRectF pill(line2.right() - width, line2.center().y() - 11, width, 22);
        painter.save();
        scaled(pill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeFill);
        painter.drawPath(ui::roundedRect(pill, 11));
        tile.texts.draw(painter, pill, badgeStyle, look.badgeText, Qt::AlignCenter, 1,
                     !look.badgeMuted ? p.onAccent : p.dark ? p.title : QColor(Qt::white));
        painter.restore();
        previewRight = pill.left() - 8;
    } else if (look.badge == ChatTileLook::Badge::dot) {
        const QRectF dot(line2.right() - 20, line2.center().y() - 10, 20, 20);
        painter.save();
        scaled(dot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeFill);
        painter.drawEllipse(dot);
        painter.restore();
        previewRight = line2.right() - 20 - 8;
    } else if (look.badge == ChatTileLook::Badge::pin) {
        const QRectF pin(line2.right() - 16, line2.center().y() - 8, 16, 16);
        painter.save();
        scaled(pin);
        ui::drawIcon(painter, pin, QStringLiteral("push_pin"), p.meta, 16);
        painter.restore();
        previewRight = line2.right() - 16 - 8;
    }
    const theme::TextStyle base = ChatListType::preview();
    const QColor baseColour = look.lit ? ui::withOpacity(p.title, 0.82) : p.subtitle;
    double px = line2.left();
    // Draws one piece of the preview and moves px behind it. The last piece takes all the space
    // left; an earlier one takes its own width, cut at previewRight, and pieces after a full line
    // are dropped.
    auto run = [&](const QString &text, const theme::TextStyle &s, const QColor &colour, bool last) {
        if (text.isEmpty() || px >= previewRight)
            return;
        const double width = last ? previewRight - px : std::min(tile.texts.size(s, text).width(), previewRight - px);
        tile.texts.draw(painter, QRectF(px, line2.top(), width, line2.height()), s, text, Qt::AlignLeft | Qt::AlignVCenter,
                     1, colour);
        px += width;
    };
    switch (look.preview) {
    case ChatTileLook::Preview::typing: run(look.text, base, p.accent, true); break;
    case ChatTileLook::Preview::draft:
        run(QStringLiteral("Draft: "), ChatListType::previewLead(), scheme.error, false);
        run(look.text, base, baseColour, true);
        break;
    case ChatTileLook::Preview::picture: {
        run(look.sender, base, ui::withOpacity(p.title, 0.88), false);
        if (px + 19 <= previewRight) {
            const QRectF thumb(px, line2.center().y() - 9.5, 19, 19);
            const QPixmap picture = tile.picture(look.pictureAddress, photoFor);
            painter.save();
            QPainterPath clip = ui::roundedRect(thumb, 3);
            painter.setClipPath(clip);
            if (picture.isNull()) {
                painter.fillPath(clip, ui::withOpacity(p.subtitle, 0.3));
            } else {
                // Fills the square and cuts the excess evenly: a picture of 320 by 180 becomes
                // about 34 by 19, centred, and the clip takes off some 7 on either side.
                const QSizeF size = QSizeF(picture.size()).scaled(thumb.size(), Qt::KeepAspectRatioByExpanding);
                painter.drawPixmap(QRectF(thumb.center() - QPointF(size.width() / 2, size.height() / 2), size), picture,
                                   QRectF(picture.rect()));
            }
            painter.restore();
            if (look.video)
                ui::drawIcon(painter, thumb, QStringLiteral("play_arrow"), Qt::white, 13);
            px += 19 + 5;
        }
        run(look.text, base, baseColour, true);
        break;
    }
    case ChatTileLook::Preview::body: {
        run(look.sender, base, ui::withOpacity(p.title, 0.88), false);
        run(look.text, base.withItalic(look.italic), baseColour, true);
        break;
    }
    }
    painter.restore();
}

void ChatListView::paintArchived(QPainter &painter, const QRect &rect) const
{
    const ChatsPalette &p = ChatsPalette::of(this);
    const ArchivedRowLook look = archivedLook();
    const QColor neutral = p.archivedFill;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, p.tint);
    const QRectF circle(rect.left() + 14, rect.center().y() + 0.5 - 26, 52, 52);
    painter.setPen(Qt::NoPen);
    painter.setBrush(neutral);
    painter.drawEllipse(circle);
    ui::drawIcon(painter, circle, QStringLiteral("archive"), p.subtitle, 24);
    const theme::TextStyle pillStyle = ChatListType::pill();
    const double pillWidth = ui::textSize(pillStyle, look.pill).width() + 16;
    const QRectF pill(rect.right() - 14 - pillWidth, rect.center().y() - 9, pillWidth, 18);
    painter.setBrush(look.pillLit ? p.accent : neutral);
    painter.drawPath(ui::roundedRect(pill, 12));
    ui::drawText(painter, pill, pillStyle, look.pill, Qt::AlignCenter, 1, look.pillLit ? p.onAccent : p.subtitle);
    const double textLeft = circle.right() + 10;
    const double textWidth = pill.left() - 10 - textLeft;
    ui::drawText(painter, QRectF(textLeft, rect.top() + 14, textWidth, 22), ChatListType::name(),
                 QStringLiteral("Archived"), Qt::AlignLeft | Qt::AlignVCenter, 1, p.title);
    ui::drawText(painter, QRectF(textLeft, rect.top() + 38, textWidth, 20), ChatListType::preview(), look.subtitle,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, p.subtitle);
    painter.restore();
}

void ChatListView::paintUnavailable(QPainter &painter, const QRect &rect, qint64 id) const
{
    const auto it = std::find_if(m_unavailable.begin(), m_unavailable.end(),
                                 [id](const UnavailableChat &c) { return c.id == id; });
    if (it == m_unavailable.end())
        return;
    const theme::ColorScheme scheme = ui::schemeOf(this);
    const bool country = it->kind == QLatin1String("country");
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF avatar(rect.left() + 14, rect.center().y() + 0.5 - 26, 52, 52);
    // Dims circle, letter and photo alike. The inner save and restore around the photo undo its
    // clip and leave this opacity on, so it is set back to 1 by hand before the texts.
    painter.setOpacity(0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(widgets::Avatar::fillColour(scheme, std::nullopt));
    painter.drawEllipse(avatar);
    ui::drawText(painter, avatar, ChatListType::letter(), widgets::Avatar::initialOf(it->title), Qt::AlignCenter, 1,
                 widgets::Avatar::inkColour(scheme, std::nullopt));
    const std::optional<QString> address = widgets::Avatar::photoAddressFor(it->photoUrl, 26);
    const QPixmap photo = photoFor && address ? photoFor(*address) : QPixmap();
    if (!photo.isNull()) {
        QPainterPath circle;
        circle.addEllipse(avatar);
        painter.save();
        painter.setClipPath(circle);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF size = QSizeF(photo.size()).scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(avatar.center() - QPointF(size.width() / 2, size.height() / 2), size), photo,
                           QRectF(photo.rect()));
        painter.restore();
    }
    painter.setOpacity(1);
    const double left = avatar.right() + 16;
    const double width = rect.right() - 14 - 20 - 16 - left;
    ui::drawText(painter, QRectF(left, rect.top() + 14, width, 22), ChatListType::name(), it->title,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, ui::withOpacity(scheme.onSurface, 0.6));
    ui::drawText(painter, QRectF(left, rect.top() + 38, width, 20), ChatListType::rowSubtitle(),
                 country ? QStringLiteral("Not available in your country") : QStringLiteral("Unavailable: it broke the rules"),
                 Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.error);
    ui::drawIcon(painter, QRectF(rect.right() - 14 - 20, rect.center().y() - 10, 20, 20),
                 country ? QStringLiteral("public_off") : QStringLiteral("block"), scheme.outline, 20);
    painter.restore();
}

// Looks for the strip on every call, because rows above it come and go; -1 also makes the callers'
// comparisons with a valid row fail.
int ChatListView::suggestedRow() const
{
    for (std::size_t i = 0; i < m_model->keys.size(); ++i)
        if (m_model->keys[i].kind == RowKind::suggested)
            return int(i);
    return -1;
}

// ---- gestures -------------------------------------------------------------------------------------

void ChatListView::activate(int row)
{
    if (row < 0 || row >= int(m_model->keys.size()))
        return;
    const RowKey key = m_model->keys[std::size_t(row)];
    switch (key.kind) {
    case RowKind::chat:
        if (m_selection && m_selection->active())
            m_selection->toggle(key.id);
        else
            Q_EMIT chatOpened(key.id);
        break;
    case RowKind::archived:
        Q_EMIT archivedOpened(m_options.type, folder());
        break;
    case RowKind::unavailable:
        for (const UnavailableChat &chat : m_unavailable)
            if (chat.id == key.id)
                Q_EMIT unavailableOpened(chat);
        break;
    default: break;
    }
}

// Watches the list's viewport for what the click signals do not cover: long press, right click,
// the suggestion strip and resizing. For the viewport it returns false so that the list still
// handles the event, except for a wheel turn used by the strip.
bool ChatListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize)
        m_tiles->fitTo(m_list->viewport()->height(), kTileHeight);
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = m_list->rowAt(mouse->position().toPoint());
        m_pressRow = row;
        m_pressAt = mouse->position().toPoint();
        // A new press clears a flag that an earlier long press may have left without a click.
        m_longPressed = false;
        if (row >= 0 && m_model->keys[std::size_t(row)].kind == RowKind::chat) {
            // Start reading the chat's messages while the click completes.
            startDetached(m_store.room(m_model->keys[std::size_t(row)].id)->prime(), QStringLiteral("ChatListView.prime"));
            if (mouse->button() == Qt::LeftButton && m_selection)
                m_longPress->start();
        }
    } else if (event->type() == QEvent::Wheel) {
        // Over the suggested channels, a sideways wheel (or Shift and the wheel) moves the strip.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int row = m_list->rowAt(wheel->position().toPoint());
        // Exact pixels are used where the device gives them; otherwise a wheel notch of 120 counts
        // as 60.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 2 : wheel->pixelDelta();
        const int sideways = delta.x() != 0 ? delta.x() : (wheel->modifiers() & Qt::ShiftModifier ? delta.y() : 0);
        if (row >= 0 && row == suggestedRow() && sideways != 0) {
            scrollSuggested(-sideways);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_longPress->stop();
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Press and release both have to be on the strip, so a press dragged in from a chat row
        // opens nothing.
        if (const int row = m_list->rowAt(mouse->position().toPoint());
            mouse->button() == Qt::LeftButton && row >= 0 && row == suggestedRow() && row == m_pressRow) {
            const QRect rowRect = m_list->visualRect(row);
            const QPointF at = mouse->position();
            if (suggestedHideRect(rowRect).contains(at)) {
                m_store.hideSuggested();
                // Leaves at once: hiding changes the store's suggestions, and the code below would
                // read them.
                return false;
            }
            const QList<ChannelPreview> &list = m_store.suggested();
            for (int i = 0; i < list.size(); ++i) {
                if (suggestionRect(rowRect, i).contains(at)) {
                    Q_EMIT suggestedOpened(list[i].id);
                    break;
                }
            }
        }
        if (mouse->button() == Qt::RightButton) {
            const int row = m_list->rowAt(mouse->position().toPoint());
            if (row >= 0 && m_model->keys[std::size_t(row)].kind == RowKind::chat &&
                !(m_selection && m_selection->active())) {
                const ChatPtr chat = m_store.chat(m_model->keys[std::size_t(row)].id);
                if (chat && !chat->preview)
                    Q_EMIT chatRightClicked(chat, m_list->viewport()->mapTo(window(), mouse->position().toPoint()));
            }
        }
    } else if (event->type() == QEvent::MouseMove) {
        // Moving onto another row calls off the long press; small movements within the row do not.
        if (m_longPress->isActive() && m_pressRow != m_list->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
            m_longPress->stop();
    }
    return false;
}

void showListPhotos(ChatListView &list, PhotoLoader &photos)
{
    // The tiles' avatars are 52 points across.
    constexpr double kSide = 2 * kAvatarRadius;
    // The loader may be destroyed before the list, so the callbacks hold a guarded pointer and
    // give no picture once it is gone. The list is held by a plain pointer: the callbacks belong
    // to it or end with it.
    QPointer<PhotoLoader> loader(&photos);
    ChatListView *view = &list;
    // Worked out at each call, so it follows the window to a screen of another scale: 52 at a
    // ratio of 1.5 gives 78 pixels.
    const auto sizeIn = [view] {
        const int side = int(std::ceil(kSide * view->devicePixelRatioF()));
        return QSize(side, side);
    };
    list.photoFor = [loader, sizeIn](const QString &address) {
        return loader ? loader->photo(address, sizeIn()) : QPixmap();
    };
    // A row far from the screen lets its pictures go, so scrolling through thousands of chats
    // keeps only the decoded pictures of the rows near the screen.
    QObject::connect(&list, &ChatListView::photoReleased, &list, [loader, sizeIn](const QString &address) {
        if (loader)
            loader->release(address, sizeIn());
    });
    QObject::connect(&photos, &PhotoLoader::loaded, &list, [view] { view->listView()->viewport()->update(); });
}

// ---- story rings --------------------------------------------------------------------------------

void ChatListView::followRings()
{
    // The shared clock runs while a listed row's ring turns.
    bool turns = false;
    // One fresh ring is enough, and chats off screen count too, so scrolling needs no further
    // check.
    for (const ChatPtr &chat : std::as_const(m_main))
        if (ringStateOf(m_store, *chat) == RingState::fresh) {
            turns = true;
            break;
        }
    // The clock is held or released on a change alone, so repeated calls keep to one hold.
    if (turns != m_ringsTurn) {
        m_ringsTurn = turns;
        if (turns)
            RingClock::instance().hold(this);
        else
            RingClock::instance().release(this);
    }
    // Done even when nothing turned or stopped: rebuild() ends here and relies on it to repaint
    // the visible rows.
    m_list->viewport()->update();
}

// Returns true when the click was used up by opening stories, and the caller then does not open
// the chat. A chat without stories gives false, so a click on its avatar opens the chat as usual.
bool ChatListView::openedRing(int row)
{
    if (row < 0 || row >= int(m_model->keys.size()) || m_model->keys[std::size_t(row)].kind != RowKind::chat)
        return false;
    if (m_selection && m_selection->active())
        return false; // while selecting, a click on the avatar selects as anywhere else
    const QRect r = m_list->visualRect(row);
    // The same box paintTile() draws the avatar in; the two have to change together.
    const QRectF avatar(r.left() + kLeft, r.center().y() + 0.5 - kAvatarRadius, 2 * kAvatarRadius, 2 * kAvatarRadius);
    // Judged by where the press began, kept by eventFilter(), because the click signal carries
    // just the row.
    if (!avatar.contains(QPointF(m_pressAt)))
        return false;
    const ChatPtr chat = m_store.chat(m_model->keys[std::size_t(row)].id);
    const std::optional<StoryGroup> group = chat ? storyGroupOf(m_store, *chat) : std::nullopt;
    if (!group)
        return false;
    Q_EMIT storyOpened(*group);
    return true;
}

} // namespace quillmar::home
