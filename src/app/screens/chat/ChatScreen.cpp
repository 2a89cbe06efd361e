/*
 * Builds a chat page from its backdrop, message list, composer and replacement bar, and keeps them
 * in step with one room of the chat store. Signals of the room and the store lead to refresh,
 * which hands the chat and its lookups to the list and goes on to refreshMessages and refreshBars,
 * where the pins, bottom bar and reply keyboard are chosen anew. Loading has two stages: the
 * constructor starts on the cached messages, and afterSlide, set off by showEvent, fetches the
 * newest. The coroutines written here hold the page by QPointer, as it can be closed while they
 * wait.
 */
#include "screens/chat/ChatScreen.h"
#include "state/ChatRoom.h"

#include "screens/chat/BotChat.h"
#include "screens/chat/BotIntro.h"
#include "screens/chat/composer/InlinePanel.h"
#include "screens/chat/ChatBars.h"
#include "screens/chat/ChatBottomBar.h"
#include "screens/chat/header/ChatHeader.h"
#include "screens/chat/header/ChatHeaderFade.h"
#include "screens/chat/header/ChatLiveBanner.h"
#include "screens/chat/header/HeaderFace.h"
#include "screens/chat/header/PinnedBar.h"
#include "screens/chat/header/Reveal.h"
#include "screens/chat/ChatKeys.h"
#include "screens/chat/menu/MessageMenu.h"
#include "screens/chat/list/QuickReactionTaps.h"
#include "screens/chat/list/ListTouch.h"
#include "screens/chat/list/SwipeToReply.h"
#include "screens/chat/composer/ChatEmojiPanel.h"
#include "screens/chat/ChatPageRoute.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/composer/DropFiles.h"
#include "screens/chat/list/Dust.h"
#include "screens/chat/list/DustField.h"
#include "screens/chat/menu/HeldReactions.h"
#include "screens/chat/JoinMute.h"
#include "screens/chat/parts/LinkPreviewCards.h"
#include "screens/chat/parts/MediaTileContext.h"
#include "screens/chat/parts/RoundNotes.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/menu/MessageActions.h"
#include "screens/chat/menu/Reactors.h"
#include "screens/chat/menu/Selection.h"

#include "screens/chat/list/MessageList.h"
#include "screens/media/MediaGalleryScreen.h"
#include "screens/groups/AdminPages.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/Appearance.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "api/ApiException.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/ListRow.h"
#include "ui/Text.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "platform/Platform.h"
#include "ui/Tooltip.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/NowPlayingBar.h"
#include "widgets/Opening.h"
#include "ui/Paint.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// The header is not in the layout: this height is the layout's top margin and also the top of the
// backdrop and the dust. The title and subtitle have fixed offsets of their own in paintEvent, so
// a new height needs those looked at too.
constexpr int headerHeight = 56;

} // namespace

