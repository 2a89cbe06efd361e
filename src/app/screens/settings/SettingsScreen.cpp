/*
 * Puts together the main settings page as a list of cards: profile header, accounts, account
 * details, preferences, tools, about and log out. A change of the session or the accounts builds
 * the whole list again through rebuild(), and the parts that need a user are left out while there
 * is none. Chat changes take a cheaper path: recount() or recountChat() updates two sets of chat
 * ids, and showCounts() writes their sizes into the rows that rebuild() left in m_channelsRow and
 * m_groupsRow. The sets therefore have to be filled before the first rebuild, which reads them for
 * its starting values.
 */
#include "screens/settings/SettingsScreen.h"

#include "config/AppConfig.h"
#include "models/Chat.h"
#include "platform/Haptics.h"
#include "platform/Platform.h"
#include "platform/UrlLauncher.h"
#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/contacts/ImportGuideScreen.h"
#include "screens/contacts/InviteFriendsScreen.h"
#include "screens/groups/MyBotsScreen.h"
#include "screens/groups/MyChatsScreen.h"
#include "screens/settings/DevicesScreen.h"
#include "screens/settings/EditProfileScreen.h"
#include "screens/settings/LogOutScreen.h"
#include "screens/settings/NotificationSettingsScreen.h"
#include "screens/settings/PrivacyScreen.h"
#include "screens/settings/SettingsFrame.h"
#include "screens/settings/SettingsRows.h"
#include "screens/settings/StorageScreen.h"
#include "screens/signin/EmailScreen.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "screens/staff/ModerationScreen.h"
#include "screens/stickers/StickersScreen.h"
#include "screens/text/LinkSheet.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "state/SessionController.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Links.h"
#include "widgets/AccountSwitch.h"
#include "widgets/Avatar.h"
#include "widgets/Motion.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"
#include "widgets/UsernameRow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("SettingsScreen");
const QString kVersion = QStringLiteral("Quillmar 1.59.75");

// A painted disc of the primary colour (the add-account circle, the camera badge).
class Disc : public QWidget {
public:
    Disc(const QString &icon, int size, int iconSize, double fillOpacity, int ring, bool onPrimary)
        : m_fill(fillOpacity), m_ring(ring), m_icon(new ui::Icon(icon, iconSize, this))
    {
        setFixedSize(size, size);
        // The disc is decoration inside something clickable, so mouse events pass through it to
        // the widget behind.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->setColorRole(onPrimary ? &theme::ColorScheme::onPrimary : &theme::ColorScheme::primary);
        m_icon->move((size - m_icon->sizeHint().width()) / 2, (size - m_icon->sizeHint().height()) / 2);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // With a ring, a full circle in the page's background colour goes down first and the
        // primary disc is drawn inside it, which looks like a gap cut around the badge. For size
        // 30 and ring 3 the inner disc is 30 - 2 * 3 = 24 wide; with ring 0 it fills the widget.
        if (m_ring > 0) {
            painter.setBrush(widgets::settingsBackground(this));
            painter.drawEllipse(rect());
        }
        painter.setBrush(ui::withOpacity(ui::schemeOf(this).primary, m_fill));
        painter.drawEllipse(QRectF(rect()).adjusted(m_ring, m_ring, -m_ring, -m_ring));
    }

private:
    double m_fill;
    int m_ring;
    ui::Icon *m_icon;
};

