/*
 * Builds a page of cards from two sources: the store's chats, read afresh at each rebuild, and
 * m_away, a list filled by one request to the service. Store signals lead to a queued rebuild,
 * while a finished load, return or deletion rebuilds directly. Rows from the store open their
 * chat, and rows from m_away open a sheet whose answer leads to comeBack() or deleteAway(). The
 * coroutines outlast the click that starts them, so after a wait they check a QPointer to the
 * screen before they touch its members.
 */
#include "screens/groups/MyChatsScreen.h"

#include "api/FailureText.h"
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/groups/AvatarRow.h"
#include "screens/groups/NewChannelScreen.h"
#include "screens/groups/NewGroupScreen.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/CleanKit.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("my chats");

// A missing username and an empty one both read as "Private". Otherwise the text after the dot is
// the name with "@" in front, so "birds" shows as "@birds".
QString secondLine(const Chat &chat)
{
    return chat.sizeLine() + QStringLiteral("  \u00B7  ")
        + (chat.username && !chat.username->isEmpty() ? QStringLiteral("@") + *chat.username : QStringLiteral("Private"));
}

} // namespace

MyChatsScreen::MyChatsScreen(Services &services, QString type, QWidget *parent)
    : QWidget(parent), m_services(services), m_type(std::move(type))
{
    setObjectName(QStringLiteral("my-chats"));
    // The default proof step, which setProveOwner() can replace after construction. It holds
    // services by reference and asks for api() and session() only when it runs, so services must
    // outlive this screen.
    m_prove = [&services](QWidget *context, signin::OwnerProof proof) {
        return signin::withOwnerPassword(context, services.api(), services.session(), std::move(proof));
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(channels() ? QStringLiteral("My channels") : QStringLiteral("My groups"), this);
    bar->setBackLeaving(this);
    auto *add = new ui::IconButton(QStringLiteral("add"), QStringLiteral("New ") + kind());
    add->setObjectName(QStringLiteral("my-chats-new"));
    ui::Tooltip::attach(add, QStringLiteral("New ") + kind());
    QPointer<MyChatsScreen> self(this);
    connect(add, &ui::Control::clicked, this, [self] {
        if (self)
            startDetached(self->makeNew(), kPlace);
    });
    bar->addAction(add);
    column->addWidget(bar);
    m_body = new QWidget(this);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);
    ChatStore &store = services.store();
    // The lists follow the store: a chat that changes, comes or goes.
    connect(&store, &ChatStore::chatChanged, this, &MyChatsScreen::scheduleRebuild);
    connect(&store, &ChatStore::chatsInserted, this, &MyChatsScreen::scheduleRebuild);
    connect(&store, &ChatStore::chatsRemoved, this, &MyChatsScreen::scheduleRebuild);
    // This needs m_body and its layout, so it comes after both. The first build shows what the
    // store already holds, with m_away still empty; loadAway() then builds again once the service
    // has answered.
    rebuild();
    startDetached(loadAway(), kPlace);
}

void MyChatsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

// Both lists require isAdmin(), so an owned chat that does not also report isAdmin() appears in
// neither. The owner flag then puts a chat in exactly one of the two lists.
QList<ChatPtr> MyChatsScreen::listed(bool owners) const
{
    QList<ChatPtr> found;
    for (const ChatPtr &chat : m_services.store().chats()) {
        const bool sameType = channels() ? chat->isChannel() : chat->type == QLatin1String("group");
        if (sameType && chat->isAdmin() && chat->isOwner() == owners)
            found << chat;
    }
    // Titles are compared in lower case, so "alpha" comes before "Beta". The stable sort leaves
    // chats with equal titles in the store's order, which keeps rows from swapping places between
    // rebuilds while that order stands.
    std::stable_sort(found.begin(), found.end(),
                     [](const ChatPtr &a, const ChatPtr &b) { return a->title.toLower() < b->title.toLower(); });
    return found;
}

QList<ChatPtr> MyChatsScreen::owned() const
{
    return listed(true);
}

QList<ChatPtr> MyChatsScreen::administered() const
{
    return listed(false);
}

// Turns a burst of store signals into one rebuild: the first sets the flag and starts a zero
// timer, and the rest return early until it fires. Ten changes in one turn of the event loop cost
// one rebuild. The timer is bound to this screen, so it does not fire after the screen is
// destroyed.
void MyChatsScreen::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change signalled during it queues another one
        // instead of being lost.
        m_rebuildQueued = false;
        rebuild();
    });
}

