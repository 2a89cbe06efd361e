/*
 * Shows one bot's record for editing and runs the actions on it: save, change photo, open chat,
 * get a new key, delete. The constructor builds the fixed parts once; rebuild fills the photo and
 * settings slots from m_bot and m_privacy, and adopt runs it again when an update has been
 * answered. The text fields and the privacy switch are sent only by save, while a picked photo is
 * uploaded at once. The actions are coroutines started detached, so they hold a QPointer to the
 * screen and check it after a wait before using members again. A new key goes from newKey to its
 * dialog and is never put in m_bot.
 */
#include "screens/bots/BotDetailScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "media/MediaTools.h"
#include "media/PhotoLoader.h"
#include "models/MediaInfo.h"
#include "screens/bots/BotCommandText.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/CleanField.h"
#include "ui/Dialog.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// Handed to startDetached with each coroutine this screen starts.
const QString kPlace = QStringLiteral("bot settings");

// The tiles' own colours.
constexpr QRgb kPrivacyTile = 0xFF5E6AD2, kWebhookTile = 0xFF0EA5A4, kChatTile = 0xFF0B8FD9, kKeyTile = 0xFFF59E0B,
               kDeleteTile = 0xFFE5484D;

// The error's own detail wins when it has one. Otherwise fallbackStart must end in an open
// bracket, because the closing one is added here: "Couldn't save (" with the code "busy" gives
// "Couldn't save (busy)". An empty start gives the bare code.
QString failureOf(const ApiException &error, const QString &fallbackStart)
{
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return fallbackStart.isEmpty() ? error.code : fallbackStart + error.code + QStringLiteral(")");
}

// A field inside a card, clear of its rounded edges.
QWidget *inset(QWidget *field)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 4, 16, 4);
    column->addWidget(field);
    return box;
}

