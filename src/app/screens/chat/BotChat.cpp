#include "screens/chat/BotChat.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "config/AppConfig.h"
#include "platform/TextScale.h"
#include "screens/chat/BotIntro.h"
#include "screens/chat/BotPages.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/composer/InlinePanel.h"
#include "screens/text/OpenAnyLink.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "util/Detached.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

namespace quillmar::chat {

namespace {

const QRegularExpression &slashRe()
{
    static const QRegularExpression re(QStringLiteral("^/([A-Za-z0-9_]{0,32})$"));
    return re;
}

const QRegularExpression &inlineRe()
{
    static const QRegularExpression re(QStringLiteral("^@([A-Za-z][A-Za-z0-9_]{2,30}bot)\\s(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

} // namespace

QString botFailureText(BotFailure operation, const std::exception_ptr &failure)
{
    QString verb;
    std::function<QString(const QString &)> other;
    switch (operation) {
    case BotFailure::shareContact:
        verb = QStringLiteral("share");
        other = [](const QString &) { return unreachedFailureText(QStringLiteral("share")); };
        break;
    case BotFailure::chooseChat:
        verb = QStringLiteral("share that chat");
        other = [](const QString &why) { return QStringLiteral("Couldn't share that chat: ") + why; };
        break;
    case BotFailure::keyText:
    case BotFailure::inlineResult:
        verb = QStringLiteral("send");
        other = [](const QString &) { return unreachedFailureText(QStringLiteral("send")); };
        break;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (e.status == 0)
            return other(e.detail.value_or(e.code));
        return failureText(e, verb);
    } catch (const std::exception &e) {
        return other(QString::fromUtf8(e.what()));
    }
}

std::optional<QString> slashQueryOf(const QString &text)
{
    const QRegularExpressionMatch match = slashRe().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<InlineAsk> inlineAskOf(const QString &text)
{
    const QRegularExpressionMatch match = inlineRe().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return InlineAsk{match.captured(1), match.captured(2).trimmed()};
}

BotChat::BotChat(Services &services, qint64 chatId, Composer &composer, ChatSending &sending, QWidget *screen)
    : QObject(screen), m_services(services), m_chatId(chatId), m_composer(composer), m_sending(sending),
      m_screen(screen)
{
    m_suggestions = new SlashSuggestions(&services.photos(), screen);
    m_inline = new InlinePanel(&services.photos(), apiBase(), screen);
    m_inline->hide();
    m_intro = new BotIntro(&services.photos(), screen);
    m_intro->hide();
    m_intro->setOnLink([this](const QString &link) {
        startDetached(text::openAnyLink(text::linkPlacesOf(m_services), m_screen, link), QStringLiteral("BotChat.intro"));
    });
    auto *pills = new QHBoxLayout(&composer.botPillSlot());
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(6);
    m_webAppPill = new ComposerPill(QStringLiteral("apps"), QString(), std::nullopt, false, 110, &composer.botPillSlot());
    m_webAppPill->setObjectName(QStringLiteral("web-app-pill"));
    m_webAppPill->hide();
    m_menuPill = new BotMenuPill(&composer.botPillSlot());
    m_menuPill->hide();
    pills->addWidget(m_webAppPill);
    pills->addWidget(m_menuPill);
    connect(&TextScale::app(), &TextScale::changed, this, &BotChat::refreshPills);
    connect(m_menuPill, &ComposerPill::tapped, this,
            [this] { startDetached(commandsMenu(), QStringLiteral("BotChat.commandsMenu")); });
    connect(m_webAppPill, &ComposerPill::tapped, this, [this] {
        const ChatPtr chat = m_services.store().chat(m_chatId);
        const std::optional<BotInfo> info = chat && chat->peer ? m_services.store().cachedBotInfo(chat->peer->id)
                                                               : std::nullopt;
        if (!info || !info->menuButton || !m_screen)
            return;
        MiniAppRequest open;
        open.botId = chat->peer->id;
        open.title = chat->displayName();
        open.url = info->menuButton->url;
        startDetached(openMiniApp(m_screen, m_services, open), QStringLiteral("BotChat.menuButton"));
    });
    m_inlineTimer = new QTimer(this);
    m_inlineTimer->setSingleShot(true);
    m_inlineTimer->setInterval(kInlineWaitMs);
    connect(m_inlineTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingAsk)
            return;
        const InlineAsk ask = *m_pendingAsk;
        startDetached(askInline(ask.bot, ask.query), QStringLiteral("BotChat.askInline"));
    });
    connect(m_suggestions, &SlashSuggestions::picked, this,
            [this](BotCommandChoice choice, BotCommandAction action) { useCommand(choice, action); });
    connect(m_inline, &InlinePanel::picked, this, [this](const InlineResult &result) {
        startDetached(sendInline(result), QStringLiteral("BotChat.sendInline"));
    });
    connect(&composer.field(), &QPlainTextEdit::textChanged, this, &BotChat::watch);
    // A bot chat learns its bot's commands at once.
    if (const ChatPtr chat = services.store().chat(chatId); chat && chat->isBotChat()) {
        m_commandsAsked = true;
        startDetached(learnCommands(), QStringLiteral("BotChat.learnCommands"));
    }
}

bool BotChat::maySend() const
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    return chat && chat->canSend() && !chat->iBlocked;
}

void BotChat::watch()
{
    const bool editing = bool(m_sending.editing());
    const QString text = m_composer.text();
    // Commands.
    const std::optional<QString> prefix = editing ? std::nullopt : slashQueryOf(text);
    if (prefix && !m_commandsAsked) {
        m_commandsAsked = true;
        startDetached(learnCommands(), QStringLiteral("BotChat.learnCommands"));
    }
    const bool slashChanged = prefix != m_slashQuery;
    m_slashQuery = prefix;
    // Inline queries.
    const std::optional<InlineAsk> ask = editing ? std::nullopt : inlineAskOf(text);
    if (ask) {
        m_pendingAsk = ask;
        m_inlineTimer->start(); // results already shown stay meanwhile
    } else {
        m_pendingAsk.reset();
        m_inlineTimer->stop();
        if (m_inlineBot || !m_inlineResults.isEmpty()) {
            ++m_inlineAsks; // answers still under way are dropped
            m_inlineBot.reset();
            m_inlineResults.clear();
            m_inlineLoading = false;
            refresh();
            return;
        }
    }
    if (slashChanged)
        refresh();
    else
        refreshPills();
}

void BotChat::refreshPills()
{
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    const bool botChat = chat && chat->isBotChat() && !m_sending.editing();
    const std::optional<BotInfo> info = botChat ? store.cachedBotInfo(chat->peer->id) : std::nullopt;
    const bool webApp = info && info->menuButton;
    if (webApp) {
        m_webAppPill->setLabel(info->menuButton->text);
        if (m_screen)
            m_webAppPill->setMaximumWidth(m_screen->width() >= 380 ? 13 + 20 + 7 + 110 + 16 : 13 + 20 + 7 + 56 + 16);
    }
    const bool menu = botChat && !webApp && m_composer.text().trimmed().isEmpty();
    if (menu && m_screen)
        m_menuPill->follow(m_screen->width(), TextScale::app().factor());
    m_webAppPill->setVisible(webApp);
    m_menuPill->setVisible(menu);
    m_composer.botPillSlot().setVisible(webApp || menu);
}

void BotChat::setListArea(QWidget *list)
{
    m_list = list;
    list->installEventFilter(this);
}

bool BotChat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        m_intro->setGeometry(m_list->geometry());
    return QObject::eventFilter(watched, event);
}

void BotChat::refresh(std::optional<bool> listReady)
{
    if (listReady)
        m_listReady = *listReady;
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    // The intro card of an empty bot chat.
    const bool intro = chat && chat->isBotChat() && m_listReady && store.room(m_chatId)->messages().isEmpty();
    if (intro) {
        const std::optional<BotInfo> info = store.cachedBotInfo(chat->peer->id);
        BotIntroInputs in;
        in.name = chat->displayName();
        in.username = chat->peer->username;
        in.photoUrl = chat->peer->photoUrl;
        in.verified = chat->peer->isVerified;
        in.about = info ? info->about : QString();
        in.commands = info ? info->commands : QList<BotCommandInfo>();
        in.loading = !info;
        m_intro->setInputs(in);
        if (m_list)
            m_intro->setGeometry(m_list->geometry());
        m_intro->raise();
    }
    if (m_intro->isVisible() != intro)
        m_intro->setVisible(intro);
    refreshPills();
    const bool send = maySend();
    const QList<BotCommandChoice> commands = m_slashQuery && send ? commandsHere() : QList<BotCommandChoice>();
    m_suggestions->setInputs(m_slashQuery.value_or(QString()), commands, chat && chat->isGroup());
    if (!m_slashQuery || commands.isEmpty())
        m_suggestions->hide();
    const bool panel = send && m_inlineBot && (m_inlineLoading || !m_inlineResults.isEmpty());
    if (panel)
        m_inline->setInputs(*m_inlineBot, m_inlineLoading, m_inlineResults);
    if (m_inline->isVisible() != panel)
        m_inline->setVisible(panel);
}

QList<BotCommandChoice> BotChat::commandsHere() const
{
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat)
        return {};
    QList<PublicUser> bots;
    if (chat->isBotChat()) {
        bots << *chat->peer;
    } else if (chat->isGroup()) {
        if (const std::optional<QList<Member>> members = store.room(m_chatId)->cachedMembers())
            for (const Member &member : *members)
                if (member.user.isBot)
                    bots << member.user;
    }
    QList<BotCommandChoice> out;
    for (const PublicUser &bot : bots) {
        const std::optional<BotInfo> info = store.cachedBotInfo(bot.id);
        if (!info)
            continue;
        for (const BotCommandInfo &command : info->commands)
            out << BotCommandChoice{.command = command.command,
                                    .description = command.description,
                                    .displayName = bot.ownName(),
                                    .botUsername = bot.username,
                                    .photoUrl = bot.photoUrl};
    }
    return out;
}