// The order of construction matters: the sending object takes the composer, the bot, selection and
// key helpers take the sending object or the list, and the refresh near the end reaches into most
// of them. The helpers get the screen as parent and go with it. `openAtSeq` is jumped to after the
// first load; `botStart` waits until startBot sends it.
ChatScreen::ChatScreen(Services &services, qint64 chatId, QWidget *parent, std::optional<qint64> openAtSeq,
                       QString botStart)
    : QWidget(parent), m_services(services), m_chatId(chatId), m_room(services.store().room(chatId)),
      m_openAtSeq(openAtSeq), m_botStart(std::move(botStart))
{
    // Tells Qt not to clear the background first, which obliges paintEvent to fill the whole page.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, headerHeight, 0, 0);
    layout->setSpacing(0);
    // Behind the messages: the chat's backdrop, the crowd kind for groups and channels, which
    // always take the default background (only a private chat has one of its own).
    {
        // A chat the store does not know yet is taken for a private one. The kind is settled here
        // once; refresh does not revisit it.
        const ChatPtr known = services.store().chat(chatId);
        const bool multi = known && known->isMulti();
        m_backdrop = new ChatBackdrop(&services.appearance(), multi ? BackdropKind::Crowd : BackdropKind::Person,
                                      multi ? std::nullopt : std::optional<qint64>(chatId), this);
        m_backdrop->lower();
    }
    m_nowPlaying = new NowPlayingBar(&services.voice(), this); // what the voice player plays, atop the column
    layout->addWidget(m_nowPlaying);
    // Under the header: the pinned messages, then the live banner, each in its growing slot.
    m_pinned = new chat::PinnedBar(this);
    m_pinned->hide();
    connect(m_pinned, &ui::Control::clicked, this, &ChatScreen::tapPinned);
    connect(m_pinned, &chat::PinnedBar::unpinAsked, this, &ChatScreen::unpinShown);
    layout->addWidget(new chat::Reveal(m_pinned, this));
    layout->addWidget(new chat::Reveal(new chat::ChatLiveBanner(services, chatId, this), this)); // above the join requests
    m_requests = new chat::JoinRequestsBar(&services.appearance(), this);
    m_requests->hide();
    connect(m_requests, &chat::JoinRequestsBar::reviewAsked, this,
            [this](qint64 chatId) { openCompact(this, new groups::JoinRequestsScreen(m_services, chatId)); });
    layout->addWidget(m_requests);
    // Hiding the requests is remembered in the appearance settings, so the bar is weighed again
    // when that changes.
    connect(&services.appearance(), &Appearance::requestsHidden, this, &ChatScreen::refreshBars);
    m_list = new chat::MessageListView(this);
    // Leaves the viewport unfilled, so the backdrop lowered beneath it can be seen between the
    // messages.
    m_list->viewport()->setAutoFillBackground(false);
    // Media tiles and content tiles both report through galleryAsked, so its handler below is the
    // one place here that opens the gallery.
    m_list->setMediaTiles(chat::mediaTilesFor(m_services, this, [this](const MessagePtr &m) { Q_EMIT galleryAsked(m); }));
    m_list->setRoundNotes(chat::roundNotesFor(m_services));
    m_list->setStickers(&m_services.api(), &m_services.photos());
    m_list->setLinkCards(chat::linkCardsFor(m_services));
    m_list->setContentTiles(chat::contentTilesFor(m_services, this, [this](const MessagePtr &m) { Q_EMIT galleryAsked(m); }));
    connect(m_list, &chat::MessageListView::replyTapped, this, &ChatScreen::jumpTo);
    connect(this, &ChatScreen::galleryAsked, this, [this](MessagePtr message) {
        // The tile's picture and place, for the photo's flight into the gallery and back.
        std::optional<GalleryStart> start;
        if (message)
            start = galleryStartIn(*m_list, *message);
        // The gallery's "Reply" (it closes itself first) starts a reply to that message here.
        auto reply = [screen = QPointer<ChatScreen>(this)](MessagePtr replied) {
            // The gallery may answer after this page has gone; the reply is then dropped.
            if (screen)
                screen->m_sending->startReply(std::move(replied));
        };
        startDetached(openGallery(this, m_services, std::move(message), std::move(start), std::move(reply)),
                      QStringLiteral("gallery"));
    });
    layout->addWidget(m_list, 1);
    m_dust = new chat::DustController(this);
    m_dustField = new chat::DustField(*m_dust, this);
    m_list->setDust(m_dust);
    m_composer = new chat::Composer(this);
    m_composer->setMediaSources(&m_services.media(), &m_services.photos());
    m_composer->setLinkPreviews(&m_services.api());
    layout->addWidget(m_composer);
    m_bar = new chat::ReplacementBar(this);
    m_bar->hide();
    layout->addWidget(m_bar);
    connect(m_bar, &chat::ReplacementBar::acted, this, &ChatScreen::actOnBar);
    m_keys = new chat::ReplyKeyboardView(this);
    m_keys->hide();
    layout->addWidget(new chat::Reveal(m_keys, this));
    connect(m_keys, &chat::ReplyKeyboardView::pressed, this, &ChatScreen::pressReplyKey);

    m_menuButton = new ui::IconButton(QStringLiteral("more_vert"), QStringLiteral("More"), this);
    connect(m_menuButton, &ui::Control::clicked, this, &ChatScreen::openMenu);
    // Shown when the page can go back (a pushed page, not the first one of a pane).
    m_back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
    ui::Tooltip::attach(m_back, QStringLiteral("Back"));
    m_back->hide();
    connect(m_back, &ui::Control::clicked, this, &ChatScreen::goBack);
    m_face = new chat::HeaderFace(m_services, this);
    m_newest = new ui::IconButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Newest messages"), this);
    m_newest->setFilled(true);
    // A press with the mouse leaves the focus where the user types; the keyboard still reaches it.
    m_newest->setFocusPolicy(Qt::TabFocus);
    ui::Tooltip::attach(m_newest, QStringLiteral("Newest messages"));
    m_newest->hide();
    m_list->installEventFilter(this);
    connect(m_newest, &ui::Control::clicked, m_list, &chat::MessageListView::toBottom);
    auto followScroll = [this] {
        const bool wanted = m_list->wantsNewestButton();
        if (wanted == m_newest->isVisible())
            return;
        // Read before the button is hidden: Qt takes the focus from a widget as it hides, and the
        // answer would then be false.
        const bool hadFocus = m_newest->hasFocus();
        m_newest->setVisible(wanted);
        if (hadFocus) // pressed from the keyboard: the typing goes on in the field
            focusComposer();
    };
    connect(m_list, &ui::ListView::scrolled, this, followScroll);

    ChatStore &store = m_services.store();
    store.openChatId = chatId; // what arrives here now is seen
    // Filled in before textChanged is connected further down, so restoring the draft does not run
    // the handler that drops it.
    m_composer->setText(m_room->draft()); // the caret after the kept text
    m_sending = new chat::ChatSending(store, chatId, *m_composer, this);
    m_sending->setLocationParts(&m_services.photos(), &m_services.live());
    m_sending->setToBottom([this] { m_list->scrollToBottom(); });
    connect(m_sending, &chat::ChatSending::panelToggled, this, &ChatScreen::refreshBars); // the keys give way to the panel
    chat::wireEmojiPanel(*m_composer, *m_sending, m_services, this);
    // The bots' views: command suggestions and inline results above the composer.
    m_bots = new chat::BotChat(m_services, chatId, *m_composer, *m_sending, this);
    m_bots->setToBottom([this] { m_list->toBottom(); });
    m_bots->setListArea(m_list);
    // Both insertions use the composer's index at that moment, so the second lands below the
    // first. From the top the order is suggestions, inline panel, composer.
    layout->insertWidget(layout->indexOf(m_composer), new chat::Reveal(&m_bots->suggestions(), this));
    layout->insertWidget(layout->indexOf(m_composer), &m_bots->inlinePanel());
    connect(m_bots, &chat::BotChat::snacked, this, &ChatScreen::snack);
    connect(m_bots, &chat::BotChat::keyboardUsed, this, [this](MessagePtr message) {
        // Handed to replyKeyboardIn as the dismissed key. The scan ends at that message, so its
        // keys go and no older keyboard takes their place.
        m_usedKeyboard = chat::messageKey(*message);
        refreshBars();
    });
    m_actions = new chat::MessageActions(m_services, chatId, *m_sending, this);
    m_actions->setAlbumOf([this](const MessagePtr &message) { return albumOf(message); });
    connect(m_actions, &chat::MessageActions::snacked, this, &ChatScreen::snack);
    m_joinMute = new chat::JoinMute(store, chatId, this);
    connect(m_joinMute, &chat::JoinMute::snacked, this, &ChatScreen::snack);
    connect(m_joinMute, &chat::JoinMute::changed, this, [this] {
        m_list->setJoinedHere(joinedHere());
        refreshBars();
        update(); // the empty text may change
    });
    // Reaction chips toggle through the one reaction path, and list who reacted.
    connect(m_list, &chat::MessageListView::chipTapped, this, [this](MessagePtr message, const QString &emoji) {
        startDetached(m_actions->reactTo(std::move(message), emoji), QStringLiteral("ChatScreen.chip"));
    });
    connect(m_list, &chat::MessageListView::chipHeld, this, [this](MessagePtr message) {
        startDetached(chat::showReactors(this, m_services.api(), &m_services.photos(), std::move(message)),
                      QStringLiteral("ChatScreen.reactors"));
    });
    m_selection = new chat::MessageSelection(m_services, chatId, *m_list, this);
    new chat::ChatHeaderFade(m_selection->bar(), this);
    m_selection->setAlbumOf([this](const MessagePtr &message) { return albumOf(message); });
    m_selection->setKeyTarget(&m_composer->field());
    // A press held on a round note's face selects as a held press on the list does.
    m_list->setNoteHold({.start = [this](QPoint at) { m_selection->dragStart(at, false); },
                         .move = [this](QPoint at) { m_selection->dragMove(at); },
                         .end = [this] { m_selection->dragEnd(); }});
    m_heldReactions = new chat::HeldReactions(store, chatId, *m_selection, *m_list, *m_actions, this);
    connect(m_selection, &chat::MessageSelection::snacked, this, &ChatScreen::snack);
    connect(m_actions, &chat::MessageActions::selectAsked, m_selection, &chat::MessageSelection::toggle);
    connect(m_selection, &chat::MessageSelection::replyAsked, m_sending, &chat::ChatSending::startReply);
    connect(m_selection, &chat::MessageSelection::moreAsked, this,
            [this](MessagePtr message, QPoint) { openActions(std::move(message)); });
    m_header = new chat::ChatHeaderActions(m_services, chatId, this);
    m_header->jumpTo = [this](qint64 seq) { jumpTo(seq); };
    m_header->snack = [this](const QString &text) { snack(text); };
    m_header->mute = [this](qint64) { return m_joinMute->mute(); };
    m_headerBar = new chat::ChatHeaderBar(*m_header, this);
    m_header->followTaps(*m_list);
    connect(m_list, &chat::MessageListView::stickerTapped, this, [this](MessagePtr, qint64 setId) {
        startDetached(m_header->openStickerSet(QString::number(setId)), QStringLiteral("ChatScreen.stickerSet"));
    });
    m_chatKeys = new chat::ChatKeys(store, chatId, *m_selection, *m_sending, *m_list, this);
    // The field and the list are watched themselves, because a filter on the screen alone would
    // see a key only after they had let it pass.
    m_chatKeys->watch(&m_composer->field());
    m_chatKeys->watch(m_list);
    m_chatKeys->searchChat = [this] { startDetached(m_header->searchChat(), QStringLiteral("ChatScreen.search")); };
    m_chatKeys->jumpTo = [this](qint64 seq) { jumpTo(seq); };
    m_taps = new chat::QuickReactionTaps(*m_actions, this);
    m_taps->toggleSelect = [this](MessagePtr message) { m_selection->toggle(message); };
    m_taps->selecting = [this] { return m_selection->selecting(); };
    m_taps->openMenu = [this](MessagePtr message, QPointF at) { openActions(std::move(message), at); };
    // The chat is looked up at each call, so the handlers work with the store's present record and
    // not with the one from construction.
    m_taps->watch(*m_list, [this] { return m_services.store().chat(m_chatId); });
    // A right click on a message opens its context menu at the pointer.
    new ui::RightClick(m_list->viewport(), [this](QPoint windowPos) {
        // The click comes in window coordinates, while the list expects those of its viewport. A
        // chip under the pointer takes the click before the message does.
        if (m_list->chipMenu(m_list->viewport()->mapFrom(window(), windowPos)))
            return; // a chip's own menu: who reacted
        const MessagePtr message = messageAt(m_list->viewport()->mapFrom(window(), windowPos));
        if (!message || message->isService())
            return;
        startDetached(m_actions->rightClick(message, windowPos),
                      QStringLiteral("ChatScreen.rightClick"));
    });
    // Last on the viewport, so touches are told apart before the list's other handlers run.
    m_touch = new chat::ListTouch(*m_list, *m_selection, *m_taps, [this] { return m_services.store().chat(m_chatId); }, this);
    m_taps->release = [this] { m_touch->release(); };
    connect(&m_touch->swipe(), &chat::SwipeToReply::replied, m_sending, &chat::ChatSending::replyBySwipe);
    new chat::DropFiles(
        this, [this] { return m_sending->dropEnabled(); },
        [this](QStringList paths) {
            startDetached(m_sending->sendDropped(std::move(paths)), QStringLiteral("ChatScreen.sendDropped"));
        });
    connect(&m_composer->field(), &QPlainTextEdit::textChanged, this, [this] {
        // An emptied field drops the kept draft at once; other text is kept at tear-down.
        if (m_composer->text().trimmed().isEmpty() && !m_room->draft().isEmpty())
            m_room->setDraft(QString());
    });
    // The chat's own record and its messages, by its room's signals: the list takes the messages
    // and builds only the rows of those that changed.
    ChatRoom *room = m_room.get();
    // QList shares its data until one side writes, so the same data pointer and size mean that the
    // list was already given this state. If the room has made three changes before their signals
    // arrive, the first signal does the pass and the other two return early. Before the chat is
    // known the test is skipped, and refreshMessages returns by itself.
    auto followMessages = [this] {
        // One step's signals (a change per message) need one pass: the list already shows this one.
        const QList<MessagePtr> messages = m_room->messages();
        const QList<MessagePtr> &shown = m_list->shownMessages();
        if (m_hadChat && shown.size() == messages.size() && shown.constData() == messages.constData())
            return;
        refreshMessages();
    };
    connect(room, &ChatRoom::messagesInserted, this, followMessages);
    connect(room, &ChatRoom::messagesRemoved, this, followMessages);
    connect(room, &ChatRoom::messageChanged, this, followMessages);
    connect(room, &ChatRoom::messagesReset, this, followMessages);
    connect(room, &ChatRoom::chatChanged, this, &ChatScreen::refresh);
    connect(room, &ChatRoom::chatRemoved, this, &ChatScreen::refresh);
    connect(room, &ChatRoom::typingChanged, this, &ChatScreen::refresh);
    connect(&store, &ChatStore::chatsReset, this, &ChatScreen::refresh);
    connect(&store, &ChatStore::connectionStatusChanged, this, &ChatScreen::refresh);
    // A send the service refused says why.
    connect(&store, &ChatStore::sendError, this, &ChatScreen::snack);
    connect(&store, &ChatStore::usersChanged, this, &ChatScreen::refresh);
    connect(m_list, &chat::MessageListView::wantsOlder, this, [this] {
        startDetached(m_room->loadOlder(), QStringLiteral("ChatScreen.loadOlder"));
    });
    connect(m_list, &chat::MessageListView::linkTapped, this, [this](const QString &link) {
        startDetached(m_header->openLink(link), QStringLiteral("ChatScreen.openLink"));
    });
    connect(m_list, &chat::MessageListView::commandTapped, this, &ChatScreen::tapCommand);
    connect(m_list, &chat::MessageListView::sayHi, this, [this] {
        startDetached(m_room->send(QStringLiteral("Hi 👋")), QStringLiteral("ChatScreen.sayHi"));
    });
    auto followTheme = [this] {
        m_list->setDark(theme::CurrentTheme::instance().brightness() == Brightness::Dark);
        // Inline keyboards: their tiles over the chat's backdrop; a tap reaches the bot side only.
        const ChatPtr known = m_services.store().chat(m_chatId);
        // The chat id is passed by the same rule as for the backdrop: none for a group or channel,
        // the chat's own for a private or unknown chat. The tiles would otherwise be matched to
        // another background.
        m_list->setBotKeyboard(botButtonsFill(this, &m_services.appearance(),
                                              known && known->isMulti() ? std::nullopt : std::optional<qint64>(m_chatId)),
                               [this](MessagePtr message, InlineButton button) {
                                   return m_bots->pressButton(std::move(message), std::move(button));
                               });
        update();
    };
    followTheme();
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, followTheme);
    // The first fill, from what the store already has. It stands after the parts it touches have
    // been created.
    refresh();

    // The cached messages at once; the service's newest once the page stands still.
    QPointer<ChatScreen> self(this);
    // The lambda captures nothing on purpose: arguments are kept in the coroutine's frame, while
    // captures would go with the lambda object, which is gone once the constructor returns.
    // `store` is kept as a reference and must outlive the wait.
    auto prime = [](QPointer<ChatScreen> self, ChatStore &store, qint64 chatId) -> QCoro::Task<> {
        co_await store.room(chatId)->prime();
        if (!self)
            co_return;
        // Set before refresh, as emptyText and the bots' refresh read it. The signal that follows
        // ends a held entrance.
        self->m_primed = true;
        self->refresh();
        emit self->primedChanged();
    };
    startDetached(prime(self, store, chatId), QStringLiteral("ChatScreen.prime"));
}