// The bot's photo with a camera badge at its lower right; a tap changes the photo.
class PhotoButton : public ui::Control {
public:
    PhotoButton(const BotAccount &bot, PhotoLoader &photos, QWidget *parent = nullptr) : ui::Control(parent)
    {
        setObjectName(QStringLiteral("bot-photo"));
        setAccessibleName(QStringLiteral("Change photo"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(104, 104);
        m_avatar = new widgets::Avatar(bot.user.displayName(), bot.user.photoUrl, 48, this);
        m_avatar->setPhotos(&photos);
        m_avatar->setGeometry(4, 4, 96, 96);
        // The avatar covers 4 to 100 of the button's 104 pixels, so it lets mouse events through
        // to the button, whose clicked signal starts the photo change.
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The badge runs from 104 - 30 - 2 = 72 to 102 on both axes, two pixels short of the
        // button's edge.
        const QRectF badge(104 - 30 - 2, 104 - 30 - 2, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(widgets::settingsBackground(this));
        painter.drawEllipse(badge.adjusted(-3, -3, 3, 3));
        painter.setBrush(scheme.primary);
        painter.drawEllipse(badge);
        ui::drawIcon(painter, badge, QStringLiteral("photo_camera"), scheme.onPrimary, 16);
        if (hasVisibleFocus()) {
            QPainterPath ring;
            ring.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
            ui::drawFocusRing(painter, ring, scheme.primary);
        }
    }

private:
    widgets::Avatar *m_avatar;
};

} // namespace

// Shows the key in a dialog and finishes when that dialog closes. The token is taken by value, so
// the coroutine owns it for the whole wait. Without a context or a root navigator it returns at
// once and shows nothing.
QCoro::Task<> showTokenDialog(QWidget *context, QString token)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("token-dialog"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    column->addWidget(new ui::Text(QStringLiteral("New key"), ui::Text::Role::headlineSmall));
    auto *text = new ui::Text(QStringLiteral("This key controls your bot. Keep it secret: anyone who has it can use the "
                                             "bot. It is shown only now."),
                              ui::Text::Role::bodyMedium);
    text->setMaxLines(0);
    text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    column->addWidget(text);
    auto *key = new QLabel(token);
    key->setObjectName(QStringLiteral("token-text"));
    // The key is shown character for character; with automatic detection, text that looks like
    // markup could be rendered as rich text.
    key->setTextFormat(Qt::PlainText);
    key->setWordWrap(true);
    key->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    key->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(key);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *copy = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Copy key"));
    copy->setObjectName(QStringLiteral("token-copy"));
    auto *done = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("token-done"));
    buttons->addWidget(copy);
    buttons->addWidget(done);
    column->addLayout(buttons);
    // The widget that asked for the dialog may be destroyed while the dialog is open, so the copy
    // handler holds it through a guarded pointer.
    QPointer<QWidget> from(context);
    // The notice is looked up from the opening widget, not from the dialog. If that widget is gone
    // the key is still copied, only without the notice.
    QObject::connect(copy, &ui::Control::clicked, content, [from, token] {
        QGuiApplication::clipboard()->setText(token);
        if (widgets::TopNoticeMessenger *host = from ? widgets::TopNoticeMessenger::maybeOf(from) : nullptr)
            host->showNotice({.text = QStringLiteral("Token copied"), .duration = 4s, .from = from});
    });
    // The dialog finds its own route at the time of the click, starting from its content, so the
    // handler needs no pointer to a navigator or route.
    QObject::connect(done, &ui::Control::clicked, content, [content] {
        if (ui::Navigator *nav = ui::Navigator::of(content))
            if (ui::Route *route = nav->routeOf(content))
                route->pop();
    });
    // Not dismissible: a click beside it must not throw the only copy of the key away.
    ui::RouteResult shown = ui::showDialog(*navigator, content, false);
    // Waits for the route to end, whichever way it was closed; its result is not used.
    co_await shown;
}

// The privacy value is read from m_bot because bot has already been moved from. Members are
// initialised in the order of their declaration, so m_bot has to be declared before m_privacy.
BotDetailScreen::BotDetailScreen(Services &services, BotAccount bot, QWidget *parent)
    : QWidget(parent), m_services(services), m_bot(std::move(bot)), m_privacy(m_bot.groupPrivacy)
{
    setObjectName(QStringLiteral("bot-detail"));
    // The key never stays with the screen, whatever the record it was opened with carried.
    m_bot.token.reset();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A bot without a username gets a bare "@" as its title.
    m_bar = new ui::AppBar(QStringLiteral("@") + m_bot.user.username.value_or(QString()), this);
    m_bar->setBackLeaving(this);
    m_save = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("bot-save"));
    m_save->setMinimumHeight(36);
    QPointer<BotDetailScreen> self(this);
    connect(m_save, &ui::Control::clicked, this, [self] {
        if (self)
            startDetached(self->save(), kPlace);
    });
    m_bar->addAction(m_save);
    column->addWidget(m_bar);

    auto *page = new ui::ScrollPage(this);
    column->addWidget(page, 1);
    // The slot keeps its place in the page while rebuild swaps what is inside it; the settings
    // slot further down works the same way.
    m_photoSlot = new QWidget;
    new QHBoxLayout(m_photoSlot);
    m_photoSlot->layout()->setContentsMargins(0, 8, 0, 0);
    page->addSection(m_photoSlot);

    m_name = new ui::CleanField({.label = QStringLiteral("Name"),
                                      .initialText = m_bot.user.name,
                                      .showCounter = false,
                                      .maxLength = 64});
    m_name->setObjectName(QStringLiteral("bot-name"));
    m_about = new ui::CleanField({.label = QStringLiteral("About"),
                                       .initialText = m_bot.user.bio,
                                       .showCounter = false,
                                       .maxLength = 140,
                                       .maxLines = 3});
    m_about->setObjectName(QStringLiteral("bot-about"));
    page->addSection(new widgets::SectionCard(
        {.children = {inset(m_name), inset(m_about)}, .footer = QStringLiteral("About is shown in an empty chat with the bot.")}));
    // The field holds the whole menu as text: botCommandsText writes it here and parseBotCommands
    // reads it back in save. A command "start" described as "Start the bot" becomes the line
    // "start - Start the bot".
    m_commands = new ui::CleanField({.label = QStringLiteral("Commands"),
                                          .initialText = botCommandsText(m_bot.commands),
                                          .hint = QStringLiteral("start - Start the bot\nhelp - How to use it"),
                                          .showCounter = false,
                                          .maxLines = 8});
    m_commands->setObjectName(QStringLiteral("bot-commands"));
    page->addSection(new widgets::SectionCard({.title = QStringLiteral("Commands"),
                                               .children = {inset(m_commands)},
                                               .footer = QStringLiteral("One per line: command - description")}));
    m_settingsSlot = new QWidget;
    new QVBoxLayout(m_settingsSlot);
    m_settingsSlot->layout()->setContentsMargins(0, 0, 0, 0);
    page->addSection(m_settingsSlot);