QCoro::Task<> BotChat::learnCommands()
{
    QPointer<BotChat> self(this);
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat)
        co_return;
    try {
        if (chat->isBotChat()) {
            co_await store.botInfo(chat->peer->id);
        } else if (chat->isGroup()) {
            std::optional<QList<Member>> members = store.room(m_chatId)->cachedMembers();
            if (!members) {
                QList<Member> fetched = co_await store.room(m_chatId)->members();
                members = std::move(fetched);
            }
            QList<qint64> bots;
            for (const Member &member : *members)
                if (member.user.isBot && bots.size() < kBotsAsked)
                    bots << member.user.id;
            for (const qint64 bot : bots) {
                try {
                    co_await store.botInfo(bot);
                } catch (const std::exception &) {
                    // This bot's commands stay unknown; the others are still asked.
                }
                if (!self)
                    co_return;
            }
        }
    } catch (const std::exception &) {
        // The suggestions simply stay incomplete.
    }
    if (self)
        refresh();
}

QCoro::Task<> BotChat::askInline(QString bot, QString query)
{
    QPointer<BotChat> self(this);
    const int number = ++m_inlineAsks;
    m_inlineBot = bot;
    m_inlineLoading = true;
    refresh();
    ApiClient &api = m_services.api();
    std::optional<InlineQueryAnswer> answer;
    try {
        InlineQueryAnswer got = co_await api.inlineQuery(bot, query, m_chatId);
        answer = std::move(got);
    } catch (const std::exception &) {
    }
    if (!self || number != m_inlineAsks)
        co_return;
    m_inlineLoading = false;
    if (answer) {
        m_inlineQueryId = answer->queryId;
        m_inlineResults = answer->results;
    } else {
        m_inlineResults.clear();
        m_inlineBot.reset();
    }
    refresh();
}

