/*
 * Builds the chat chooser and runs the flow that uses it. Search edits rebuild the list at once,
 * while store signals go through scheduleRebuild(), which merges them; rebuild() then recreates
 * the whole page from the store. A click on a row goes to choose(), which pops the route with the
 * chat id. addBotAsAdmin() awaits that id, looks up the bot's member record and pushes the rights
 * editor, checking after both waits that its caller still exists.
 */
#include "screens/bots/ChooseChatScreen.h"

#include "screens/bots/AddBotAsAdmin.h"
#include "theme/Theme.h"
#include "screens/groups/AdminKit.h"
#include "screens/groups/AdminRightsScreen.h"
#include "screens/groups/AvatarRow.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Layouts.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/SearchLine.h"
#include "ui/Text.h"
#include "widgets/SectionCard.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::botadmin {

ChooseChatScreen::ChooseChatScreen(Services &services, PublicUser bot, bool channels, QWidget *parent)
    : QWidget(parent), m_services(services), m_bot(std::move(bot)), m_channels(channels)
{
    setObjectName(QStringLiteral("choose-chat"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new ui::AppBar(title(channels), this);
    m_bar->setBackLeaving(this);
    column->addWidget(m_bar);
    m_search = new groups::PeopleSearchField(searchHint(channels), false, this);
    m_search->setObjectName(QStringLiteral("choose-chat-search"));
    auto *searchBox = new QWidget(this);
    auto *searchRow = new QVBoxLayout(searchBox);
    searchRow->setContentsMargins(24, 0, 24, 8);
    searchRow->addWidget(m_search);
    column->addWidget(searchBox);
    connect(m_search, &QLineEdit::textChanged, this, &ChooseChatScreen::rebuild);
    m_body = new QWidget(this);
    // Handing the parent to the constructor installs the layout on m_body; rebuild() fetches it
    // through m_body->layout().
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);
    ChatStore &store = services.store();
    // One store update may raise several of these signals, so they queue a rebuild instead of
    // running it directly.
    connect(&store, &ChatStore::chatChanged, this, &ChooseChatScreen::scheduleRebuild);
    connect(&store, &ChatStore::chatsInserted, this, &ChooseChatScreen::scheduleRebuild);
    connect(&store, &ChatStore::chatsRemoved, this, &ChooseChatScreen::scheduleRebuild);
    connect(&store, &ChatStore::chatsReset, this, &ChooseChatScreen::scheduleRebuild);
    // Must come last: rebuild() uses both m_search and m_body.
    rebuild();
}

void ChooseChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes to the search while it shows.
    if (searchShown())
        m_search->setFocus(Qt::OtherFocusReason);
}

void ChooseChatScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

// Asks the store anew on each call, so the result reflects the chats at that moment rather than
// those the page was last built from.
QList<ChatPtr> ChooseChatScreen::eligible() const
{
    return eligibleChats(m_services.store().allChats(), m_channels);
}

QList<ChatPtr> ChooseChatScreen::listed() const
{
    return searched(eligible(), m_search->text());
}

bool ChooseChatScreen::searchShown() const
{
    // Reads the flag that rebuild() sets on the box around the field. isHidden() gives the right
    // answer even before the page itself is on screen, when isVisible() would still be false.
    return !m_search->parentWidget()->isHidden();
}

void ChooseChatScreen::choose(qint64 chatId)
{
    // Pops only while this page's own route is the active one, so a late call cannot close another
    // page. The id travels as a QVariant, which addBotAsAdmin() reads back with toLongLong().
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this); route && route->isActive())
            route->pop(QVariant(chatId));
}

void ChooseChatScreen::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // Runs once control is back in the event loop: three store signals in a row give one rebuild.
    // With `this` as its context the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so a change that arrives during the rebuild can queue another
        // one.
        m_rebuildQueued = false;
        rebuild();
    });
}