    // Turns a coroutine method into a tap handler: tap(&BotDetailScreen::openChat) gives a
    // function that checks the screen still exists, then starts openChat detached.
    const auto tap = [self](QCoro::Task<> (BotDetailScreen::*run)()) {
        return [self, run] {
            if (self)
                startDetached((self.data()->*run)(), kPlace);
        };
    };
    auto *chatRow = new widgets::SettingsRow({.icon = QStringLiteral("chat"), .color = QColor::fromRgba(kChatTile),
                                              .title = QStringLiteral("Open chat with the bot"),
                                              .onTap = tap(&BotDetailScreen::openChat)});
    chatRow->setObjectName(QStringLiteral("bot-open-chat"));
    auto *keyRow = new widgets::SettingsRow({.icon = QStringLiteral("key"), .color = QColor::fromRgba(kKeyTile),
                                             .title = QStringLiteral("Get a new key"), .onTap = tap(&BotDetailScreen::newKey)});
    keyRow->setObjectName(QStringLiteral("bot-new-key"));
    page->addSection(new widgets::SectionCard({.children = {chatRow, keyRow}}));
    auto *deleteRow = new widgets::SettingsRow({.icon = QStringLiteral("delete"), .color = QColor::fromRgba(kDeleteTile),
                                                .title = QStringLiteral("Delete bot"),
                                                .onTap = tap(&BotDetailScreen::deleteBot),
                                                .destructive = true});
    deleteRow->setObjectName(QStringLiteral("bot-delete"));
    page->addSection(new widgets::SectionCard({.children = {deleteRow}}));
    // Has to come after the slots and the Save button exist, since rebuild uses all three.
    rebuild();
}

void BotDetailScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

// Replaces the photo and the settings card, and leaves the name, about and command fields alone,
// so text typed but not yet saved survives a photo change. An unsaved flip of the privacy switch
// survives too, because the new switch is set from m_privacy and not from m_bot.
void BotDetailScreen::rebuild()
{
    ui::clearLayout(m_photoSlot->layout(), ui::Dropped::hiddenLater);
    QPointer<BotDetailScreen> self(this);
    auto *photo = new PhotoButton(m_bot, m_services.photos());
    connect(photo, &ui::Control::clicked, this, [self] {
        if (self)
            startDetached(self->changePhoto(), kPlace);
    });
    // The cast holds because the constructor gave this slot a QHBoxLayout; changing the layout
    // there means changing it here.
    auto *photoRow = static_cast<QHBoxLayout *>(m_photoSlot->layout());
    photoRow->addStretch();
    photoRow->addWidget(photo);
    photoRow->addStretch();

    ui::clearLayout(m_settingsSlot->layout(), ui::Dropped::hiddenLater);
    m_privacySwitch = new ui::Switch;
    m_privacySwitch->setObjectName(QStringLiteral("bot-privacy-switch"));
    m_privacySwitch->setAccessibleName(QStringLiteral("Only see commands in groups"));
    // Set before the signal is connected, so the starting state does not run the handler below.
    m_privacySwitch->setChecked(m_privacy);
    // Only m_privacy changes here; nothing is sent until save reads it.
    connect(m_privacySwitch, &ui::Checkable::toggled, this, [self](bool on) {
        if (self)
            self->m_privacy = on;
    });
    // Each rebuild makes another switch and points m_privacySwitch at it, so the row captures the
    // switch it was built with, guarded in case that one is destroyed first.
    QPointer<ui::Switch> toggle(m_privacySwitch);
    QList<QWidget *> rows{new widgets::SettingsRow({.icon = QStringLiteral("visibility_off"),
                                                    .color = QColor::fromRgba(kPrivacyTile),
                                                    .title = QStringLiteral("Only see commands in groups"),
                                                    .trailing = m_privacySwitch,
                                                    .onTap = [toggle] {
                                                        // A tap on the row clicks the switch, so both ways
                                                        // of toggling end in the same toggled handler.
                                                        if (toggle)
                                                            toggle->click();
                                                    },
                                                    .key = QStringLiteral("bot-privacy")})};
    rows.first()->setObjectName(QStringLiteral("bot-privacy"));
    // The webhook row appears only for a non-empty address and has no tap handler: it shows the
    // value and changes nothing.
    if (m_bot.webhookUrl && !m_bot.webhookUrl->isEmpty()) {
        rows << new widgets::SettingsRow({.icon = QStringLiteral("webhook"), .color = QColor::fromRgba(kWebhookTile),
                                          .title = QStringLiteral("Webhook"), .subtitle = *m_bot.webhookUrl});
        rows.last()->setObjectName(QStringLiteral("bot-webhook"));
    }
    m_settingsSlot->layout()->addWidget(new widgets::SectionCard(
        {.children = rows,
         .footer = QStringLiteral("On: in groups the bot only sees /commands and replies to it. Off: it sees every message.")}));
    // Follows m_saving, so a photo change that finishes during a save does not enable the button
    // early.
    m_save->setEnabled(!m_saving);
}