ChatScreen::~ChatScreen()
{
    // Another chat's screen may have become the open one meanwhile: its marker stays.
    if (m_services.store().openChatId == m_chatId)
        m_services.store().openChatId.reset();
    // Possible here because Qt deletes child objects in the base destructor, after this body: the
    // composer and the sending object still exist.
    saveDraft();
}

// Does its work once, whichever caller comes first. showEvent can arm both the route's settled
// signal and a fallback timer, and the later of the two finds m_slid set.
void ChatScreen::afterSlide()
{
    if (m_slid)
        return;
    m_slid = true;
    m_list->setSlid(true);
    chat::preloadEmoji();
    QPointer<ChatScreen> self(this);
    auto load = [](QPointer<ChatScreen> self, ChatStore &store, qint64 chatId) -> QCoro::Task<> {
        co_await store.room(chatId)->loadMessages();
        // A page closed or hidden during the fetch goes no further: it is not reported as loaded,
        // its messages are not marked read and the opening jump is not made.
        if (!self || !self->isVisible())
            co_return;
        self->m_loaded = true;
        self->refresh();
        emit self->loadedChanged();
        // What the user now sees counts as read.
        store.room(chatId)->markRead();
        // After the load, so a target among the newest messages is found without paging back. The
        // flag keeps this jump to a single time.
        if (self->m_openAtSeq && !self->m_jumped) {
            self->m_jumped = true;
            self->jumpTo(*self->m_openAtSeq);
        }
    };
    startDetached(load(self, m_services.store(), m_chatId), QStringLiteral("ChatScreen.loadMessages"));
}

