#include "screens/chat/ChatScreen.h"

#include "screens/chat/ChatEmojiPanel.h"
#include "screens/chat/ChatSending.h"
#include "screens/chat/Composer.h"
#include "screens/chat/DropFiles.h"
#include "screens/chat/MessageList.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QPlainTextEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

constexpr int headerHeight = 56;

// How long a page waits for its chat's cached messages before it slides in anyway.
constexpr auto primeWait = std::chrono::milliseconds(220);

} // namespace

ChatScreen::ChatScreen(Services &services, qint64 chatId, QWidget *parent, std::optional<qint64> openAtSeq,
                       QString botStart)
    : QWidget(parent), m_services(services), m_chatId(chatId), m_openAtSeq(openAtSeq), m_botStart(std::move(botStart))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, headerHeight, 0, 0);
    layout->setSpacing(0);
    m_list = new chat::MessageListView(this);
    m_list->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_list, 1);
    m_composer = new chat::Composer(this);
    layout->addWidget(m_composer);

    ChatStore &store = m_services.store();
    m_composer->setText(store.draftOf(chatId)); // the caret after the kept text
    m_sending = new chat::ChatSending(store, chatId, *m_composer, this);
    m_sending->setToBottom([this] { m_list->scrollToBottom(); });
    chat::wireEmojiPanel(*m_composer, *m_sending, m_services, this);
    new chat::DropFiles(
        this, [this] { return m_sending->dropEnabled(); },
        [this](QStringList paths) {
            startDetached(m_sending->sendDropped(std::move(paths)), QStringLiteral("ChatScreen.sendDropped"));
        });
    connect(&m_composer->field(), &QPlainTextEdit::textChanged, this, [this] {
        // An emptied field drops the kept draft at once; other text is kept at tear-down.
        if (m_composer->text().trimmed().isEmpty() && !m_services.store().draftOf(m_chatId).isEmpty())
            m_services.store().setDraft(m_chatId, QString());
    });
    // The chat's own record and its messages, by the store's granular signals.
    auto forThisChat = [this](qint64 chatId) {
        if (chatId == m_chatId)
            refreshMessages();
    };
    connect(&store, &ChatStore::messagesInserted, this, forThisChat);
    connect(&store, &ChatStore::messagesRemoved, this, forThisChat);
    connect(&store, &ChatStore::messagesChanged, this, forThisChat);
    connect(&store, &ChatStore::messagesReset, this, forThisChat);
    connect(&store, &ChatStore::chatChanged, this, [this](qint64 chatId) {
        if (chatId == m_chatId)
            refresh();
    });
    connect(&store, &ChatStore::chatsRemoved, this, [this](const QList<qint64> &ids) {
        if (ids.contains(m_chatId))
            refresh();
    });
    connect(&store, &ChatStore::chatsReset, this, &ChatScreen::refresh);
    connect(&store, &ChatStore::usersChanged, this, &ChatScreen::refresh);
    connect(m_list, &chat::MessageListView::wantsOlder, this, [this] {
        startDetached(m_services.store().loadOlder(m_chatId), QStringLiteral("ChatScreen.loadOlder"));
    });
    auto followTheme = [this] {
        m_list->setDark(theme::CurrentTheme::instance().brightness() == Brightness::Dark);
        update();
    };
    followTheme();
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, followTheme);
    refresh();

    // The cached messages at once; the service's newest once the page stands still.
    QPointer<ChatScreen> self(this);
    auto prime = [](QPointer<ChatScreen> self, ChatStore &store, qint64 chatId) -> QCoro::Task<> {
        co_await store.prime(chatId);
        if (!self)
            co_return;
        self->m_primed = true;
        self->refresh();
        emit self->primedChanged();
    };
    startDetached(prime(self, store, chatId), QStringLiteral("ChatScreen.prime"));
}

ChatScreen::~ChatScreen()
{
    saveDraft();
}