// Does nothing when no notice host is found for this screen.
void BotDetailScreen::notice(const QString &text)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice({.text = text, .duration = 4s, .from = this});
}

// Keeps the flag and the button in step: the flag turns away a second save, the button shows that
// one is running.
void BotDetailScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
}

// Makes the answered record the current one. The token is cleared before the move, so m_bot never
// holds it, and the rebuild follows so that it reads the new record.
void BotDetailScreen::adopt(BotAccount answer)
{
    answer.token.reset();
    m_bot = std::move(answer);
    rebuild();
}

// Sends the name, about text, commands and privacy together as one update. A call during a running
// save returns at once.
QCoro::Task<> BotDetailScreen::save()
{
    if (m_saving)
        co_return;
    // The commands are read before anything is sent, so one bad line stops the whole save:
    // "weather Today" has no dash, gives no list, and the user sees the example line. An empty
    // field gives an empty list, which is sent as an empty menu.
    const std::optional<QList<BotCommandInfo>> commands = parseBotCommands(m_commands->text());
    if (!commands) {
        notice(kBotCommandExample);
        co_return;
    }
    setSaving(true);
    QPointer<BotDetailScreen> self(this);
    // The fields are read before the wait, so what the user types while the request runs is not
    // part of this save.
    const BotChanges changes = BotChanges()
                                   .withName(m_name->text().trimmed())
                                   .withAbout(m_about->text().trimmed())
                                   .withCommands(*commands)
                                   .withGroupPrivacy(m_privacy);
    const qint64 botId = m_bot.user.id;
    std::optional<BotAccount> answer;
    std::optional<QString> failure;
    try {
        answer = co_await m_services.api().updateBot(botId, changes);
    } catch (const ApiException &error) {
        failure = failureOf(error, QStringLiteral("Couldn't save ("));
    } catch (...) {
        // Errors of other kinds get no notice here. The button is released first, as the code
        // after the try block will not run, and the error then goes on to whoever runs the
        // coroutine.
        if (self)
            self->setSaving(false);
        throw;
    }
    // If the screen was closed during the request, the answer is dropped; the update itself is not
    // undone.
    if (!self)
        co_return;
    setSaving(false);
    if (failure) {
        notice(*failure);
        co_return;
    }
    // The answer is present here: an API error has returned above and other errors were rethrown.
    adopt(std::move(*answer));
    notice(QStringLiteral("Saved"));
}