// Makes an unparented page for the same chat, which the caller has to place or delete. The start
// parameter is passed as it is now, so one that was already sent is not pending again; the opening
// seq is passed unchanged, and the new page jumps to it too.
ChatScreen *ChatScreen::fresh() const
{
    return new ChatScreen(m_services, m_chatId, nullptr, m_openAtSeq, m_botStart);
}

// Trimming decides whether there is a draft but does not alter it: " hi " is kept with its spaces,
// while three spaces count as blank and clear an earlier draft.
void ChatScreen::saveDraft()
{
    // Written after the tear-down, so the store's listeners hear of it outside it.
    if (m_sending->editing()) // an edit's words are the message's, not a draft
        return;
    // A blank text removes what was kept.
    const QString text = m_composer->text().trimmed().isEmpty() ? QString() : m_composer->text();
    ChatStore *store = &m_services.store();
    if (text.isEmpty() && m_room->draft().isEmpty())
        return;
    // The lambda holds values and the store but not `this`, since the page is gone when it runs.
    // With the store as context object, Qt drops the call if the store is destroyed first.
    QTimer::singleShot(0, store, [store, id = m_chatId, text] { store->room(id)->setDraft(text); });
}

// Reads the store afresh instead of taking details from a signal, so the chat, typing, connection
// and user signals can all end here. While the chat has never been known it returns without
// touching a widget; once it has been, a missing chat means it was removed.
void ChatScreen::refresh()
{
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat) {
        // The chat went (deleted elsewhere, left): a screen that showed it closes.
        if (m_hadChat && !m_closing) {
            // Several signals may report the same removal, and the flag lets them queue one close.
            // The pop waits for the event loop because this code runs inside a signal of the room
            // or the store, and popping can lead to the page's deletion under its caller. The
            // first page of a navigator stays.
            m_closing = true;
            QPointer<ChatScreen> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self)
                    return;
                if (auto *navigator = ui::Navigator::of(self))
                    if (ui::Route *route = navigator->routeOf(self); route && !route->isFirst())
                        route->pop();
            });
        }
        return;
    }
    m_hadChat = true;
    m_headerBar->setChat(*chat);
    m_face->set(*chat);
    layOutHeader();
    const chat::Subtitle subtitle = chat::chatSubtitle(
        {.chat = *chat, .connecting = store.showConnecting(), .typing = m_room->typingText()});
    if (m_title != chat->displayName() || m_subtitle != subtitle.text || m_subtitlePrimary != subtitle.primary) {
        m_title = chat->displayName();
        m_subtitle = subtitle.text;
        m_subtitlePrimary = subtitle.primary;
        // The call above measured the old title. The seal and the speaker stand where the title
        // ends, so they are placed again for the new one.
        layOutHeader();
        update(0, 0, width(), headerHeight);
    }
    chat::MessageListView::Inputs inputs;
    // Without a known user id 0 is used, here as in refreshBars and replyKeyboard.
    inputs.myId = store.myId().value_or(0);
    // A copy, so the tick lookup handed to the list does not depend on how long the store keeps
    // this record. Each refresh hands over a new one.
    const Chat snapshot = *chat;
    inputs.ticks = [snapshot](const ChatMessage &message) { return labels::ticksFor(snapshot, message); };
    inputs.name = [&store](const ChatMessage &message) { return labels::senderName(store.labelReads(), message, false); };
    inputs.repliedTo = [this](qint64 seq) { return m_room->findBySeq(seq); };
    inputs.isBot = [&store](qint64 userId) {
        const UserRef user = store.user(userId);
        return user && user->isBot;
    };
    inputs.emojiClient = &m_services.api();
    inputs.serviceText = [&store](const ChatMessage &message) { return labels::serviceText(store.labelReads(), message); };
    inputs.viewed = [this](qint64 seq) { m_room->reportView(seq); };
    inputs.userName = [&store](qint64 userId) { return labels::nameOf(store.labelReads(), userId, false); };
    inputs.sender = [&store](qint64 userId) { return store.user(userId); };
    inputs.photos = &m_services.photos();
    m_list->setChat(*chat, std::move(inputs));
    // After setChat, so the rows are built with the new chat and lookups rather than the previous
    // ones.
    refreshMessages();
}