void ChatScreen::afterSlide()
{
    if (m_slid)
        return;
    m_slid = true;
    m_list->setSlid(true);
    chat::preloadEmoji();
    QPointer<ChatScreen> self(this);
    auto load = [](QPointer<ChatScreen> self, ChatStore &store, qint64 chatId) -> QCoro::Task<> {
        co_await store.loadMessages(chatId);
        if (!self || !self->isVisible())
            co_return;
        self->m_loaded = true;
        self->refresh();
        emit self->loadedChanged();
        // What the user now sees counts as read.
        store.markRead(chatId);
        if (self->m_openAtSeq && !self->m_jumped)
            self->m_jumped = self->m_list->jumpTo(*self->m_openAtSeq);
    };
    startDetached(load(self, m_services.store(), m_chatId), QStringLiteral("ChatScreen.loadMessages"));
}

ChatScreen *ChatScreen::fresh() const
{
    return new ChatScreen(m_services, m_chatId, nullptr, m_openAtSeq, m_botStart);
}

void ChatScreen::saveDraft()
{
    // Written after the tear-down, so the store's listeners hear of it outside it.
    const QString text = m_composer->text();
    if (text.trimmed().isEmpty() || m_sending->editing()) // an edit's words are the message's, not a draft
        return;
    ChatStore *store = &m_services.store();
    QTimer::singleShot(0, store, [store, id = m_chatId, text] { store->setDraft(id, text); });
}

void ChatScreen::refresh()
{
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat) {
        // The chat went (deleted elsewhere, left): a screen that showed it closes.
        if (m_hadChat && !m_closing) {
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
    if (m_title != chat->displayName()) {
        m_title = chat->displayName();
        update(0, 0, width(), headerHeight);
    }
    chat::MessageListView::Inputs inputs;
    inputs.myId = store.myId().value_or(0);
    const Chat snapshot = *chat;
    inputs.ticks = [snapshot](const ChatMessage &message) { return ChatStore::ticksFor(snapshot, message); };
    inputs.name = [&store](const ChatMessage &message) { return store.senderName(message, false); };
    inputs.repliedTo = [&store, id = m_chatId](qint64 seq) { return store.findBySeq(id, seq); };
    m_list->setChat(*chat, std::move(inputs));
    refreshMessages();
}

void ChatScreen::refreshMessages()
{
    if (!m_hadChat)
        return;
    m_list->setMessages(m_services.store().messages(m_chatId));
}

void ChatScreen::holdEntrance()
{
    // A page still off screen waits for the cached messages, at most primeWait.
    auto *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    if (m_primed || m_held || !route || route->value() > 0 || !route->isAnimating())
        return;
    m_held = true;
    route->holdEntrance();
    QPointer<ui::Route> held(route);
    auto release = [held] {
        if (held)
            held->releaseEntrance();
    };
    QTimer::singleShot(primeWait, this, release);
    connect(this, &ChatScreen::primedChanged, this, release);
}

ui::SwipeBackRule ChatScreen::swipeBackRule()
{
    // A fling of a screen width per second decides by its direction; slower, the position does.
    // The page settles in (1 - value) x 260 + 60 ms or leaves in value x 240 + 60 ms, eased out.
    ui::SwipeBackRule rule;
    rule.end = [](double value, double velocity) {
        const bool pop = std::abs(velocity) >= 1 ? velocity > 0 : value < 0.5;
        const double ms = pop ? value * 240 + 60 : (1 - value) * 260 + 60;
        return ui::SwipeBackEnding{pop, std::chrono::milliseconds(std::lround(ms)), QEasingCurve::OutCubic};
    };
    return rule;
}

void ChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    holdEntrance();
    if (auto *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->setSwipeBackRule(swipeBackRule());
    // The work that waits for the page to stand still: 30 ms after a page shown in place, or
    // 32 ms after its slide-in ends (1.5 s at most, should the slide never report its end).
    auto *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    if (!route || !route->isAnimating()) {
        QTimer::singleShot(30, this, &ChatScreen::afterSlide);
        return;
    }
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
    ui::drawText(painter, QRectF(16, 0, width() - 32, headerHeight), theme::ChatType::headerTitle(theme.scheme.onSurface),
                 m_title);
}

} // namespace quillmar