// Works in two requests: the upload gives a media id, then an update carries only that id, so
// unsaved edits in the fields are not sent with it. Choosing no file ends it without a notice.
QCoro::Task<> BotDetailScreen::changePhoto()
{
    QPointer<BotDetailScreen> self(this);
    const std::optional<QString> path = co_await pickAvatar(false);
    if (!self || !path)
        co_return;
    const qint64 botId = m_bot.user.id;
    // Taken before the requests because the screen may be gone when the upload returns, and
    // reading m_services then would touch a destroyed object. The client itself must outlive both
    // requests.
    ApiClient &api = m_services.api();
    std::optional<BotAccount> answer;
    std::optional<QString> failure;
    try {
        const MediaInfo media = co_await api.uploadMedia(QStringLiteral("avatar"), *path, QStringLiteral("photo.jpg"),
                                                         QStringLiteral("image/jpeg"));
        const BotChanges changes = BotChanges().withPhotoMediaId(media.id);
        answer = co_await api.updateBot(botId, changes);
    } catch (const ApiException &error) {
        failure = failureOf(error, QStringLiteral("Couldn't change the photo ("));
    }
    if (!self)
        co_return;
    if (failure) {
        notice(*failure);
        co_return;
    }
    adopt(std::move(*answer));
}

// Asks the store for the private chat with the bot, then opens it from this screen. The user is
// copied first, so the request does not depend on m_bot staying unchanged.
QCoro::Task<> BotDetailScreen::openChat()
{
    QPointer<BotDetailScreen> self(this);
    const PublicUser user = m_bot.user;
    ChatPtr chat;
    std::optional<QString> failure;
    try {
        chat = co_await m_services.store().openPrivateChat(user);
    } catch (const ApiException &error) {
        // With no opening words, the notice is the error's detail or just its code.
        failure = failureOf(error, QString());
    }
    if (!self)
        co_return;
    if (failure) {
        notice(*failure);
        co_return;
    }
    // An empty chat pointer without an error opens nothing and shows no notice.
    if (chat)
        m_services.chats().openChat(this, chat->id);
}

// Asks first, because the reset ends the current key. Only a confirmed question leads to the
// request, and the new key is then shown in the token dialog.
QCoro::Task<> BotDetailScreen::newKey()
{
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator)
        co_return;
    QPointer<BotDetailScreen> self(this);
    ui::QuestionOptions question;
    question.title = QStringLiteral("Get a new key?");
    question.message = QStringLiteral("The current key stops working right away. Put the new one in your bot code "
                                      "(where the token goes).");
    question.confirm = QStringLiteral("New key");
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    // The screen can close while the question is open, so it is checked together with the answer
    // before m_bot is read.
    if (!self || !yes)
        co_return;
    const qint64 botId = m_bot.user.id;
    std::optional<QString> token;
    std::optional<QString> failure;
    try {
        // Only the key is taken from the answer, and only into the dialog.
        token = (co_await m_services.api().resetBotToken(botId)).token.value_or(QString());
    } catch (const ApiException &error) {
        failure = failureOf(error, QString());
    }
    if (!self)
        co_return;
    if (failure) {
        notice(*failure);
        co_return;
    }
    // The key is moved on into the dialog's coroutine and the optional is cleared, so this one
    // keeps no copy while the dialog is open.
    QString shown = std::move(*token);
    token.reset();
    co_await showTokenDialog(this, std::move(shown));
}

// Asks with a destructive question, deletes the bot and then closes this page. When the request
// fails, the page stays open and shows the reason.
QCoro::Task<> BotDetailScreen::deleteBot()
{
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator)
        co_return;
    QPointer<BotDetailScreen> self(this);
    ui::QuestionOptions question;
    question.title = QStringLiteral("Delete @") + m_bot.user.username.value_or(QString()) + QStringLiteral("?");
    question.message = QStringLiteral("The bot stops working and its username becomes free. This can't be undone.");
    question.confirm = QStringLiteral("Delete");
    question.destructive = true;
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    if (!self || !yes)
        co_return;
    // The id is copied before the request, so the call does not read the screen's record while
    // waiting.
    const qint64 botId = m_bot.user.id;
    std::optional<QString> failure;
    try {
        co_await m_services.api().deleteBot(botId);
    } catch (const ApiException &error) {
        failure = failureOf(error, QString());
    }
    if (!self)
        co_return;
    if (failure) {
        notice(*failure);
        co_return;
    }
    // The page leaves through the navigator that contains it, while the question was shown on the
    // root one. Only this screen's own route is popped, and nothing happens if it has none.
    if (ui::Navigator *own = ui::Navigator::of(this))
        if (ui::Route *route = own->routeOf(this))
            route->pop();
}

} // namespace quillmar