// An ApiException leaves the answer empty, and the code below still runs: m_away is cleared, the
// page is rebuilt and awayLoaded is emitted. A listener therefore can't tell a failed load from an
// empty one by the signal alone.
QCoro::Task<> MyChatsScreen::loadAway()
{
    QPointer<MyChatsScreen> self(this);
    QList<Chat> answer;
    try {
        answer = co_await m_services.api().awayChats();
    } catch (const ApiException &) {
        // The block simply stays away.
    }
    if (!self)
        co_return;
    m_away.clear();
    for (const Chat &chat : std::as_const(answer)) {
        // The second test is for a screen whose type is neither "channel" nor "group". With m_type
        // "groups", channels() is false and a chat of type "group" still gets in.
        if (chat.type == m_type || (!channels() && chat.type == QLatin1String("group")))
            m_away << chat;
    }
    rebuild();
    Q_EMIT awayLoaded();
}

// For a channel the navigator is looked up before the page is created, so without one no page is
// left without an owner. The task lasts until the pushed page gives its result.
QCoro::Task<> MyChatsScreen::makeNew()
{
    if (channels()) {
        ui::Navigator *navigator = ui::Navigator::of(this);
        if (!navigator)
            co_return;
        ui::RouteResult shown = navigator->push(new NewChannelScreen(m_services), {.name = QStringLiteral("new-channel"), .popOnEscape = true});
        co_await shown;
        co_return;
    }
    co_await startNewGroup(this, m_services);
}

// The chat is taken by value because loadAway() may clear m_away while the sheet is open. Closing
// the sheet without a choice gives no answer, and nothing happens.
QCoro::Task<> MyChatsScreen::awayActions(Chat chat)
{
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator)
        co_return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("away-actions"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 12);
    column->setSpacing(0);
    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    // The tiles hold the route weakly and check that it is active, so a tap that comes when the
    // sheet is gone or no longer active pops nothing. They also copy the id, since the arguments
    // of entry() end with that call.
    QPointer<ui::Route> route = result.route();
    const auto entry = [&](const QString &id, const QString &icon, const QString &title, const QString &subtitle, bool danger) {
        auto *tile = new ui::CleanTile({.icon = icon, .title = title, .subtitle = subtitle, .onTap = [route, id] {
                                                 if (route && route->isActive())
                                                     route->pop(QVariant(id));
                                             },
                                             .danger = danger, .accent = !danger});
        tile->setObjectName(QStringLiteral("away-") + id);
        column->addWidget(tile);
    };
    entry(QStringLiteral("back"), QStringLiteral("login"), QStringLiteral("Come back to the ") + kind(),
          QStringLiteral("It goes back on your chat list"), false);
    entry(QStringLiteral("delete"), QStringLiteral("delete_forever"), QStringLiteral("Delete the ") + kind(),
          QStringLiteral("For everyone. Asks for your login password"), true);
    QPointer<MyChatsScreen> self(this);
    const std::optional<QVariant> answer = co_await result;
    if (!self || !answer)
        co_return;
    if (answer->toString() == QLatin1String("back"))
        co_await comeBack(chat);
    else if (answer->toString() == QLatin1String("delete"))
        co_await deleteAway(chat);
}

// The error text is made in the catch block, but the notice waits until the screen is known to
// exist. On failure the chat stays in m_away, so its row can be tapped again.
QCoro::Task<> MyChatsScreen::comeBack(Chat chat)
{
    QPointer<MyChatsScreen> self(this);
    const qint64 chatId = chat.id;
    ChatPtr back;
    std::optional<QString> failure;
    try {
        back = co_await m_services.store().room(chatId)->comeBack();
    } catch (const ApiException &error) {
        failure = quillmar::failureText(error, QStringLiteral("open it"));
    }
    if (!self)
        co_return;
    if (failure) {
        if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
            host->showNotice({.text = *failure, .duration = 4s, .from = this});
        co_return;
    }
    // Taken out by hand, because store signals rebuild the page but do not refill m_away. Without
    // this the chat would stay under "Left, still yours" until the next load.
    m_away.removeIf([chatId](const Chat &away) { return away.id == chatId; });
    rebuild();
    m_services.chats().openChat(this, chatId);
}

