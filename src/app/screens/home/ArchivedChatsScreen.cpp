/*
 * Shows the archived chat list under a top bar whose title and buttons depend on the selection.
 * The list and the screen share one ChatSelection: the list fills it, its change signal leads to
 * rebuild(), and the bar's actions read it through selected(). Store signals lead to the same
 * rebuild(), so the bar follows chats that leave the archive or change while selected. Going back
 * first clears the selection and leaves the screen only when there is none.
 */
#include "screens/home/ArchivedChatsScreen.h"

#include "models/ChatSelection.h"
#include "screens/chat/ChatTidy.h"
#include "screens/home/ChatListMenu.h"
#include "screens/home/ChatListView.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/PopGuard.h"
#include "util/Detached.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar {

namespace {
// The label passed with the detached tasks started by this screen.
const QString kPlace = QStringLiteral("archived chats");
} // namespace

// A folder takes precedence over a kind: folder "Work" with kind "group" gives "Archived in Work".
// No kind and an unknown kind both give plain "Archived".
QString ArchivedChatsScreen::titleFor(const std::optional<QString> &kind, const std::optional<ChatFolder> &folder)
{
    if (folder)
        return QStringLiteral("Archived in ") + folder->name;
    const QString k = kind.value_or(QString());
    if (k == QLatin1String("channel"))
        return QStringLiteral("Archived channels");
    if (k == QLatin1String("group"))
        return QStringLiteral("Archived groups");
    if (k == QLatin1String("user"))
        return QStringLiteral("Archived chats with people");
    if (k == QLatin1String("bot"))
        return QStringLiteral("Archived bots");
    return QStringLiteral("Archived");
}

// The kind and folder are moved into their members before the app bar is made, since its title is
// computed from those members. Their declaration order in the class must keep it so.
ArchivedChatsScreen::ArchivedChatsScreen(Services &services, std::optional<QString> kind,
                                         std::optional<ChatFolder> folder, QWidget *parent)
    : QWidget(parent), m_services(services), m_kind(std::move(kind)), m_folder(std::move(folder)),
      m_selection(new ChatSelection(this)), m_bar(new ui::AppBar(titleFor(m_kind, m_folder))),
      m_leading(new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"))),
      m_unarchive(new ui::IconButton(QStringLiteral("unarchive"), QStringLiteral("Unarchive"))),
      m_delete(new ui::IconButton(QStringLiteral("delete"), QStringLiteral("Delete")))
{
    setObjectName(QStringLiteral("archived-chats"));
    ui::followTheme(this);
    home::ChatListView::Options options;
    options.archived = true;
    options.type = m_kind;
    // Without a folder the option keeps its default, and the list isn't narrowed to one.
    if (m_folder)
        options.folderId = m_folder->id;
    options.emptyText = kEmpty;
    // The list gets this screen's selection, so a chat ticked in the list reaches the bar through
    // the signal connected below.
    m_list = new home::ChatListView(services.store(), &services.homeTabs(), m_selection, options);
    home::connectChatList(*m_list, services);
    ChatStore *store = &services.store();
    m_list->typingTextOf = [store](qint64 chatId) { return store->typingText(chatId); };
    m_list->draftOf = [store](qint64 chatId) { return store->draftOf(chatId); };

    m_bar->setLeading(m_leading);
    m_bar->addAction(m_unarchive);
    m_bar->addAction(m_delete);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_list, 1);

    connect(m_leading, &ui::Control::clicked, this, &ArchivedChatsScreen::back);
    // The chats are collected at the moment of the click. The false asks for unarchiving; the
    // selection is handed over along with them.
    connect(m_unarchive, &ui::Control::clicked, this, [this] {
        startDetached(archiveChats(this, m_services.store(), selected(), false, m_selection), kPlace);
    });
    connect(m_delete, &ui::Control::clicked, this, [this] {
        startDetached(deleteChatsFlow(this, m_services.store(), selected(), m_selection), kPlace);
    });
    // Every way back the navigator knows (Escape, the mouse's back button, a swipe) empties the
    // selection first and leaves only once it is empty.
    ui::guardUserPops(this, [this] { return !m_selection->active(); }, [this] { m_selection->clear(); });
    connect(m_selection, &ChatSelection::changed, this, &ArchivedChatsScreen::rebuild);
    // The bar reads the selected archived chats: it follows the archive's membership and the
    // records of the selected chats, not every change of the store.
    connect(store, &ChatStore::archivedChanged, this, &ArchivedChatsScreen::rebuild);
    connect(store, &ChatStore::chatsReset, this, &ArchivedChatsScreen::rebuild);
    // A change to a chat outside the selection can't alter the count or the buttons, so it is
    // skipped.
    connect(store, &ChatStore::chatChanged, this, [this](qint64 chatId) {
        if (m_selection->has(chatId))
            rebuild();
    });
    // The bar starts with its action buttons visible; this first call hides them, as nothing is
    // selected yet.
    rebuild();
}

// Walks the archive and not the selection, so a selected id that is no longer archived drops out,
// and the result comes in archive order.
QList<ChatPtr> ArchivedChatsScreen::selected() const
{
    QList<ChatPtr> chats;
    for (const ChatPtr &chat : m_services.store().archivedChats())
        if (m_selection->has(chat->id))
            chats << chat;
    return chats;
}

// Derives the whole bar from the chats selected now: the title is their count, such as "3", or the
// screen's normal title when there are none.
void ArchivedChatsScreen::rebuild()
{
    const QList<ChatPtr> chats = selected();
    const bool selecting = !chats.isEmpty();
    m_bar->setTitle(selecting ? QString::number(chats.size()) : titleFor(m_kind, m_folder));
    // Back, or while chats are selected a close button "Cancel" that empties the selection.
    if (selecting != (m_leading->iconName() == QLatin1String("close"))) {
        m_leading->hide(); // the bar lets it go later
        m_leading = selecting ? new ui::IconButton(QStringLiteral("close"), QStringLiteral("Cancel"))
                              : new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
        // The click connection belonged to the replaced button, so the new one needs its own. Both
        // kinds lead to back(), which decides by the selection what to do.
        connect(m_leading, &ui::Control::clicked, this, &ArchivedChatsScreen::back);
        m_bar->setLeading(m_leading);
    }
    // True for an empty list as well, which is why the delete button below also tests that
    // something is selected. Two private chats and a group leave "Unarchive" alone.
    const bool allPrivate =
        std::all_of(chats.begin(), chats.end(), [](const ChatPtr &chat) { return chat->type == QLatin1String("private"); });
    m_unarchive->setVisible(selecting);
    m_delete->setVisible(selecting && allPrivate);
}

void ArchivedChatsScreen::back()
{
    if (m_selection->active()) {
        m_selection->clear();
        return;
    }
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->pop();
}

// The mouse's back button takes the same path as the bar's. Accepting the event keeps it from
// travelling on to a parent widget, which could go back a second time.
void ArchivedChatsScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        back();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ArchivedChatsScreen::keyPressEvent(QKeyEvent *event)
{
    // Plain Escape is consumed here only while there is a selection to clear; otherwise the base
    // class gets it, and it can travel on to the parents.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_selection->active()) {
        m_selection->clear();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ArchivedChatsScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