QCoro::Task<> BotChat::commandsMenu()
{
    QPointer<BotChat> self(this);
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat || !chat->peer)
        co_return;
    const qint64 peerId = chat->peer->id;
    if (!store.cachedBotInfo(peerId)) {
        try {
            co_await store.botInfo(peerId);
        } catch (const std::exception &) {
            // The menu then lists none of this bot's commands.
        }
    }
    if (!self || !m_screen)
        co_return;
    ui::Navigator *navigator = ui::Navigator::rootOf(m_screen);
    if (!navigator)
        co_return;
    const ChatPtr now = store.chat(m_chatId);
    const QString name = now ? now->displayName() : chat->displayName();
    const std::optional<BotCommandPick> pick =
        co_await showBotMenu(*navigator, name, chat->peer->photoUrl, commandsHere(), &m_services.photos());
    if (self && m_screen && pick)
        useCommand(pick->first, pick->second);
}

void BotChat::useCommand(const BotCommandChoice &choice, BotCommandAction action)
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    if (!chat)
        return;
    QString text = QStringLiteral("/") + choice.command;
    if (chat->isMulti() && choice.botUsername && !choice.botUsername->isEmpty())
        text += QLatin1Char('@') + *choice.botUsername;
    if (action == BotCommandAction::write) {
        writeCommand(text);
        return;
    }
    m_composer.clear();
    auto send = [](QPointer<BotChat> self, ChatStore &store, qint64 chatId, QString text) -> QCoro::Task<> {
        co_await store.room(chatId)->send(text);
        if (self)
            self->toBottom();
    };
    startDetached(send(QPointer<BotChat>(this), m_services.store(), m_chatId, text), QStringLiteral("BotChat.useCommand"));
}