// The deletion itself happens inside the proof's step, which gets the code and password from the
// prover. Only a true result removes the row; a false one leaves the list as it was.
QCoro::Task<> MyChatsScreen::deleteAway(Chat chat)
{
    QPointer<MyChatsScreen> self(this);
    const qint64 chatId = chat.id;
    std::shared_ptr<ChatRoom> room = m_services.store().room(chatId);
    signin::OwnerProof proof;
    proof.title = QStringLiteral("Delete «") + chat.title + QStringLiteral("»?");
    proof.message = QStringLiteral("The ") + kind() + QStringLiteral(" and all its messages are removed for everyone. This can't be undone.");
    proof.action = QStringLiteral("Delete");
    proof.danger = true;
    // The step holds the room by shared pointer and uses nothing of this screen. As a coroutine
    // lambda it reads room from the closure, so whoever runs it must keep proof.run alive until
    // the task ends.
    proof.run = [room](signin::OwnerSecret secret) -> QCoro::Task<> { co_await room->deleteChat(secret.code, secret.password); };
    const bool deleted = co_await m_prove(this, std::move(proof));
    if (!self || !deleted)
        co_return;
    m_away.removeIf([chatId](const Chat &away) { return away.id == chatId; });
    rebuild();
}

// Throws away the old page and makes a new one, so pointers to rows or cards must not be kept
// across calls.
void MyChatsScreen::rebuild()
{
    QLayout *slot = m_body->layout();
    ui::clearLayout(slot, ui::Dropped::hiddenLater);
    QPointer<MyChatsScreen> self(this);
    const QList<ChatPtr> mine = owned(), run = administered();
    auto *page = new ui::ScrollPage;
    // The empty page needs all three lists to be empty. Someone who has only left chats sees it
    // first, until loadAway() brings them in.
    if (mine.isEmpty() && run.isEmpty() && m_away.isEmpty()) {
        page->setCentred(true);
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("my-chats-empty"));
        auto *column = new QVBoxLayout(empty);
        column->setSpacing(12);
        column->addWidget(new IconDisc(channels() ? QStringLiteral("campaign") : QStringLiteral("groups"), 72, 34, 0.12), 0, Qt::AlignHCenter);
        auto *title = new ui::Text(QStringLiteral("No ") + kind() + QStringLiteral("s yet"), ui::Text::Role::titleLarge);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        auto *line = new ui::Text(channels() ? QStringLiteral("Channels you make, or are an admin of, show up here.")
                                             : QStringLiteral("Groups you make, or are an admin of, show up here."),
                                  ui::Text::Role::bodyMedium);
        line->setAlignment(Qt::AlignHCenter);
        line->setMaxLines(0);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(line);
        auto *button = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("New ") + kind());
        button->setObjectName(QStringLiteral("my-chats-empty-new"));
        button->setIcon(QStringLiteral("add"));
        connect(button, &ui::Control::clicked, this, [self] {
            if (self)
                startDetached(self->makeNew(), kPlace);
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        page->addSection(empty);
        slot->addWidget(page);
        return;
    }
    const auto rowOf = [&](const Chat &chat, std::function<void()> tap) {
        auto *row = new AvatarRow(chat.title, chat.photoUrl, secondLine(chat), m_services.photos());
        row->setObjectName(QStringLiteral("my-chat-") + QString::number(chat.id));
        connect(row, &ui::Control::clicked, this, tap);
        return row;
    };
    // Captures the id instead of the chat, so a row does not depend on the chat object it was made
    // from.
    const auto opens = [self](qint64 chatId) {
        return [self, chatId] {
            if (self)
                self->m_services.chats().openChat(self, chatId);
        };
    };
    // A group without rows gets no card, so a heading with a count of 0 does not appear.
    const auto block = [&](const QString &name, const QString &title, const QList<QWidget *> &rows, const QString &footer = {}) {
        if (rows.isEmpty())
            return;
        auto *card = new widgets::SectionCard({.title = title, .children = rows, .footer = footer});
        card->setObjectName(name);
        page->addSection(card);
    };
    QList<QWidget *> rows;
    for (const ChatPtr &chat : mine)
        rows << rowOf(*chat, opens(chat->id));
    block(QStringLiteral("my-chats-owner"), QStringLiteral("Owner · ") + QString::number(mine.size()), rows);
    rows.clear();
    for (const ChatPtr &chat : run)
        rows << rowOf(*chat, opens(chat->id));
    block(QStringLiteral("my-chats-admin"), QStringLiteral("Admin · ") + QString::number(run.size()), rows);
    rows.clear();
    for (const Chat &chat : std::as_const(m_away)) {
        // The row keeps its own copy of the chat, since the entry in m_away can be removed before
        // the tap is handled.
        rows << rowOf(chat, [self, chat] {
            if (self)
                startDetached(self->awayActions(chat), kPlace);
        });
    }
    block(QStringLiteral("my-chats-away"), QStringLiteral("Left, still yours · ") + QString::number(m_away.size()), rows,
          QStringLiteral("You left these, so they are off your chat list, but you are still the owner."));
    slot->addWidget(page);
}

} // namespace quillmar