void ChatScreen::refreshMessages()
{
    if (!m_hadChat)
        return;
    // The empty text depends on the list's row count, so it is asked for before and after the
    // messages go in, and the page repaints when it comes or goes. The flag speaks of the text:
    // true means that none was showing.
    const bool wasEmpty = emptyText().isEmpty();
    m_list->setMessages(m_room->messages());
    if (wasEmpty != emptyText().isEmpty())
        update();
    // Messages decide the bars too: the user's first message in a bot chat ends the start button,
    // and a bot's message can bring a keyboard.
    refreshBars();
}

// Works out the pin from the chat's pinned seqs and m_pinIndex at each call and keeps no copy. A
// refresh, a tap and an unpin therefore mean the same pin as long as neither has changed.
std::optional<chat::PinnedShown> ChatScreen::shownPin() const
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    if (!chat)
        return std::nullopt;
    return chat::pinnedShown(chat->pinnedSeqs, m_pinIndex, [this](qint64 seq) { return m_room->findBySeq(seq); });
}

void ChatScreen::refreshPinned()
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    const std::optional<chat::PinnedShown> shown = shownPin();
    // A pin on show implies a chat, because shownPin returns none without one; `chat` needs no
    // test of its own here.
    if (shown)
        m_pinned->setShown(*shown, chat->canPin());
    // True when the bar is hidden with a pin to show, or the reverse. isHidden is used because
    // isVisible is false for a child as long as the page itself is not on screen.
    if (m_pinned->isHidden() == bool(shown))
        m_pinned->setVisible(bool(shown));
}

// Deleting a child widget also removes it from its parent and layout. The pointer is cleared, so a
// second call deletes null, which does nothing.
void ChatScreen::dropNowPlayingBar()
{
    delete m_nowPlaying;
    m_nowPlaying = nullptr;
}

void ChatScreen::tapPinned()
{
    const std::optional<chat::PinnedShown> shown = shownPin();
    if (!shown)
        return;
    // Jumps to the pin that was on show when tapped, then moves the index on, so repeated taps
    // walk through the pins. With a single pin the index stays.
    jumpTo(shown->seq);
    if (shown->count > 1) {
        m_pinIndex = shown->next;
        refreshPinned();
    }
}

void ChatScreen::unpinShown()
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    const std::optional<chat::PinnedShown> shown = shownPin();
    // The pin is tested first: without a chat there is no pin, so `chat` is not reached when it is
    // null.
    if (!shown || !chat->canPin())
        return;
    // The room is held by shared pointer, so it lives through the wait even if the page does not.
    // The failure is carried out of the catch block and shown where the page has been tested.
    auto unpin = [](QPointer<ChatScreen> self, std::shared_ptr<ChatRoom> room, qint64 seq) -> QCoro::Task<> {
        std::optional<ApiException> failure;
        try {
            co_await room->pin(seq, true);
        } catch (const ApiException &e) {
            failure.emplace(e);
        }
        // The service's own detail is preferred. Without one, a failure with the code "x" reads
        // "Something went wrong (x)".
        if (self && failure)
            self->snack(failure->detail.value_or(QStringLiteral("Something went wrong (") + failure->code
                                                 + QStringLiteral(")")));
    };
    startDetached(unpin(QPointer<ChatScreen>(this), m_room, shown->seq), QStringLiteral("ChatScreen.unpin"));
}