// A row of the accounts card: the avatar, the name over its subtitle, a check for the current
// account or "Switch" for another.
class AccountRowView : public widgets::CardRow {
public:
    // Only lays the row out; the click that switches accounts is connected by rebuild(), which
    // also decides the subtitle. An empty subtitle adds no second line, and the two stretches then
    // keep the name in the middle.
    AccountRowView(const AccountRow &account, const QString &subtitle, bool current, PhotoLoader *photos)
    {
        setAccessibleName(account.name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 9, 14, 9);
        row->setSpacing(14);
        auto *avatar = new widgets::Avatar(account.name, account.photo, 16);
        avatar->setPhotos(photos);
        // Lets a click on the picture reach the row, so the whole row acts as one button.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(avatar, 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addStretch(1); // the name alone stands level with the avatar
        auto *name = new ui::Text(account.name, ui::Text::Role::bodyLarge);
        name->setObjectName(QStringLiteral("account-name"));
        if (current)
            name->setWeight(600);
        lines->addWidget(name);
        if (!subtitle.isEmpty()) {
            auto *below = new ui::Text(subtitle, ui::Text::Role::bodySmall);
            below->setObjectName(QStringLiteral("account-subtitle"));
            below->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            lines->addWidget(below);
        }
        lines->addStretch(1);
        row->addLayout(lines, 1);
        if (current) {
            auto *check = new ui::Icon(QStringLiteral("check_circle"), 22);
            check->setColorRole(&theme::ColorScheme::primary);
            row->addWidget(check, 0, Qt::AlignVCenter);
        } else {
            auto *word = new ui::Text(QStringLiteral("Switch"), ui::Text::Role::labelLarge);
            word->setWeight(600);
            word->setColorRole(&theme::ColorScheme::primary);
            row->addWidget(word, 0, Qt::AlignVCenter);
        }
        // The account in use can't be switched to, so its row takes no clicks.
        setEnabled(!current);
    }

};

// The row that ends the accounts card while another account can be added. Like the account rows it
// holds no action of its own; rebuild() connects its click.
class AddAccountRow : public widgets::CardRow {
public:
    AddAccountRow()
    {
        setAccessibleName(QStringLiteral("Add account"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 11, 14, 11);
        row->setSpacing(14);
        row->addWidget(new Disc(QStringLiteral("add"), 32, 20, 0.12, 0, false), 0, Qt::AlignVCenter);
        auto *label = new ui::Text(QStringLiteral("Add account"), ui::Text::Role::bodyLarge);
        label->setWeight(500);
        label->setColorRole(&theme::ColorScheme::primary);
        row->addWidget(label, 1);
    }

};

// The id chip: "ID " and the number with a copy icon, on a faint pill.
class IdChip : public QWidget {
public:
    // Draws the chip only; profileHeader() wraps it in a Pressable that does the copying.
    explicit IdChip(qint64 id)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(5);
        auto *text = new ui::Text(QStringLiteral("ID ") + QString::number(id), ui::Text::Role::labelMedium);
        text->setObjectName(QStringLiteral("settings-id-text"));
        text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        row->addWidget(text);
        auto *copy = new ui::Icon(QStringLiteral("content_copy"), 12);
        copy->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        row->addWidget(copy);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(ui::schemeOf(this).onSurface, 0.06));
        // Qt limits a corner radius to half the side, so a chip less than 40 pixels high gets
        // fully round ends.
        painter.drawRoundedRect(rect(), 20, 20);
    }
};