// Drops the old page and builds one of three: a centred note when no chat is eligible, the intro
// with a "no match" line when the search leaves nothing, or the intro with a card of rows.
void ChooseChatScreen::rebuild()
{
    QLayout *slot = m_body->layout();
    ui::clearLayout(slot, ui::Dropped::hiddenLater);
    const QList<ChatPtr> all = eligible();
    // Counted before the search, so the field does not vanish while it narrows the list.
    const bool withSearch = all.size() >= kSearchFrom;
    // Hides the box around the field and not just the field, so its margins take no space either.
    m_search->parentWidget()->setVisible(withSearch);
    auto *page = new ui::ScrollPage;
    page->setObjectName(QStringLiteral("choose-chat-page"));
    if (all.isEmpty()) {
        page->setCentred(true);
        auto *none = new ui::Text(noneAtAll(m_channels), ui::Text::Role::bodyLarge);
        none->setObjectName(QStringLiteral("choose-chat-none"));
        none->setMaxLines(0);
        none->setAlignment(Qt::AlignHCenter);
        none->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        auto *box = new QWidget;
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(32, 0, 32, 0);
        boxColumn->addWidget(none);
        page->addSection(box);
        slot->addWidget(page);
        return;
    }
    auto *line = new ui::Text(intro(m_bot), ui::Text::Role::bodyMedium);
    line->setObjectName(QStringLiteral("choose-chat-intro"));
    line->setMaxLines(0);
    line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    page->addSection(line);
    // A hidden field can still hold text typed when there were more chats. It is ignored then, so
    // the list is not narrowed by a query the user cannot see.
    const QList<ChatPtr> shown = searched(all, withSearch ? m_search->text() : QString());
    if (shown.isEmpty()) {
        auto *empty = new ui::Text(noMatch(m_channels, m_search->text()), ui::Text::Role::bodyMedium);
        empty->setObjectName(QStringLiteral("choose-chat-no-match"));
        empty->setMaxLines(0);
        page->addSection(empty, {}, ui::Gap::tight);
    }
    if (!shown.isEmpty()) {
        QList<QWidget *> rows;
        QPointer<ChooseChatScreen> self(this);
        for (const ChatPtr &chat : shown) {
            auto *row = new AvatarRow(chat->displayName(), chat->photoUrl, chat->sizeLine(), m_services.photos());
            row->setObjectName(QStringLiteral("choose-chat-") + QString::number(chat->id));
            // The handler keeps the id alone, so it does not hold on to the chat record.
            const qint64 chatId = chat->id;
            connect(row, &ui::Control::clicked, this, [self, chatId] {
                if (self)
                    self->choose(chatId);
            });
            rows << row;
        }
        auto *card = new widgets::SectionCard({.children = rows});
        card->setObjectName(QStringLiteral("choose-chat-list"));
        page->addSection(card);
    }
    slot->addWidget(page);
}

// `bot` is taken by value, so the coroutine keeps its own copy across the waits; `services` is a
// reference and must outlive the whole flow. Without a context or a navigator it ends at once.
QCoro::Task<> addBotAsAdmin(QWidget *context, Services &services, PublicUser bot, bool channels)
{
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    QPointer<QWidget> caller(context);
    auto *chooser = new ChooseChatScreen(services, bot, channels);
    ui::RouteResult chosen =
        navigator->push(chooser, {.name = QStringLiteral("choose-chat"), .popOnEscape = true, .swipeBack = true});
    const std::optional<QVariant> answer = co_await chosen;
    // Ends quietly when the page was left without a choice, or when the caller was destroyed in
    // the meantime.
    if (!caller || !answer)
        co_return;
    const qint64 chatId = answer->toLongLong();
    const std::optional<Member> member = co_await botMember(services.store(), chatId, bot);
    if (!caller || !member)
        co_return;
    // The navigator is looked up again because the pointer from the start is unguarded and two
    // waits have passed since.
    navigator = ui::Navigator::of(caller);
    if (!navigator)
        co_return;
    ui::RouteResult edited =
        navigator->push(new groups::AdminRightsScreen(services, chatId, *member), {.name = QStringLiteral("admin-rights"), .popOnEscape = true});
    // Waits for the editor to close, so the task completes with the whole flow; the editor's
    // result is not used.
    co_await edited;
}

} // namespace quillmar::botadmin