void ChatScreen::refreshBars()
{
    // Ahead of the chat test, so the pinned bar is also hidden when the store no longer has the
    // chat.
    refreshPinned();
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat)
        return;
    const QList<MessagePtr> &messages = m_room->messages();
    const qint64 me = store.myId().value_or(0);
    // Looks through the messages the room holds now, so an older one of the user's that is not
    // loaded does not count.
    const bool sentHere = std::any_of(messages.begin(), messages.end(),
                                      [me](const MessagePtr &m) { return m->senderId == me; });
    const chat::BottomBar bar = chat::bottomBarOf({.chat = *chat,
                                                   .startPending = !m_botStart.isEmpty(),
                                                   .sentHere = sentHere,
                                                   .hasMessages = !messages.isEmpty(),
                                                   .joining = m_joinMute->joining(),
                                                   .editing = bool(m_sending->editing())});
    const bool composing = bar.kind == chat::BottomBar::Kind::composer;
    // Set even while the composer is showing, so the bar has its new text and height before it is
    // made visible.
    m_bar->setBar(bar, m_joinMute->joining());
    // The join requests, for those who may invite, until dismissed at the current count.
    const bool requests = chat->isMulti() && chat->can(QStringLiteral("invite")) && chat->pendingRequests > 0
                          && chat::requestsShown(&m_services.appearance(), *chat);
    m_requests->setChat(m_chatId, chat->pendingRequests);
    m_requests->setShown(requests);
    // True when the composer is hidden but should show, or the reverse. The two are switched
    // together, so one of them stands under the messages, and a refresh that changes nothing
    // leaves the layout and the focus alone.
    if (m_composer->isHidden() == composing) {
        m_composer->setVisible(composing);
        m_bar->setVisible(!composing);
    }
    // The keys a bot left, while the user may send here and the emoji panel is closed.
    std::optional<chat::ReplyKeyboard> keyboard;
    if (chat->canSend() && !chat->iBlocked && !m_sending->panelOpen())
        keyboard = replyKeyboard();
    // Kept for pressReplyKey, which needs the message and the one-time flag of the keyboard on
    // show. With no keyboard the message is null, and a press that still arrives does nothing.
    m_keyboardMessage = keyboard ? keyboard->message : MessagePtr();
    m_keyboardOneTime = keyboard && keyboard->oneTime;
    if (keyboard) // a hidden keyboard keeps its keys until other rows come
        m_keys->setRows(keyboard->rows);
    if (m_keys->isVisible() != bool(keyboard))
        m_keys->setVisible(bool(keyboard));
    m_bots->refresh(m_primed);
}

// Goes by the bar's present kind and the store's present chat, not by the kind the signal carried,
// so a tap acts on what the bar says now.
void ChatScreen::actOnBar()
{
    using Kind = chat::BottomBar::Kind;
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat)
        return;
    switch (m_bar->bar().kind) {
    case Kind::blocked: {
        if (!chat->peer)
            return;
        auto unblock = [](QPointer<ChatScreen> self, ChatStore &store, qint64 peerId) -> QCoro::Task<> {
            std::optional<ApiException> failure;
            try {
                co_await store.unblock(peerId);
            } catch (const ApiException &e) {
                failure.emplace(e);
            }
            if (self && failure)
                self->snack(failure->detail.value_or(QStringLiteral("Something went wrong (") + failure->code
                                                     + QStringLiteral(")")));
        };
        startDetached(unblock(QPointer<ChatScreen>(this), store, chat->peer->id), QStringLiteral("ChatScreen.unblock"));
        return;
    }
    case Kind::botStart:
        startBot();
        return;
    case Kind::join:
        // The bar already ignores taps while it is busy; this test also holds if the bar has not
        // been refreshed since the join began.
        if (!m_joinMute->joining())
            startDetached(m_joinMute->join(), QStringLiteral("ChatScreen.join"));
        return;
    case Kind::mute:
        startDetached(m_joinMute->mute(), QStringLiteral("ChatScreen.mute"));
        return;
    case Kind::official:
    case Kind::noSending:
    case Kind::composer:
        return;
    }
}

// With the parameter "abc" the command is "start abc", without one it is "start". The text is
// built before the parameter is cleared. Were it left in place, startPending would hold the start
// button there after the user's message, and a second tap would send it again.
void ChatScreen::startBot()
{
    const QString text = m_botStart.isEmpty() ? QStringLiteral("start") : QStringLiteral("start ") + m_botStart;
    m_botStart.clear(); // the bar turns into the composer once the user has a message here
    m_bots->sendCommand(text);
    refreshBars();
}

bool ChatScreen::joinedHere() const
{
    return m_joinMute->joinedHere();
}

void ChatScreen::pressReplyKey(const QJsonObject &key)
{
    if (!m_keyboardMessage)
        return;
    startDetached(m_bots->pressReplyKey(m_keyboardMessage, m_keyboardOneTime, key), QStringLiteral("ChatScreen.replyKey"));
}

std::optional<chat::ReplyKeyboard> ChatScreen::replyKeyboard() const
{
    ChatStore &store = m_services.store();
    return chat::replyKeyboardIn(m_room->messages(), store.myId().value_or(0), [&store](qint64 userId) {
        // A sender the store does not know counts as no bot, and that keyboard is passed over.
        // When usersChanged brings the sender in, refresh leads back here and the keys can appear.
        const UserRef user = store.user(userId);
        return user && user->isBot;
    }, m_usedKeyboard);
}

// Gives no text until the cached messages are in, so a chat that has some does not flash "No
// messages yet" as it opens. The joined text is tested before the channel's, since otherwise a
// channel just joined would say "No posts yet".
QString ChatScreen::emptyText() const
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    if (!chat || !m_primed || m_list->rows().rowCount() > 0 || chat->isBotChat()) // a bot chat shows its card
        return {};
    if (joinedHere())
        return QStringLiteral("You joined this channel. New posts will show here.");
    if (chat->isChannel())
        return QStringLiteral("No posts yet");
    if (chat->isGroup())
        return QStringLiteral("No messages yet");
    return QStringLiteral("Say hi to ") + chat->displayName() + QStringLiteral(" \U0001F44B");
}

int ChatScreen::titleLeft() const
{
    // After the back arrow and the chat's avatar.
    const int avatarLeft = m_back->isHidden() ? 12 : 4 + 40 + 4;
    // With an avatar the title starts at 12 + 40 + 10 = 62, or at 48 + 40 + 10 = 98 beside the
    // back arrow; without one, at 16 or 52. layOutHeader places the avatar from the same 12 or 48,
    // so the two must change together.
    return m_face && m_face->avatar() ? avatarLeft + 40 + 10 : avatarLeft + 4;
}