// Builds the top of the page from a user record: the picture with its camera badge, the name, a
// line with contact and username, and the id chip. The handlers take copies of the username and
// the id, since they run long after the record passed in here may have changed, and hold the page
// weakly for their notices.
QWidget *profileHeader(const Me &me, QWidget *page, PhotoLoader *photos, std::function<void()> onAvatar)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("settings-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(24, 6, 24, 10);
    column->setSpacing(0);
    auto *picture = new QWidget;
    // Four pixels wider and two higher than the 92 pixel avatar, to make room for the badge that
    // sticks out. The badge starts at 92 - 30 + 4 = 66 across and 92 - 30 + 2 = 64 down, so its 30
    // pixels end exactly at 96 and 94; a change to one of these numbers needs the others changed
    // too, or the badge is cut off.
    picture->setFixedSize(92 + 4, 92 + 2);
    auto *avatar = new widgets::Avatar(me.displayName(), me.photoUrl, 46, picture);
    avatar->setPhotos(photos);
    avatar->setGeometry(0, 0, 92, 92);
    auto *badge = new Disc(QStringLiteral("photo_camera"), 30, 14, 1.0, 3, true);
    badge->setParent(picture);
    badge->move(92 - 30 + 4, 92 - 30 + 2);
    // The press wraps the finished picture, so the avatar and the badge open the profile editor as
    // one target.
    auto *press = new widgets::Pressable(picture, std::move(onAvatar));
    press->setObjectName(QStringLiteral("settings-avatar"));
    press->setAccessibleName(QStringLiteral("Edit profile"));
    column->addWidget(press, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto *name = new ui::Text(me.displayName(), ui::Text::Role::headlineSmall);
    name->setObjectName(QStringLiteral("settings-name"));
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    const bool hasUsername = me.username && !me.username->isEmpty();
    QString contact;
    // A phone number comes first. The email stands in only when there is neither a phone number
    // nor a username, so a user with a username and an email but no phone gets the username alone.
    // If nothing is left to show, the whole line is skipped.
    if (me.phone && !me.phone->isEmpty())
        contact = *me.phone;
    else if (!hasUsername && me.email)
        contact = *me.email;
    if (!contact.isEmpty() || hasUsername) {
        column->addSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        line->addStretch(1);
        if (!contact.isEmpty()) {
            // The dot belongs to the contact text and is added only when a username follows, so
            // neither part ever stands beside a loose separator.
            auto *text = new ui::Text(contact + (hasUsername ? QStringLiteral("  \u00B7  ") : QString()),
                                      ui::Text::Role::bodyMedium);
            text->setObjectName(QStringLiteral("settings-contact"));
            text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            line->addWidget(text);
        }
        if (hasUsername) {
            auto *handle = new ui::Text(QStringLiteral("@") + *me.username, ui::Text::Role::bodyMedium);
            handle->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            const QString username = *me.username;
            QPointer<QWidget> context(page);
            auto *tap = new widgets::Pressable(handle, [context, username] {
                if (context)
                    widgets::copyUsername(context, username);
            });
            tap->setObjectName(QStringLiteral("settings-username"));
            line->addWidget(tap);
        }
        line->addStretch(1);
        column->addLayout(line);
    }
    column->addSpacing(8);
    const qint64 id = me.id;
    QPointer<QWidget> context(page);
    auto *chip = new widgets::Pressable(new IdChip(id), [context, id] {
        // The copy needs no page and comes before the check; only the notice is given up when the
        // page has gone.
        QGuiApplication::clipboard()->setText(QString::number(id));
        haptics().selectionClick();
        if (!context)
            return;
        // The notice on show is dismissed before the new one is asked for; a page without a notice
        // host simply skips this step.
        if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(context))
            host->hideCurrentNotice();
        widgets::say(context, QStringLiteral("ID copied"), std::chrono::milliseconds(2000));
    });
    chip->setObjectName(QStringLiteral("settings-id"));
    chip->setAccessibleName(QStringLiteral("Copy ID"));
    column->addWidget(chip, 0, Qt::AlignHCenter);
    return header;
}

// Being a member is not enough: a chat counts for "My channels" or "My groups" only if the user is
// an admin there. Both recount() and recountChat() ask here, so the full and the single count
// follow one rule.
bool counts(const Chat &chat, const QString &kind)
{
    return chat.type == kind && chat.isAdmin();
}

} // namespace

