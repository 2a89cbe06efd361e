/*
 * Draws the privacy page from three sources: the loader's settings, the contacts service's sync
 * state and the count of blocked people. Rows and switches start detached coroutines, which talk
 * to the service and don't edit the widgets they came from. A change shows when rebuild() runs
 * again, on a signal from the loader or the contacts service, or called directly after a count or
 * around the deletion request. Since a wait can outlast the page, the coroutines hold a QPointer
 * to it and test that before touching members again.
 */
#include "screens/settings/PrivacyScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "config/AppConfig.h"
#include "models/UserSettings.h"
#include "platform/UrlLauncher.h"
#include "screens/settings/BlockedScreen.h"
#include "screens/settings/CallsPrivacyScreen.h"
#include "screens/settings/DevicesScreen.h"
#include "screens/settings/SettingsFrame.h"
#include "screens/settings/SettingsLoader.h"
#include "screens/signin/LoginPasswordScreen.h"
#include "startup/Services.h"
#include "state/ContactsService.h"
#include "state/SessionController.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/ContactsPrompt.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("PrivacyScreen");

// The wording of one choice dialog. ChoiceContent reads it while it is being constructed and keeps
// no reference to it.
struct Choice {
    const char *key;
    const char *title;
    // True offers "nobody" as a third option and labels the options with threeWay(); false offers
    // two, labelled with twoWay().
    bool threeWay;
    QString note;
};

QString quotedContacts()
{
    return QStringLiteral("\u201CMy contacts\u201D");
}

// Keys are compared one by one and the last return takes whatever is left, so an unlisted key gets
// the "phone_find" wording. A new key needs a branch here and one in valueOf(), or the dialog
// would show another setting's words and selection.
Choice choiceOf(const QString &key)
{
    if (key == QLatin1String("last_seen_privacy"))
        return {"last_seen_privacy", "Who can see when you were last online", true,
                quotedContacts() + QStringLiteral(" means people saved in your phone's contacts or people you have "
                                                  "written to. If you choose Nobody, you won't see other people's "
                                                  "last seen either.")};
    if (key == QLatin1String("phone_privacy"))
        return {"phone_privacy", "Who can see your phone number", true,
                quotedContacts() + QStringLiteral(" here means only people saved in your phone's contacts.")};
    if (key == QLatin1String("groups_privacy"))
        return {"groups_privacy", "Who can add you to groups and channels", false,
                QStringLiteral("Others can still send you an invite link.")};
    return {"phone_find", "Who can find you by your number", false,
            QStringLiteral("People who have your number in their contacts see you're on Quillmar.")};
}

// Reads the field that belongs to a key, with the same fall-through to "phone_find" as choiceOf().
// It returns the string by value, so pick() can hold the result across a wait even if the settings
// are replaced meanwhile.
QString valueOf(const UserSettings &settings, const QString &key)
{
    if (key == QLatin1String("last_seen_privacy"))
        return settings.lastSeenPrivacy;
    if (key == QLatin1String("phone_privacy"))
        return settings.phonePrivacy;
    if (key == QLatin1String("groups_privacy"))
        return settings.groupsPrivacy;
    return settings.phoneFind;
}

// The dialog's content: the title, one radio option per choice (the current one selected, none
// when the current value is not offered), the note. A chosen option closes it with its value.
class ChoiceContent : public QWidget {
public:
    // The options are compared with `current` as raw service values, not labels. With "contacts"
    // stored the second option is selected; with "nobody" stored under a two-way key no option
    // matches.
    ChoiceContent(const Choice &choice, const QString &current)
    {
        setObjectName(QStringLiteral("privacy-choice"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 20, 16, 16);
        column->setSpacing(4);
        auto *title = new ui::Text(QString::fromLatin1(choice.title), ui::Text::Role::titleLarge);
        title->setMaxLines(0);
        title->setContentsMargins(8, 0, 8, 8);
        column->addWidget(title);
        QStringList values{QStringLiteral("everyone"), QStringLiteral("contacts")};
        if (choice.threeWay)
            values << QStringLiteral("nobody");
        for (const QString &value : values) {
            // "nobody" is in the list only for a three-way choice, so twoWay() is asked here for
            // "everyone" and "contacts" alone.
            auto *option = new OptionRow(choice.threeWay ? PrivacyScreen::threeWay(value) : PrivacyScreen::twoWay(value),
                                         {}, value == current);
            option->setObjectName(QStringLiteral("choice-") + value);
            // The route is unknown while the options are built, so the click looks it up when it
            // happens. The isActive() test keeps a second click, made after the dialog has begun
            // to close, from popping again.
            connect(option, &ui::Control::clicked, this, [this, value] {
                if (m_route && m_route->isActive())
                    m_route->pop(QVariant(value));
            });
            column->addWidget(option);
        }
        auto *note = new ui::Text(choice.note, ui::Text::Role::bodySmall);
        note->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        note->setMaxLines(0);
        note->setContentsMargins(8, 8, 8, 0);
        column->addWidget(note);
    }
    // The dialog's route, which a chosen option closes.
    void setRoute(ui::Route *route) { m_route = route; }

private:
    // Becomes null by itself when the route is destroyed, so a late click finds nothing to pop. It
    // is also null until setRoute() runs.
    QPointer<ui::Route> m_route;
};

// The calls page's save of its choice: fails when the service refused (the loader has said why
// already), so the page shows the old choice again.
QCoro::Task<> saveCallsChoice(QPointer<SettingsLoader> loader, QString value)
{
    // The calls page holds this callback, and the loader is a child of the privacy page, so the
    // loader may have been destroyed by the time a choice is saved. Throwing reports that as a
    // failed save.
    if (!loader)
        throw std::runtime_error("the privacy page is gone");
    QJsonObject changes;
    changes.insert(QStringLiteral("calls_privacy"), value);
    // tryChange() answers with a bool, while the calls page learns of failure from an exception,
    // so a false is turned into a throw. The loader is not used after this wait, so it needs no
    // second test.
    const bool taken = co_await loader->tryChange(changes);
    if (!taken)
        throw std::runtime_error("the service kept the old choice");
}

} // namespace