int ChatScreen::titleRight() const
{
    // Before the header's buttons (the calls, the search and the menu), with a small gap.
    const int barRight = width() - 8 - 40;
    // On a page 400 wide with 80 of buttons this is 352 - 80 - 8 = 264. The lower bound keeps the
    // right edge from passing the left one on a narrow page, where paintEvent would get a negative
    // subtitle width.
    return std::max(titleLeft(), barRight - m_headerBar->buttonsWidth() - 8);
}

void ChatScreen::goBack()
{
    auto *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    // The pop names no route, so this page's own has to be the current one first; a late press
    // could otherwise take away another page.
    if (route && route->isCurrent() && navigator->canPop())
        navigator->pop();
}

void ChatScreen::focusComposer()
{
    // A field of the chat's own that holds the focus (a search in the chat) keeps it.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != &m_composer->field() && isAncestorOf(focus)
        && (qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus)))
        return;
    QPlainTextEdit &field = m_composer->field();
    // isVisibleTo asks whether the field would show along with the page, so it also holds before
    // the page is on screen. When a bar stands in the composer's place the field is hidden, and
    // the focus stays where it is.
    if (field.isVisibleTo(this) && field.isEnabled())
        field.setFocus(Qt::OtherFocusReason);
}

void ChatScreen::layOutHeader()
{
    // At a width of 400 the menu button takes 352 to 392, and the 40 high buttons sit 8 from the
    // top of the 56 high header.
    m_menuButton->setGeometry(width() - 8 - 40, (headerHeight - 40) / 2, 40, 40);
    m_back->setGeometry(4, (headerHeight - 40) / 2, 40, 40);
    // The title area starts after the back arrow.
    const int barLeft = m_back->isHidden() ? 0 : 4 + 40;
    // Ends where the menu button starts: at a width of 400 with the back arrow, it runs from 44
    // for 308, up to 352.
    m_headerBar->setGeometry(barLeft, 0, width() - 8 - 40 - barLeft, headerHeight);
    if (m_face) {
        m_face->place(m_back->isHidden() ? 12 : 4 + 40 + 4, headerHeight);
        // The seal and the speaker follow the title where it ends.
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        const int left = titleLeft();
        // The marks' width comes off before the title is measured against the room, so a long
        // title gives way and the marks still fit ahead of the buttons. paintEvent takes off the
        // same width when it draws the title.
        const double room = std::max(0.0, titleRight() - left - m_face->marksWidth());
        const double titleWidth =
            std::min(room, ui::textSize(theme::ChatType::headerTitle(theme.scheme.onSurface), m_title).width());
        // Beside a subtitle the marks centre on the title line, which paintEvent draws from 8 with
        // a height of 22, hence 8 + 11 = 19. A title alone is centred in the header, so they go to
        // 28.
        m_face->placeMarks(left, std::ceil(titleWidth), m_subtitle.isEmpty() ? headerHeight / 2.0 : 8 + 11);
    }
    update(0, 0, width(), headerHeight);
}

void ChatScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutHeader();
    // The backdrop and the dust are outside the layout, so they are sized by hand. Both reach from
    // the header to the bottom edge, behind or over the composer as well as the list.
    m_backdrop->setGeometry(0, headerHeight, width(), height() - headerHeight);
    m_dustField->setGeometry(0, headerHeight, width(), height() - headerHeight);
    // Raised before placeNewest raises its button, so the button ends up above the dust.
    m_dustField->raise();
    placeNewest();
}

void ChatScreen::placeNewest()
{
    const QRect list = m_list->geometry();
    // QRect's right and bottom are the last pixels inside, which the + 1 makes up for. A list 400
    // wide from 0 has its right at 399, so the button starts at 348 and leaves 12 free beside it.
    m_newest->setGeometry(list.right() - 12 - 40 + 1, list.bottom() - 12 - 40 + 1, 40, 40);
    m_newest->raise();
}

bool ChatScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The list also moves and shrinks without the screen resizing (the panel under the composer).
    if (watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeNewest();
    return QWidget::eventFilter(watched, event);
}

MessagePtr ChatScreen::messageAt(QPoint viewportPos) const
{
    const int row = m_list->rowAtPoint(viewportPos);
    if (row < 0)
        return nullptr;
    const chat::MessageRow &shown = m_list->rows().row(row);
    // A row marked as leaving yields no message, so a right click on it opens nothing.
    return shown.leaving ? nullptr : shown.message;
}

QList<MessagePtr> ChatScreen::albumOf(const MessagePtr &message) const
{
    if (!message)
        return {};
    // The row key is made from one message, so this finds the album when that message is asked
    // about. Other members have no row of their own and are searched for below, and a message in
    // no album comes back alone in its list.
    const int row = m_list->rows().rowOfKey(QStringLiteral("m:") + chat::messageKey(*message));
    if (row >= 0 && m_list->rows().row(row).album.size() >= 2)
        return m_list->rows().row(row).album;
    // A member of an album that is not the row's representative.
    for (int i = 0; i < m_list->rows().rowCount(); ++i) {
        const QList<MessagePtr> &album = m_list->rows().row(i).album;
        // Both have to match: the same client id from two senders does not make them one message.
        for (const MessagePtr &each : album)
            if (each->clientMsgId == message->clientMsgId && each->senderId == message->senderId)
                return album;
    }
    return {message};
}

QWidget &ChatScreen::newestButton() const
{
    return *m_newest;
}

QWidget &ChatScreen::backButton() const
{
    return *m_back;
}

QStringList ChatScreen::menuEntries() const
{
    QStringList entries;
    const ChatPtr chat = m_services.store().chat(m_chatId);
    if (!chat)
        return entries;
    for (const ui::MenuItem &item : ui::menuGroups(chat::chatMenuGroups(*chat, m_header->contactOf(*chat))))
        if (item.id.isValid())
            entries << item.label;
    return entries;
}

void ChatScreen::openMenu()
{
    startDetached(m_header->openMenu(m_menuButton), QStringLiteral("ChatScreen.menu"));
}