// Sets up what stays for the life of the page, namely the frame, the edit button and the
// connections, and leaves the cards to rebuild(). The frame is created without a parent and gets
// one when the layout takes it in.
SettingsScreen::SettingsScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_frame(new SettingsFrame(QStringLiteral("Settings")))
{
    setObjectName(QStringLiteral("settings-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    auto *edit = new ui::IconButton(QStringLiteral("edit"), QStringLiteral("Edit profile"));
    // rebuild() finds the button by this name and relies on it being there, so the name must match
    // and the button must be on the bar before the first rebuild.
    edit->setObjectName(QStringLiteral("settings-edit"));
    ui::Tooltip::attach(edit, QStringLiteral("Edit profile"));
    connect(edit, &ui::Control::clicked, this, [this] { openCompact(this, new EditProfileScreen(m_services)); });
    m_frame->bar()->addAction(edit);

    // These two replace every card, since the user or the list of accounts decides which cards and
    // rows there are.
    connect(&services.session(), &SessionController::changed, this, &SettingsScreen::rebuild);
    connect(&services.accounts(), &Accounts::changed, this, &SettingsScreen::rebuild);
    // The counts follow the list's own signals, one chat at a time; never the store's changed().
    ChatStore &store = services.store();
    // After a reset the known ids mean nothing, so the sets are filled again from the whole list.
    connect(&store, &ChatStore::chatsReset, this, [this] {
        recount();
        showCounts();
    });
    connect(&store, &ChatStore::chatChanged, this, [this](qint64 id) {
        recountChat(id);
        showCounts();
    });
    // Inserted and removed chats share one handler, because recountChat() works out from the store
    // whether an id still counts. The rows are written once after the loop, so a batch of 50 ids
    // changes each number at most once.
    for (auto signal : {&ChatStore::chatsInserted, &ChatStore::chatsRemoved})
        connect(&store, signal, this, [this](const QList<qint64> &ids) {
            for (qint64 id : ids)
                recountChat(id);
            showCounts();
        });
    // Counted first, because rebuild() puts the sizes of the sets into the new rows.
    recount();
    rebuild();
}

// Any kind other than "channel" gets the number of groups.
int SettingsScreen::count(const QString &kind) const
{
    return int(kind == QLatin1String("channel") ? m_channels.size() : m_groups.size());
}

// Goes through the whole list, so it is kept for the start and for resets; single changes go
// through recountChat().
void SettingsScreen::recount()
{
    m_channels.clear();
    m_groups.clear();
    for (const ChatPtr &chat : m_services.store().chats()) {
        if (counts(*chat, QStringLiteral("channel")))
            m_channels.insert(chat->id);
        else if (counts(*chat, QStringLiteral("group")))
            m_groups.insert(chat->id);
    }
}

// Takes the id out of both sets and puts it back only if the chat still qualifies. This makes one
// method fit for new, changed and removed chats, and running it twice for the same id does no
// harm. If the user stops being an admin of one of 3 groups, its id is removed and not added
// again, which leaves 2.
void SettingsScreen::recountChat(qint64 chatId)
{
    m_channels.remove(chatId);
    m_groups.remove(chatId);
    // A removed chat may no longer be found here; its id is already out of the sets, so returning
    // early is enough.
    const ChatPtr chat = m_services.store().chat(chatId);
    // Only listed chats count: archived and hidden ones do not.
    if (!chat || chat->archived || !m_services.store().chats().contains(chat))
        return;
    if (counts(*chat, QStringLiteral("channel")))
        m_channels.insert(chatId);
    else if (counts(*chat, QStringLiteral("group")))
        m_groups.insert(chatId);
}

// Writes the sizes of the sets into the two rows in place, without building any card. A number
// that is already shown is left alone, so m_countChanges goes up only when a text really changes:
// from 4 to 5 it counts one, from 4 to 4 none.
void SettingsScreen::showCounts()
{
    const auto apply = [this](widgets::SettingsRow *row, qsizetype number) {
        if (!row || !row->valueText())
            return;
        const QString text = QString::number(number);
        if (row->valueText()->text() == text)
            return;
        row->valueText()->setText(text);
        ++m_countChanges;
    };
    apply(m_channelsRow, m_channels.size());
    apply(m_groupsRow, m_groups.size());
}

// Builds the list of cards anew from the session, the accounts and the counted chats. Without a
// user there is no header, no accounts or account card, no moderation row and no log out, while
// preferences, tools and about are still shown.
void SettingsScreen::rebuild()
{
    ++m_rebuilds;
    SessionController &session = m_services.session();
    const std::optional<Me> &me = session.user();
    // The edit button sits on the bar and outlives the cards, so it is shown or hidden here
    // instead of being rebuilt.
    m_frame->bar()->findChild<ui::IconButton *>(QStringLiteral("settings-edit"))->setVisible(me.has_value());
    // The key doubles as the object name, so a row made here can be found by the key given in its
    // options.
    auto row = [](widgets::SettingsRowOptions options) {
        auto *made = new widgets::SettingsRow(std::move(options));
        made->setObjectName(made->key());
        return made;
    };
    // Takes a function that makes a screen and returns a tap handler that calls it. The screen is
    // thus created at each tap and not while the page is being built, and a screen never tapped
    // costs nothing.
    auto open = [this](auto make) { return [this, make] { openCompact(this, make()); }; };
    // Returns a tap handler that opens a path on the web origin. The address goes into the
    // coroutine as a parameter, so it lives in the coroutine's frame while the launcher is
    // awaited; a capture would die with the temporary lambda.
    auto web = [this](const QString &path) {
        return [path] {
            startDetached(
                [](QUrl address) -> QCoro::Task<> { co_await urlLauncher().open(address); }(QUrl(webOrigin() + path)),
                kPlace);
        };
    };
    QList<QWidget *> cards;
    if (me) {
        cards << profileHeader(*me, this, &m_services.photos(),
                               [this] { openCompact(this, new EditProfileScreen(m_services)); });
        Accounts &accounts = m_services.accounts();
        const QList<AccountRow> rows = accountRows(session, accounts);
        QList<QWidget *> accountViews;
        for (const AccountRow &account : rows) {
            // An account without a slot is the one in use. The code below reads *account.slot only
            // when this is false, so the two must stay tied together.
            const bool current = !account.slot;
            // The current account shows its handle or no second line at all; another account
            // without a handle says "Tap to switch" instead.
            const QString subtitle = current ? account.handle
                                             : (account.handle.isEmpty() ? QStringLiteral("Tap to switch") : account.handle);
            auto *view = new AccountRowView(account, subtitle, current, &m_services.photos());
            view->setObjectName(current ? QStringLiteral("account-current") : QStringLiteral("account-") + *account.slot);
            if (!current) {
                // A copy for the handler, which runs when the list of accounts read here is long
                // gone.
                const QString slot = *account.slot;
                connect(view, &ui::Control::clicked, this, [this, slot] {
                    haptics().selectionClick();
                    startDetached(switchAccount(this, m_services.accounts(), slot), kPlace);
                });
            }
            accountViews << view;
        }
        if (accounts.canAdd()) {
            auto *add = new AddAccountRow;
            add->setObjectName(QStringLiteral("account-add"));
            connect(add, &ui::Control::clicked, this,
                    [this] { startDetached(addAccount(this, m_services.accounts()), kPlace); });
            accountViews << add;
        }
        // The hint about holding Settings appears only with more than one account, as there is
        // nothing to switch to otherwise, and not on the desktop.
        cards << new widgets::SectionCard(
            {.children = accountViews,
             .footer = rows.size() > 1 && !isDesktop()
                           ? QStringLiteral("Hold Settings at the bottom of the screen to switch accounts from anywhere.")
                           : QString()});

        const bool hasUsername = me->username && !me->username->isEmpty();
        const QString username = me->username.value_or(QString());
        widgets::SettingsRowOptions usernameRow{.icon = QStringLiteral("alternate_email"),
                                                .color = QColor::fromRgba(0xFF0B8FD9),
                                                .title = QStringLiteral("Username"),
                                                .onTap = open([this] { return new EditProfileScreen(m_services); }),
                                                .key = QStringLiteral("settings-username-row")};
        // A short name goes to the right of the title and a long one below it. The limit leaves
        // out the "@": a name of 14 characters is shown as a value of 15, while one of 15 becomes
        // the subtitle. Without a username the value invites the user to choose one.
        if (!hasUsername)
            usernameRow.value = QStringLiteral("Choose");
        else if (username.size() <= 14)
            usernameRow.value = QStringLiteral("@") + username;
        else
            usernameRow.subtitle = QStringLiteral("@") + username;
        // A missing phone number and an empty one are treated alike and show "Add". The email row
        // puts the address under the title and uses the value only for "Add", so the address and
        // "Add" never appear together.
        QList<QWidget *> account{
            row({.icon = QStringLiteral("call"),
                 .color = QColor::fromRgba(0xFF34A853),
                 .title = QStringLiteral("Phone number"),
                 .value = me->phone && !me->phone->isEmpty() ? *me->phone : QStringLiteral("Add"),
                 .onTap = open([this] {
                     return new signin::PhoneLoginScreen(m_services.api(), m_services.session(), true, true);
                 }),
                 .key = QStringLiteral("settings-phone")}),
            row({.icon = QStringLiteral("mail"),
                 .color = QColor::fromRgba(0xFFEA4335),
                 .title = QStringLiteral("Email"),
                 .subtitle = me->email.value_or(QString()),
                 .value = me->email && !me->email->isEmpty() ? QString() : QStringLiteral("Add"),
                 .onTap = open([this] { return new signin::EmailScreen(m_services.api(), m_services.session()); }),
                 .key = QStringLiteral("settings-email")}),
            row(std::move(usernameRow))};
        if (hasUsername) {
            // The tap comes after rebuild() has returned, so the handler keeps its own copy of the
            // record and does not refer to the session's. The sheet is filled in only at the tap.
            const Me shown = *me;
            account << row({.icon = QStringLiteral("link"),
                            .color = QColor::fromRgba(0xFF2E9C92),
                            .title = QStringLiteral("My link"),
                            .value = Links::shortProfile(username),
                            .onTap =
                                [this, shown, username] {
                                    text::LinkSheetOptions sheet;
                                    sheet.explanation = QStringLiteral(
                                        "Anyone with your link can open a chat with you, in Quillmar or a browser.");
                                    sheet.name = shown.displayName();
                                    sheet.photoUrl = shown.photoUrl;
                                    sheet.shareText = Links::profileMessage(shown.displayName(), username, false, true);
                                    sheet.username = username;
                                    startDetached(text::showLinkSheet(this, sheet), kPlace);
                                },
                            .key = QStringLiteral("my-link")});
        }
        // These two rows do not depend on the username, so each signed-in user gets them after the
        // link row or in its place.
        account << row({.icon = QStringLiteral("devices"),
                        .color = QColor::fromRgba(0xFF0EA5A4),
                        .title = QStringLiteral("Devices"),
                        .onTap = open([this] { return new DevicesScreen(m_services); }),
                        .key = QStringLiteral("settings-devices")})
                << row({.icon = QStringLiteral("lock"),
                        .color = QColor::fromRgba(0xFF5E6AD2),
                        .title = QStringLiteral("Privacy and security"),
                        .onTap = open([this] { return new PrivacyScreen(m_services); }),
                        .key = QStringLiteral("settings-privacy")});
        cards << new widgets::SectionCard({.title = QStringLiteral("Account"), .children = account});
    }

    // These rows need no user. The ones from the settings namespace follow their own sources
    // between rebuilds, so a changed theme or quick reaction needs no new card. The incoming calls
    // row is always in the list and hides itself when there is nothing to set up.
    QList<QWidget *> preferences{
        row({.icon = QStringLiteral("notifications"),
             .color = QColor::fromRgba(0xFFE5484D),
             .title = QStringLiteral("Notifications and sounds"),
             .onTap = open([this] { return new NotificationSettingsScreen(m_services); }),
             .key = QStringLiteral("settings-notifications")}),
        new settings::IncomingCallsRow(m_services.appLifecycle()),
        settings::themeRow(&m_services.appearance()),
        row({.icon = QStringLiteral("wallpaper"),
             .color = QColor::fromRgba(0xFF8B5CF6),
             .title = QStringLiteral("Chat background"),
             .onTap = open([this] { return new ChatBackgroundScreen(m_services.appearance()); }),
             .key = QStringLiteral("settings-background")}),
        row({.icon = QStringLiteral("sentiment_satisfied"),
             .color = QColor::fromRgba(0xFFF59E0B),
             .title = QStringLiteral("Stickers"),
             .onTap = open([this] { return new StickersScreen(m_services); }),
             .key = QStringLiteral("settings-stickers")}),
        settings::quickReactionRow(this),
        settings::quickVideoCameraRow(this),
        row({.icon = QStringLiteral("data_usage"),
             .color = QColor::fromRgba(0xFF0EA5A4),
             .title = QStringLiteral("Data and storage"),
             .onTap = open([this] { return new StorageScreen(m_services); }),
             .key = QStringLiteral("settings-storage")})};
    cards << new widgets::SectionCard({.title = QStringLiteral("Preferences"), .children = preferences});

    // This row and the next are kept in members so that showCounts() can rewrite their numbers
    // later. Each rebuild points the members at the new rows, and the starting values come from
    // the sets, so no showCounts() is needed afterwards.
    m_channelsRow = row({.icon = QStringLiteral("campaign"),
                         .color = QColor::fromRgba(0xFF0B8FD9),
                         .title = QStringLiteral("My channels"),
                         .value = QString::number(m_channels.size()),
                         .onTap = open([this] { return new MyChatsScreen(m_services, QStringLiteral("channel")); }),
                         .key = QStringLiteral("settings-my-channels")});
    m_groupsRow = row({.icon = QStringLiteral("groups"),
                       .color = QColor::fromRgba(0xFF34A853),
                       .title = QStringLiteral("My groups"),
                       .value = QString::number(m_groups.size()),
                       .onTap = open([this] { return new MyChatsScreen(m_services, QStringLiteral("group")); }),
                       .key = QStringLiteral("settings-my-groups")});
    QList<QWidget *> tools{row({.icon = QStringLiteral("person_add"),
                                .color = QColor::fromRgba(0xFFEA580C),
                                .title = QStringLiteral("Invite friends"),
                                .onTap = open([this] { return new InviteFriendsScreen(m_services); }),
                                .key = QStringLiteral("settings-invite")}),
                           row({.icon = QStringLiteral("move_to_inbox"),
                                .color = QColor::fromRgba(0xFF16A34A),
                                .title = QStringLiteral("Bring chats from WhatsApp"),
                                .onTap = open([] { return new ImportGuideScreen; }),
                                .key = QStringLiteral("settings-import")}),
                           m_channelsRow,
                           m_groupsRow,
                           row({.icon = QStringLiteral("smart_toy"),
                                .color = QColor::fromRgba(0xFF8B5CF6),
                                .title = QStringLiteral("My bots"),
                                .onTap = open([this] { return new MyBotsScreen(m_services); }),
                                .key = QStringLiteral("settings-bots")})};
    // Checked on each rebuild, so the row comes or goes when the session reports a change in the
    // user's staff flag.
    if (me && me->isStaff)
        tools << row({.icon = QStringLiteral("shield"),
                      .color = QColor::fromRgba(0xFF475569),
                      .title = QStringLiteral("Moderation"),
                      .onTap = open([this] { return new ModerationScreen(m_services); }),
                      .key = QStringLiteral("settings-moderation")});
    cards << new widgets::SectionCard({.title = QStringLiteral("Tools"), .children = tools});

    // The update row follows the update check through its own connection and needs no rebuild of
    // the page for it.
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("About"),
         .children = {new settings::UpdateRow(m_services.updates()),
                      row({.icon = QStringLiteral("privacy_tip"),
                           .color = QColor::fromRgba(0xFF64748B),
                           .title = QStringLiteral("Privacy policy"),
                           .onTap = web(QStringLiteral("/privacy")),
                           .key = QStringLiteral("settings-policy")}),
                      row({.icon = QStringLiteral("description"),
                           .color = QColor::fromRgba(0xFF64748B),
                           .title = QStringLiteral("Terms of service"),
                           .onTap = web(QStringLiteral("/terms")),
                           .key = QStringLiteral("settings-terms")})}});
    // Has a card of its own, without a title, after all the others, and is marked destructive.
    if (me)
        cards << new widgets::SectionCard({.children = {row({.icon = QStringLiteral("logout"),
                                                             .color = QColor::fromRgba(0xFFE5484D),
                                                             .title = QStringLiteral("Log out"),
                                                             .onTap = open([this] { return new LogOutScreen(m_services); }),
                                                             .destructive = true,
                                                             .key = QStringLiteral("settings-log-out")})}});
    // A plain text and not a card, put last in the same list so that it scrolls at the end of the
    // page with the rest.
    auto *version = new ui::Text(kVersion, ui::Text::Role::bodySmall);
    version->setObjectName(QStringLiteral("settings-version"));
    version->setColorRole(&theme::ColorScheme::outline);
    version->setAlignment(Qt::AlignHCenter);
    version->setContentsMargins(18, 14, 18, 4);
    cards << version;
    // The list is handed over only when it is complete, in the order in which it was built.
    m_frame->showCards(cards, true, std::chrono::milliseconds(35));
}

} // namespace quillmar
