#pragma once
// The chat screen's side of talking to bots. It watches the composer: "/" and the start of a
// command shows the commands of the chat's bots (learnt once per screen, for at most 8 bots, one
// request at a time); "@somebot query" asks that bot inline 450 ms after the last change and
// shows its results above the composer (only the newest query's answer counts). It runs what the
// bot views report: a command sent or written, the bot menu, a reply-keyboard key, an inline
// result, a command tapped in a message and an inline button pressed.

#include "models/ChatMessage.h"
#include "models/InlineButton.h"
#include "models/InlineResult.h"
#include "screens/chat/composer/SlashSuggestions.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>

#include <functional>
#include <optional>

class QTimer;

namespace quillmar {

class Services;

namespace chat {

class Composer;
class ChatSending;
class InlinePanel;
class BotIntro;

// The composer text as a slash query (the command prefix typed so far) or an inline query.
std::optional<QString> slashQueryOf(const QString &text);
struct InlineAsk {
    QString bot;
    QString query;
};
std::optional<InlineAsk> inlineAskOf(const QString &text);

// The notice of a failed bot operation: the service's detail, else its code in the operation's
// coded text; no answer at all (or another error) the operation's offline text.
enum class BotFailure { shareContact, chooseChat, keyText, inlineResult };
QString botFailureText(BotFailure operation, const std::exception_ptr &failure);

class BotChat : public QObject {
    Q_OBJECT
public:
    static constexpr int kInlineWaitMs = 450;
    static constexpr int kBotsAsked = 8;

    // `screen` is the chat screen: its navigator shows the sheets and dialogs, and the work
    // started here ends quietly once it is gone.
    BotChat(Services &services, qint64 chatId, Composer &composer, ChatSending &sending, QWidget *screen);

    SlashSuggestions &suggestions() const { return *m_suggestions; }
    InlinePanel &inlinePanel() const { return *m_inline; }
    // The card of an empty bot chat, laid over `list` while the chat has no messages.
    BotIntro &intro() const { return *m_intro; }
    void setListArea(QWidget *list);
    // The composer's pills in a bot chat: the web-app menu button, else the bot menu pill.
    ComposerPill &webAppPill() const { return *m_webAppPill; }
    BotMenuPill &menuPill() const { return *m_menuPill; }
    void setToBottom(std::function<void()> toBottom) { m_toBottom = std::move(toBottom); }

    // The commands of the chat's bots: the peer of a bot chat, the bot members of a group whose
    // member list is cached; each bot's cached commands in its order.
    QList<BotCommandChoice> commandsHere() const;
    // The bot menu of a bot chat: the peer's information fetched first when not cached (a failure
    // ignored), then the picked command used.
    QCoro::Task<> commandsMenu();
    void useCommand(const BotCommandChoice &choice, BotCommandAction action);
    // The text and a space into the composer, the caret after it, the composer focused.
    void writeCommand(const QString &text);
    // "/" + text as a message of the chat, then the list to its end.
    void sendCommand(const QString &text);
    QCoro::Task<> pressReplyKey(MessagePtr message, bool oneTime, QJsonObject key);
    QCoro::Task<> sendInline(InlineResult result);
    // Returns when the press has been handled; a service error is reported here as a notice,
    // other failures pass on.
    QCoro::Task<> pressButton(MessagePtr message, InlineButton button);
    void tapCommand(qint64 botId, const QString &command);

    std::optional<QString> slashQuery() const { return m_slashQuery; }
    bool commandsAsked() const { return m_commandsAsked; }
    std::optional<QString> inlineBot() const { return m_inlineBot; }
    bool inlineLoading() const { return m_inlineLoading; }
    const QList<InlineResult> &inlineResults() const { return m_inlineResults; }
    QString inlineQueryId() const { return m_inlineQueryId; }
    // The panels for the chat as it is now (the chat screen calls it when the chat changes);
    // `listReady`: the cached messages are in, so an empty list means an empty chat.
    void refresh(std::optional<bool> listReady = std::nullopt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void snacked(const QString &text);
    // A one-time keyboard of this message was used: it hides.
    void keyboardUsed(quillmar::MessagePtr message);

private:
    void watch();
    QCoro::Task<> learnCommands();
    QCoro::Task<> askInline(QString bot, QString query);
    void toBottom();
    bool maySend() const;

    Services &m_services;
    qint64 m_chatId;
    Composer &m_composer;
    ChatSending &m_sending;
    QPointer<QWidget> m_screen;
    SlashSuggestions *m_suggestions;
    InlinePanel *m_inline;
    BotIntro *m_intro;
    ComposerPill *m_webAppPill;
    BotMenuPill *m_menuPill;
    void refreshPills();
    QPointer<QWidget> m_list;
    bool m_listReady = false;
    std::function<void()> m_toBottom;
    QTimer *m_inlineTimer;
    std::optional<InlineAsk> m_pendingAsk;
    std::optional<QString> m_slashQuery;
    bool m_commandsAsked = false;
    int m_inlineAsks = 0;
    std::optional<QString> m_inlineBot;
    QString m_inlineQueryId;
    QList<InlineResult> m_inlineResults;
    bool m_inlineLoading = false;
};

} // namespace chat
} // namespace quillmar