// The position is given when the message was pressed at a place in the list; the selection bar's
// "More" passes none.
void ChatScreen::openActions(MessagePtr message, std::optional<QPointF> windowAt)
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    if (!chat || !message)
        return;
    m_touch->release(); // the press highlight ends as the menu opens
    startDetached(chat::showMessageActions(this, *m_actions, *m_list, chat, m_services.store().myId().value_or(0),
                                           std::move(message), windowAt),
                  QStringLiteral("ChatScreen.actions"));
}

void ChatScreen::snack(const QString &text)
{
    // With no host around the page the text is dropped.
    if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
        host->show({.text = text});
}

void ChatScreen::tapCommand(qint64 botId, const QString &command)
{
    m_bots->tapCommand(botId, command);
}

// Pages back through the room until the message is loaded, with at most 40 loads; one that is
// already there needs none. If the history ends first or the loads are used up, the user is told
// and the list stays where it is.
void ChatScreen::jumpTo(qint64 seq)
{
    auto jump = [](QPointer<ChatScreen> self, ChatStore &store, qint64 chatId, qint64 seq) -> QCoro::Task<> {
        // QCoro runs a task at once up to its first wait, so the page still exists here. This is a
        // count and not a flag because jumps can overlap.
        ++self->m_jumping;
        for (int page = 0; page < 40 && !store.room(chatId)->findBySeq(seq); ++page) {
            const bool more = co_await store.room(chatId)->loadOlder();
            // The page is tested right after the wait, before any use of it. If it is gone there
            // is no count left to lower.
            if (!self || !more)
                break;
        }
        if (!self)
            co_return;
        --self->m_jumping;
        if (!store.room(chatId)->findBySeq(seq)) {
            self->snack(QStringLiteral("Couldn't find that message"));
            co_return;
        }
        // Gives the list the rows just loaded before it is asked to find one of them, without
        // relying on the room's signals having done so.
        self->refreshMessages();
        self->m_list->jumpTo(seq); // lays out the rows it needs, centres and flashes the message
    };
    startDetached(jump(QPointer<ChatScreen>(this), m_services.store(), m_chatId, seq), QStringLiteral("ChatScreen.jumpTo"));
}

void ChatScreen::holdEntrance()
{
    // A page still off screen waits for the cached messages (220 ms or 40 frames at most).
    auto *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    // Once primed, the signal that ends the wait has already gone out, and holding the route would
    // cost the full time limit. m_held keeps it to one wait for a page.
    if (m_primed || m_held)
        return;
    if (ChatPageRoute *wait = ChatPageRoute::waitFor(route, this)) {
        m_held = true;
        connect(this, &ChatScreen::primedChanged, wait, &ChatPageRoute::arrived);
    }
}

ui::SwipeBackRule ChatScreen::swipeBackRule()
{
    // A fling of a screen width per second decides by its direction; slower, the position does.
    // The page settles in (1 - value) x 260 + 60 ms or leaves in value x 240 + 60 ms, eased out.
    ui::SwipeBackRule rule;
    rule.end = [](double value, double velocity) {
        // Let go slowly at 0.3 the page pops, in 0.3 x 240 + 60 = 132 ms; at 0.8 it stays, in 0.2
        // x 260 + 60 = 112 ms. At 0.8 with a velocity of 1.2 it pops all the same, in 252 ms.
        const bool pop = std::abs(velocity) >= 1 ? velocity > 0 : value < 0.5;
        const double ms = pop ? value * 240 + 60 : (1 - value) * 260 + 60;
        return ui::SwipeBackEnding{pop, std::chrono::milliseconds(std::lround(ms)), QEasingCurve::OutCubic};
    };
    return rule;
}

void ChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The rest belongs to the first showing; a page that is hidden and shown again keeps its
    // route's rule and does not load anew.
    if (m_shown)
        return;
    m_shown = true;
    holdEntrance();
    if (auto *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this)) {
            route->setSwipeBackRule(swipeBackRule());
            if (!route->isFirst()) {
                m_back->show();
                // The title's left edge depends on whether the arrow is hidden, so the header is
                // placed again once it shows.
                layOutHeader();
            }
        }
    // On the desktop an opened chat takes the keys: what the user types goes into its composer.
    if (isDesktop())
        focusComposer();
    // The work that waits for the page to stand still: 30 ms after a page shown in place, or
    // 32 ms after its slide-in ends (1.5 s at most, should the slide never report its end).
    auto *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    if (!route || !route->isAnimating()) {
        QTimer::singleShot(30, this, &ChatScreen::afterSlide);
        return;
    }
    // Both this timer and the signal may fire, and afterSlide does its work for the first. A slide
    // that settles at 300 ms loads at about 332 ms, and the timer then finds nothing to do.
    QTimer::singleShot(1500, this, &ChatScreen::afterSlide);
    connect(route, &ui::Route::settled, this, [this] { QTimer::singleShot(32, this, &ChatScreen::afterSlide); },
            Qt::SingleShotConnection);
}

void ChatScreen::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    painter.fillRect(QRect(0, 0, width(), headerHeight), theme.scheme.surfaceContainer);
    const int left = titleLeft();
    const int right = titleRight();
    const double marks = m_face ? m_face->marksWidth() : 0;
    if (m_subtitle.isEmpty()) {
        ui::drawText(painter, QRectF(left, 0, std::max(0.0, right - left - marks), headerHeight),
                     theme::ChatType::headerTitle(theme.scheme.onSurface), m_title);
    } else {
        // The title takes 8 to 30 and the subtitle 30 to 48 of the header's 56. Room for the marks
        // comes off the title alone, as they stand on its line.
        ui::drawText(painter, QRectF(left, 8, std::max(0.0, right - left - marks), 22),
                     theme::ChatType::headerTitle(theme.scheme.onSurface), m_title);
        const QColor colour = m_subtitlePrimary ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
        ui::drawText(painter, QRectF(left, 30, right - left, 18), theme::ChatType::headerSubtitle(colour),
                     m_subtitle);
    }
    const QString empty = emptyText();
    if (!empty.isEmpty()) {
        const QRect area = m_list->geometry();
        ui::drawText(painter, area, theme::TextRoles::entry(theme.textTheme).withColor(theme.scheme.outline), empty,
                     Qt::AlignCenter);
    }
}

} // namespace quillmar