QString PrivacyScreen::threeWay(const QString &value)
{
    if (value == QLatin1String("everyone"))
        return QStringLiteral("Everybody");
    if (value == QLatin1String("contacts"))
        return QStringLiteral("My contacts");
    if (value == QLatin1String("nobody"))
        return QStringLiteral("Nobody");
    // A value this code doesn't know is shown raw instead of being passed off as one of the three.
    return value;
}

QString PrivacyScreen::twoWay(const QString &value)
{
    return value == QLatin1String("contacts") ? QStringLiteral("My contacts") : QStringLiteral("Everyone");
}

PrivacyScreen::PrivacyScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_frame(new SettingsFrame(QStringLiteral("Privacy and security"))),
      m_loader(new SettingsLoader(services.api(), this))
{
    setObjectName(QStringLiteral("privacy-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    // Both signals are connected before any loading starts, so a change announced early still
    // redraws the page.
    connect(m_loader, &SettingsLoader::changed, this, &PrivacyScreen::rebuild);
    connect(&services.contacts(), &ContactsService::changed, this, &PrivacyScreen::rebuild);
    rebuild();
    startDetached(m_loader->load(), kPlace);
    // The count and the settings load run side by side and may finish in either order. If the
    // count comes first, rebuild() stops at its null test and the stored number is used once the
    // settings are there.
    startDetached(countBlocked(), kPlace);
}

QCoro::Task<> PrivacyScreen::countBlocked()
{
    // Taken before the wait, because `this` can't be trusted after it. The same pattern appears in
    // pick() and openDeletion().
    QPointer<PrivacyScreen> self(this);
    try {
        const QList<PublicUser> blocked = co_await m_services.api().blockedUsers();
        if (!self)
            co_return;
        // Set only after a successful answer. A failed first request leaves the optional empty,
        // and a failed later one leaves the previous number on show.
        m_blockedCount = int(blocked.size());
        rebuild();
    } catch (const std::exception &) {
        // the count stays as it was
    }
}

// The key is taken by value because the coroutine uses it after the dialog closes, when the
// caller's string may be gone.
QCoro::Task<> PrivacyScreen::pick(QString key)
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    // Without a navigator there is nowhere to show the dialog, and without settings there is no
    // current value to select.
    if (!navigator || !m_loader->settings())
        co_return;
    QPointer<PrivacyScreen> self(this);
    const Choice choice = choiceOf(key);
    const QString current = valueOf(*m_loader->settings(), key);
    auto *content = new ChoiceContent(choice, current);
    ui::RouteResult shown = ui::showDialog(*navigator, content);
    // The route exists only once the dialog is shown, so it is handed over here, before the
    // coroutine waits for the result.
    content->setRoute(shown.route());
    const std::optional<QVariant> chosen = co_await shown;
    // An empty result means the dialog closed without a choice. The settings pointer is fetched
    // again rather than kept from before the wait, since the loader may hold different settings by
    // now.
    if (!self || !chosen || !m_loader->settings())
        co_return;
    const QString value = chosen->toString();
    // Compared with the value as it is now, not with `current`. If the dialog opened on
    // "everyone", the user picks "contacts" and the setting became "contacts" in the meantime,
    // nothing is sent.
    if (value == valueOf(*m_loader->settings(), key))
        co_return;
    QJsonObject changes;
    changes.insert(key, value);
    // The row is not updated here: its subtitle follows when the loader's changed signal runs
    // rebuild().
    co_await m_loader->change(changes);
}

QCoro::Task<> PrivacyScreen::openDeletion()
{
    // One request at a time: a call made while another waits for its link or the launcher ends
    // here.
    if (m_deleting)
        co_return;
    QPointer<PrivacyScreen> self(this);
    // Must be set before rebuild(), which reads it to swap the row's tap for a progress ring.
    m_deleting = true;
    rebuild();
    try {
        const QString link = co_await m_services.session().deletionLink();
        const QUrl url(link);
        const QString scheme = url.scheme().toLower();
        // Only a web address goes to the outside launcher; anything else reads as no browser.
        bool opened = false;
        if (url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            opened = co_await urlLauncher().open(url);
        if (self && !opened)
            widgets::say(this, QStringLiteral("No browser found. Open ") + webDomain() + QStringLiteral("/delete-account"));
    } catch (const ApiException &error) {
        if (self)
            widgets::say(this, failureText(error, QStringLiteral("open the page"), QStringLiteral(".")));
    } catch (const std::exception &) {
        if (self)
            widgets::say(this, QStringLiteral("No connection. Try again."));
    }
    // Reached after success and after either handler, so a failed attempt also brings the row back
    // to a tappable state.
    if (!self)
        co_return;
    m_deleting = false;
    rebuild();
}

void PrivacyScreen::rebuild()
{
    // Null means there are no settings to draw, and the frame's body is then left to the loader.
    // Past this point `shown` is used only within this call; what a tap needs later is copied into
    // its lambda.
    const UserSettings *shown = m_loader->shownIn(*m_frame);
    if (!shown)
        return;
    const UserSettings &settings = *shown;
    // The row's key doubles as its object name. Rows from switchRow() don't pass through here, so
    // they are named separately below.
    auto row = [this](widgets::SettingsRowOptions options) {
        auto *made = new widgets::SettingsRow(std::move(options));
        made->setObjectName(made->key());
        return made;
    };
    // Wraps a factory rather than a page: the page is built when the row is tapped, so a rebuild
    // creates none and each tap gets a fresh one.
    auto opener = [this](auto make) {
        return [this, make] { openCompact(this, make()); };
    };
    auto picker = [this](const QString &key) { return [this, key] { startDetached(pick(key), kPlace); }; };

    QList<QWidget *> cards;
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("Signing in"),
         .children = {row({.icon = QStringLiteral("devices"),
                           .color = QColor::fromRgba(0xFF0B8FD9),
                           .title = QStringLiteral("Devices"),
                           .subtitle = QStringLiteral("Where you are signed in; sign a device out"),
                           .onTap = opener([this] { return new DevicesScreen(m_services); }),
                           .key = QStringLiteral("privacy-devices")}),
                      row({.icon = QStringLiteral("lock"),
                           .color = QColor::fromRgba(0xFF34A853),
                           .title = QStringLiteral("Login password"),
                           .subtitle = QStringLiteral("An extra lock, asked for on a new phone"),
                           .onTap = opener([this] {
                               return new signin::LoginPasswordScreen(m_services.api(), m_services.session());
                           }),
                           .key = QStringLiteral("privacy-password")})}});
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("Who can see"),
         .children = {row({.icon = QStringLiteral("schedule"),
                           .color = QColor::fromRgba(0xFF0B87D1),
                           .title = QStringLiteral("Last seen and online"),
                           .subtitle = threeWay(settings.lastSeenPrivacy),
                           .onTap = picker(QStringLiteral("last_seen_privacy")),
                           .key = QStringLiteral("privacy-last-seen")}),
                      row({.icon = QStringLiteral("call"),
                           .color = QColor::fromRgba(0xFF34A853),
                           .title = QStringLiteral("My phone number"),
                           .subtitle = threeWay(settings.phonePrivacy),
                           .onTap = picker(QStringLiteral("phone_privacy")),
                           .key = QStringLiteral("privacy-phone")})}});
    // Copied out of the settings because the tap happens later, when the reference may no longer
    // be valid. A changed value reaches the calls page through the next rebuild, which makes a new
    // lambda.
    const QString calls = settings.callsPrivacy;
    cards << new widgets::SectionCard(
        {.title = QStringLiteral("Who can reach me"),
         .children = {row({.icon = QStringLiteral("call"),
                           .color = QColor::fromRgba(0xFF8B5CF6),
                           .title = QStringLiteral("Call me"),
                           .subtitle = threeWay(calls),
                           .onTap = opener([this, calls] {
                               // The save callback holds the loader by QPointer instead of `this`,
                               // so it can still be called after the privacy page is gone;
                               // saveCallsChoice() then throws.
                               QPointer<SettingsLoader> loader(m_loader);
                               return new CallsPrivacyScreen(m_services, calls, [loader](QString value) {
                                   return saveCallsChoice(loader, std::move(value));
                               });
                           }),
                           .key = QStringLiteral("privacy-calls")}),
                      row({.icon = QStringLiteral("group_add"),
                           .color = QColor::fromRgba(0xFFF59E0B),
                           .title = QStringLiteral("Add me to groups"),
                           .subtitle = twoWay(settings.groupsPrivacy),
                           .onTap = picker(QStringLiteral("groups_privacy")),
                           .key = QStringLiteral("privacy-groups")}),
                      row({.icon = QStringLiteral("person_search"),
                           .color = QColor::fromRgba(0xFF0EA5A4),
                           .title = QStringLiteral("Find me by my number"),
                           .subtitle = twoWay(settings.phoneFind),
                           .onTap = picker(QStringLiteral("phone_find")),
                           .key = QStringLiteral("privacy-find")})}});

    // A held switch: flipping it sends the new value but leaves the switch on the stored one. A
    // refusal therefore needs no undo here.
    auto *receipts = switchRow({.icon = QStringLiteral("done_all"),
                                .color = QColor::fromRgba(0xFF0B87D1),
                                .title = QStringLiteral("Read receipts"),
                                .subtitle = QStringLiteral("When off, people don't see blue ticks from you, and you "
                                                           "don't see theirs."),
                                .key = QStringLiteral("privacy-receipts")},
                               settings.readReceipts, true, [this](bool value) {
                                   startDetached(m_loader->change(QJsonObject{{"read_receipts", value}}), kPlace);
                               });
    receipts->setObjectName(QStringLiteral("privacy-receipts"));
    ContactsService &contacts = m_services.contacts();
    const bool syncing = contacts.enabled();
    auto *sync = switchRow(
        {.icon = QStringLiteral("contacts"),
         .color = QColor::fromRgba(0xFF34A853),
         .title = QStringLiteral("Sync contacts"),
         .subtitle = syncing ? QStringLiteral("On: shows which of your contacts use Quillmar. Turning it off deletes "
                                              "them from our server.")
                             : QStringLiteral("Off"),
         .key = QStringLiteral("privacy-sync")},
        syncing, true, [this](bool on) {
            // Turning sync on goes through a prompt, turning it off starts at once. Because the
            // switch is held, a declined prompt leaves it showing off.
            ContactsService &book = m_services.contacts();
            if (on)
                startDetached(askToSyncContacts(this, ContactsAccess::of(book)), kPlace);
            else
                startDetached(book.disable(), kPlace);
        });
    sync->setObjectName(QStringLiteral("privacy-sync"));
    QString blocked;
    // No count yet leaves the subtitle empty, 0 reads "None" and 3 reads "3", so an unknown count
    // isn't mistaken for an empty list.
    if (m_blockedCount)
        blocked = *m_blockedCount == 0 ? QStringLiteral("None") : QString::number(*m_blockedCount);
    auto *blockedRow = row({.icon = QStringLiteral("block"),
                            .color = QColor::fromRgba(0xFFE5484D),
                            .title = QStringLiteral("Blocked people"),
                            .subtitle = blocked,
                            .onTap =
                                [this] {
                                    startDetached(
                                        [](PrivacyScreen *screen) -> QCoro::Task<> {
                                            // The screen comes in as a parameter because
                                            // parameters are copied into the coroutine's frame,
                                            // while a capture would die with this temporary lambda
                                            // at the first wait. The count is read again after the
                                            // blocked page closes, since people may have been
                                            // unblocked there.
                                            QPointer<PrivacyScreen> self(screen);
                                            co_await openCompact(screen, new BlockedScreen(screen->m_services));
                                            if (self)
                                                co_await self->countBlocked();
                                        }(this),
                                        kPlace);
                                },
                            .key = QStringLiteral("privacy-blocked")});
    cards << new widgets::SectionCard({.title = QStringLiteral("Messages and contacts"),
                                       .children = {receipts, sync, blockedRow}});

    widgets::SettingsRowOptions deletion{.icon = QStringLiteral("open_in_new"),
                                         .color = QColor::fromRgba(0xFF475569),
                                         .title = QStringLiteral("Delete my account"),
                                         .subtitle = QStringLiteral("Done on ") + webDomain(),
                                         .key = QStringLiteral("privacy-delete")};
    // While the request runs the row has a ring and no tap handler; openDeletion() has its own
    // guard for calls that don't come from this row.
    if (m_deleting) {
        auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
        ring->setFixedSize(20, 20);
        deletion.trailing = ring;
    } else {
        deletion.onTap = [this] { startDetached(openDeletion(), kPlace); };
    }
    cards << new widgets::SectionCard({.title = QStringLiteral("Account"), .children = {row(std::move(deletion))}});
    m_frame->showCards(cards);
}

} // namespace quillmar