void BotChat::writeCommand(const QString &text)
{
    m_composer.setText(text + QLatin1Char(' ')); // the caret after the space
    m_composer.field().setFocus(Qt::OtherFocusReason);
}

void BotChat::sendCommand(const QString &text)
{
    auto send = [](QPointer<BotChat> self, ChatStore &store, qint64 chatId, QString text) -> QCoro::Task<> {
        co_await store.room(chatId)->send(text);
        if (self)
            self->toBottom();
    };
    startDetached(send(QPointer<BotChat>(this), m_services.store(), m_chatId, QStringLiteral("/") + text),
                  QStringLiteral("BotChat.sendCommand"));
}

void BotChat::toBottom()
{
    if (m_toBottom)
        m_toBottom();
}

QCoro::Task<> BotChat::pressReplyKey(MessagePtr message, bool oneTime, QJsonObject key)
{
    QPointer<BotChat> self(this);
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat || !message)
        co_return;
    const qint64 chatId = m_chatId;
    const QString request = key.value(QLatin1String("request")).toString();
    const QJsonValue choose = key.value(QLatin1String("choose"));
    const QString webApp = key.value(QLatin1String("web_app")).toString();
    const QString text = key.value(QLatin1String("text")).toString();
    std::exception_ptr failure;
    BotFailure operation = BotFailure::keyText;
    if (request == QLatin1String("contact")) {
        ui::Navigator *navigator = m_screen ? ui::Navigator::rootOf(m_screen) : nullptr;
        if (!navigator)
            co_return;
        ui::AlertOptions alert;
        alert.title = QStringLiteral("Share your phone number?");
        alert.message = chat->displayName() + QStringLiteral(" will get the phone number of your account.");
        alert.actions.push_back({.label = QStringLiteral("Cancel"), .value = QVariant(false)});
        alert.actions.push_back({.label = QStringLiteral("Share"), .value = QVariant(true), .primary = true});
        const std::optional<QVariant> answer = co_await ui::showAlert(*navigator, alert);
        if (!self || !m_screen || !answer || !answer->toBool())
            co_return;
        if (oneTime)
            emit keyboardUsed(message);
        operation = BotFailure::shareContact;
        try {
            co_await store.room(chatId)->shareContact();
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
    } else if (request == QLatin1String("choose") && choose.isObject()) {
        const QJsonObject asked = choose.toObject();
        const QString kind = asked.value(QLatin1String("kind")).toString(QStringLiteral("channel"));
        const qint64 requestId = qint64(asked.value(QLatin1String("id")).toDouble(0));
        if (!m_screen)
            co_return;
        const std::optional<qint64> picked = co_await chooseChatForBot(m_screen, m_services, chat->displayName(), kind);
        if (!self || !m_screen || !picked)
            co_return;
        operation = BotFailure::chooseChat;
        try {
            co_await store.room(chatId)->chooseForBot(requestId, *picked);
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
    } else if (!webApp.isEmpty()) {
        if (!m_screen)
            co_return;
        MiniAppRequest open;
        open.botId = message->senderId;
        open.title = text;
        open.url = webApp;
        co_await openMiniApp(m_screen, m_services, open);
        co_return;
    } else if (!text.isEmpty()) {
        if (oneTime)
            emit keyboardUsed(message); // before the send: it stays hidden if the send fails
        try {
            co_await store.room(chatId)->send(text);
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
    } else {
        co_return;
    }
    if (!self)
        co_return;
    if (failure)
        emit snacked(botFailureText(operation, failure));
    else
        toBottom();
}

QCoro::Task<> BotChat::sendInline(InlineResult result)
{
    QPointer<BotChat> self(this);
    const MessagePtr replyTo = m_sending.replyTo();
    const std::optional<qint64> replySeq = replyTo ? replyTo->seq : std::nullopt;
    const QString queryId = m_inlineQueryId;
    m_composer.clear();
    if (replyTo)
        m_sending.cancel(); // the reply target goes with the panel, before the answer
    ++m_inlineAsks;
    m_pendingAsk.reset();
    m_inlineTimer->stop();
    m_inlineResults.clear();
    m_inlineBot.reset();
    m_inlineLoading = false;
    refresh();
    std::exception_ptr failure;
    try {
        co_await m_services.store().room(m_chatId)->sendInline(queryId, result.id, replySeq);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        emit snacked(botFailureText(BotFailure::inlineResult, failure));
    else
        toBottom();
}

QCoro::Task<> BotChat::pressButton(MessagePtr message, InlineButton button)
{
    QPointer<BotChat> self(this);
    if (!message || !m_screen)
        co_return;
    ChatStore &store = m_services.store();
    const text::LinkPlaces places = text::linkPlacesOf(m_services);
    if (button.webAppUrl) {
        const ChatPtr chat = store.chat(m_chatId);
        MiniAppRequest open;
        open.botId = message->senderId;
        open.title = chat && chat->isBotChat() ? chat->displayName() : QString();
        open.url = *button.webAppUrl;
        open.chatId = message->chatId;
        open.seq = message->seq;
        co_await openMiniApp(m_screen, m_services, open);
        co_return;
    }
    if (button.url) {
        co_await text::openAnyLink(places, m_screen, *button.url);
        co_return;
    }
    QJsonObject answer;
    std::optional<ApiException> failure;
    try {
        answer = co_await store.room(message->chatId)->pressButton(message, button);
    } catch (const ApiException &e) {
        failure.emplace(e);
    }
    if (!self || !m_screen)
        co_return;
    if (failure) {
        emit snacked(failure->detail && !failure->detail->isEmpty()
                         ? *failure->detail
                         : QStringLiteral("The bot didn't respond (") + failure->code + QStringLiteral(")"));
        co_return;
    }
    const QString text = answer.value(QLatin1String("text")).toString();
    if (const QJsonValue url = answer.value(QLatin1String("url")); url.isString()) {
        co_await text::openAnyLink(places, m_screen, url.toString());
        if (!self || !m_screen)
            co_return;
    }
    if (text.isEmpty())
        co_return;
    if (answer.value(QLatin1String("show_alert")).toBool()) {
        ui::Navigator *navigator = ui::Navigator::rootOf(m_screen);
        if (!navigator)
            co_return;
        ui::AlertOptions alert;
        alert.message = text;
        alert.actions.push_back({.label = QStringLiteral("OK"), .value = QVariant(true), .primary = true});
        co_await ui::showAlert(*navigator, alert);
        co_return;
    }
    emit snacked(text);
}

void BotChat::tapCommand(qint64 botId, const QString &command)
{
    ChatStore &store = m_services.store();
    const ChatPtr chat = store.chat(m_chatId);
    if (!chat)
        return;
    if (!chat->canSend() || chat->iBlocked) {
        emit snacked(QStringLiteral("You can't send messages here"));
        return;
    }
    QString text = command;
    if (chat->isMulti() && !text.contains(QLatin1Char('@'))) {
        const UserRef bot = store.user(botId);
        if (bot && bot->isBot && bot->username && !bot->username->isEmpty())
            text += QLatin1Char('@') + *bot->username;
    }
    auto send = [](QPointer<BotChat> self, ChatStore &store, qint64 chatId, QString text) -> QCoro::Task<> {
        co_await store.room(chatId)->send(text);
        if (self)
            self->toBottom();
    };
    startDetached(send(QPointer<BotChat>(this), store, m_chatId, text), QStringLiteral("BotChat.tapCommand"));
}

} // namespace quillmar::chat
