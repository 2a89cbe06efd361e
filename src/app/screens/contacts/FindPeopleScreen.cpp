/*
 * Finds a person by username or phone number, lists the user's contacts and opens a private chat
 * with whoever is chosen. State lives in a few members: the found person, a message, and the flags
 * for a running search and a chat being opened. Methods change these and call rebuild(), which
 * makes the whole body anew; a change in the contacts service does the same. Network work runs in
 * detached coroutines that hold the page through a QPointer, since it may close before they
 * finish. Widgets get object names, by which findByKey() looks them up.
 */
#include "screens/contacts/FindPeopleScreen.h"

#include "api/FailureText.h"
#include "screens/contacts/PageBody.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/Profile.h"
#include "screens/contacts/ContactSheet.h"
#include "screens/contacts/InviteFriendsScreen.h"
#include "screens/contacts/PersonRow.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollPage.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/TextUtils.h"
#include "widgets/Avatar.h"
#include "widgets/ContactsPrompt.h"
#include "widgets/Opening.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("find people");

// Drops the first @ wherever it stands and leaves later ones: "@mary" gives "mary", "a@b@c" gives
// "ab@c".
QString withoutFirstAt(const QString &text)
{
    QString out = text;
    if (const qsizetype at = out.indexOf(u'@'); at >= 0)
        out.remove(at, 1);
    return out;
}

QWidget *padded(QWidget *inner)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(inner);
    return box;
}

ui::Text *centredText(const QString &text)
{
    auto *label = new ui::Text(text, ui::Text::Role::bodyMedium);
    label->setMaxLines(0);
    label->setPreferredWidth(320);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

ui::Text *heading(const QString &text)
{
    auto *label = new ui::Text(text, ui::Text::Role::titleSmall);
    label->setColorRole(&theme::ColorScheme::primary);
    return label;
}

// The contact sheet for the person as the contacts service knows them now; the sheet keeps its
// own copies while it is open.
QCoro::Task<> editContact(QWidget *context, ContactsService &contacts, PublicUser person)
{
    // `person` is a by-value parameter and `existing` a local, so both live in this coroutine's
    // frame, and the references the sheet receives stay valid until it is done.
    const std::optional<SyncedContact> existing = contacts.contactOf(person.id);
    co_await showContactSheet(context, contacts, person, existing);
}

} // namespace

// Decides between the two lookups. One leading plus is skipped, then at least 7 characters must
// remain, each an ASCII digit, whitespace, hyphen or bracket. "+98765 43210" leaves 11 and passes;
// "123456" is too short; "@mary123" fails at its first character. The 7 counts characters, not
// digits, and a username made up of 7 digits is looked up as a number.
bool FindPeopleScreen::phoneLike(const QString &text)
{
    QStringView rest(text);
    if (rest.startsWith(u'+'))
        rest = rest.mid(1);
    if (rest.size() < 7)
        return false;
    for (QChar c : rest) {
        const bool digit = c >= u'0' && c <= u'9';
        // A character that trims away to nothing is whitespace, so the same rule applies here as
        // to the ends of the typed text.
        const bool space = jsTrimmed(QString(c)).isEmpty();
        if (!digit && !space && c != u'-' && c != u'(' && c != u')')
            return false;
    }
    return true;
}

FindPeopleScreen::FindPeopleScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_field(new ui::TextField),
      m_searchButton(new ui::IconButton(QStringLiteral("search"), QStringLiteral("Search")))
{
    setObjectName(QStringLiteral("find-people"));
    ui::followTheme(this);
    ContactsService *contacts = &services.contacts();
    // Captures the service, not the page, and the person is copied into the coroutine. It is a
    // member that can be replaced or emptied, so the click handlers test it before the call.
    contactSheet = [contacts](QWidget *context, const PublicUser &person) {
        startDetached(editContact(context, *contacts, person), kPlace);
    };
    auto *bar = new ui::AppBar(QStringLiteral("New chat"));
    auto *backButton = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    bar->setLeading(backButton);
    connect(backButton, &ui::Control::clicked, this, &FindPeopleScreen::leave);

    m_field->setLabel(QStringLiteral("Username or phone number"));
    m_field->setHint(QStringLiteral("@username or 98765 43210"));
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, &FindPeopleScreen::search);
    connect(m_searchButton, &ui::Control::clicked, this, &FindPeopleScreen::search);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->addWidget(m_field, 1);
    searchRow->addWidget(m_searchButton, 0, Qt::AlignVCenter);

    // The bar and the search row are built once, here, and rebuild() leaves them in place, so
    // typed text outlasts a rebuild.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addLayout(searchRow);
    connect(&services.contacts(), &ContactsService::changed, this, &FindPeopleScreen::rebuild);
    rebuild();
}

void FindPeopleScreen::search()
{
    const QString text = jsTrimmed(m_field->text());
    // Enter in the field also leads here and isn't stopped by the disabled button, so the flag has
    // to block a second search.
    if (text.isEmpty() || m_searching)
        return;
    m_searching = true;
    // The last result goes at once, so it isn't shown beside the progress ring as if it answered
    // the new text.
    m_found.reset();
    m_foundPhone.reset();
    m_message.reset();
    rebuild();
    // The lambda has no captures and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would stay in the temporary closure, which is gone
    // once this statement ends, while the coroutine may still be waiting.
    startDetached(
        [](QPointer<FindPeopleScreen> self, ApiClient *api, QString text) -> QCoro::Task<> {
            const bool phone = phoneLike(text);
            // Results are gathered in locals and moved to the page after the check that it still
            // exists.
            std::optional<PublicUser> found;
            std::optional<QString> foundPhone;
            std::optional<QString> message;
            try {
                if (phone) {
                    const Profile profile = co_await api->userByPhone(text);
                    found = profile;
                    // The number is kept beside the person, because `found` holds just a
                    // PublicUser; a search by username leaves it empty.
                    foundPhone = profile.phone;
                } else {
                    found = co_await api->findByUsername(withoutFirstAt(text));
                }
            } catch (const ApiException &e) {
                // A search without a match is an ordinary answer and gets its own wording: "@mary"
                // gives "No one has the username @mary". Other errors show the service's detail,
                // or the bare code when the detail is missing or empty.
                if (e.code == QLatin1String("not_found"))
                    message = phone ? QStringLiteral("No Quillmar account with this number. Invite them!")
                                    : QStringLiteral("No one has the username @") + withoutFirstAt(text);
                else
                    message = e.detail && !e.detail->isEmpty() ? *e.detail : e.code;
            }
            if (!self)
                co_return;
            self->m_found = std::move(found);
            self->m_foundPhone = std::move(foundPhone);
            self->m_message = std::move(message);
            // Must come before rebuild(), which reads the flag to enable the search button and
            // leave out the ring.
            self->m_searching = false;
            self->rebuild();
        }(QPointer<FindPeopleScreen>(this), &m_services.api(), text),
        kPlace);
}

void FindPeopleScreen::openChatWith(const PublicUser &person)
{
    // The Message button and the contact rows all end up here. The rows stay clickable while a
    // chat is being opened, so the flag is what stops a second tap from opening another.
    if (m_opening)
        return;
    m_opening = true;
    rebuild();
    startDetached(
        [](QPointer<FindPeopleScreen> self, PublicUser who) -> QCoro::Task<> {
            ChatPtr chat;
            std::optional<QString> failure;
            try {
                chat = co_await self->m_services.store().openPrivateChat(who);
            } catch (const ApiException &e) {
                failure = e.code == QLatin1String("cannot_message_self") ? QStringLiteral("That's you!")
                          : failureText(e, QStringLiteral("open chat"));
            }
            if (!self)
                co_return;
            self->m_opening = false;
            if (failure) {
                if (ui::SnackBarHost *host = ui::SnackBarHost::of(self))
                    host->show(ui::SnackBarRequest{.text = *failure});
                // Builds the Message button again, enabled now that the flag is cleared, so the
                // user can try once more.
                self->rebuild();
                co_return;
            }
            // In place of this page: going back returns to where it was opened from.
            QWidget *screen = self->m_services.chats().chatPage(chat->id);
            if (!screen)
                co_return;
            ui::Navigator *navigator = ui::Navigator::of(self);
            // With an opening host, or without a navigator, openChat() shows the chat and this
            // page then pops its own route. Otherwise one pushReplacement does both.
            if (openingHost() || !navigator) {
                openChat(self, screen);
                self->leave();
            } else {
                navigator->pushReplacement(screen);
            }
        }(QPointer<FindPeopleScreen>(this), person),
        kPlace);
}

// Pops the route that holds this page, as found by the navigator; without a navigator or such a
// route it does nothing.
void FindPeopleScreen::leave()
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop();
}

// Builds a fresh page from the present state: progress, message, found person, invite row, then
// contacts. As the widgets are new each time, nothing kept in them survives; whatever must last
// belongs in the members.
void FindPeopleScreen::rebuild()
{
    m_searchButton->setEnabled(!m_searching);
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(0, 8, 0, 16));
    if (m_searching)
        page->addSection(new ui::Progress(ui::Progress::Shape::Circular), Qt::AlignHCenter);
    if (m_message)
        page->addSection(padded(centredText(*m_message)));
    if (m_found) {
        // The click handlers capture this copy by value, so they act on the person shown, whatever
        // becomes of m_found.
        const PublicUser person = *m_found;
        auto *block = new QWidget;
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(16, 8, 16, 8);
        blockColumn->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->setSpacing(16);
        head->addWidget(new widgets::Avatar(person.displayName(), person.photoUrl, 26), 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        auto *name = new ui::Text(person.displayName(), ui::Text::Role::titleMedium);
        name->setWeight(700);
        lines->addWidget(name);
        // Username and phone number share one line with a dot between them; if neither is there,
        // the line is left out rather than shown blank.
        QStringList below;
        if (person.username && !person.username->isEmpty())
            below.append(u'@' + *person.username);
        if (m_foundPhone)
            below.append(*m_foundPhone);
        if (!below.isEmpty()) {
            auto *sub = new ui::Text(below.join(QStringLiteral("  ·  ")), ui::Text::Role::bodyMedium);
            sub->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            lines->addWidget(sub);
        }
        head->addLayout(lines, 1);
        blockColumn->addLayout(head);
        if (!person.bio.isEmpty()) {
            auto *bio = new ui::Text(person.bio, ui::Text::Role::bodyMedium);
            bio->setMaxLines(3);
            bio->setPreferredWidth(320);
            blockColumn->addWidget(bio);
        }
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // Bots can't be added as contacts here, so they get just the Message button.
        if (!person.isBot) {
            // Looked up at each rebuild. A save that makes the service signal a change therefore
            // turns "Add to contacts" into "Edit contact" while the person is still on show.
            const bool known = m_services.contacts().contactOf(person.id).has_value();
            auto *add = new ui::Button(ui::Button::Kind::Tonal,
                                       known ? QStringLiteral("Edit contact") : QStringLiteral("Add to contacts"));
            add->setIcon(known ? QStringLiteral("edit") : QStringLiteral("person_add"));
            add->setObjectName(QStringLiteral("found-add-contact"));
            connect(add, &ui::Control::clicked, this, [this, person] {
                if (contactSheet)
                    contactSheet(this, person);
            });
            buttons->addWidget(add, 1);
        }
        auto *message = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Message"));
        message->setIcon(QStringLiteral("chat_bubble"));
        message->setObjectName(QStringLiteral("found-message"));
        message->setEnabled(!m_opening);
        connect(message, &ui::Control::clicked, this, [this, person] { openChatWith(person); });
        buttons->addWidget(message, 1);
        blockColumn->addLayout(buttons);
        page->addSection(block);
    }
    ContactsService &contacts = m_services.contacts();
    const QString inviteLine = contacts.invitable().isEmpty()
                                   ? QStringLiteral("Bring your people to Quillmar")
                                   : QStringLiteral("%1 of your contacts aren't on Quillmar yet").arg(contacts.invitable().size());
    auto *invite = new ui::ListRow(ui::ListRowContent{.icon = QStringLiteral("person_add"),
                                                      .title = QStringLiteral("Invite friends"),
                                                      .subtitle = inviteLine,
                                                      .trailing = QString()});
    invite->setTrailingWidget(new ui::Icon(QStringLiteral("chevron_right")));
    invite->setObjectName(QStringLiteral("invite-friends"));
    connect(invite, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->push(new InviteFriendsScreen(m_services));
    });
    page->addSection(invite);
    page->addSection(new ui::Divider, {}, ui::Gap::none);
    if (contacts.enabled()) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(16, 8, 8, 0);
        row->addWidget(heading(QStringLiteral("Contacts on Quillmar")), 1, Qt::AlignVCenter);
        // The ring takes the button's place during a sync, so this button can't start a second
        // one.
        if (contacts.syncing()) {
            auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
            ring->setFixedSize(20, 20);
            row->addWidget(ring, 0, Qt::AlignVCenter);
        } else {
            auto *again = new ui::IconButton(QStringLiteral("refresh"), QStringLiteral("Sync again"));
            again->setObjectName(QStringLiteral("sync-again"));
            ui::Tooltip::attach(again, QStringLiteral("Sync again"));
            connect(again, &ui::Control::clicked, this,
                    [this] { startDetached(m_services.contacts().sync(), kPlace); });
            row->addWidget(again, 0, Qt::AlignVCenter);
        }
        page->addSection(box);
        // An error doesn't hide the contacts already held; their rows still follow.
        if (const std::optional<QString> error = contacts.error())
            page->addSection(padded(centredText(*error)));
        // Held back during a sync, when an empty list may just not be filled yet.
        if (contacts.contacts().isEmpty() && !contacts.syncing())
            page->addSection(padded(centredText(QStringLiteral("None of your contacts use Quillmar yet. Invite them!"))));
        addContactRows(page);
    } else {
        // Contacts can be held even with sync off, so they are listed above the offer, under a
        // plainer heading that claims no sync.
        if (!contacts.contacts().isEmpty()) {
            page->addSection(padded(heading(QStringLiteral("Your contacts"))));
            addContactRows(page);
        }
        // Sync is off: the offer to find contacts.
        auto *offerIcon = new ui::Icon(QStringLiteral("contacts"), 40);
        offerIcon->setColorRole(&theme::ColorScheme::primary);
        page->addSection(offerIcon, Qt::AlignHCenter, ui::Gap::wide);
        page->addSection(padded(centredText(QStringLiteral("See which of your contacts use Quillmar"))));
        auto *find = findMyContactsButton(this, m_services.contacts(), ui::Button::Kind::Tonal);
        page->addSection(find, Qt::AlignHCenter);
    }

    // A pull syncs again while sync is on; with it off there is nothing to pull.
    new ui::PullToRefresh(page->scrollArea(), [this](std::function<void()> done) {
        if (!m_services.contacts().enabled()) {
            // The pull has to be ended here too, as no sync will run to end it.
            done();
            return;
        }
        // As in search(), the service and the callback go in as parameters so that they live in
        // the coroutine's frame. `done` runs once the sync has finished, not when it starts.
        startDetached(
            [](ContactsService *contacts, std::function<void()> done) -> QCoro::Task<> {
                co_await contacts->sync();
                done();
            }(&m_services.contacts(), std::move(done)),
            kPlace);
    });

    // The page goes in when it is complete, and the signal follows, so a listener doesn't run
    // halfway through the build.
    replaceBody(this, m_body, page);
    Q_EMIT rebuilt();
}

// Adds one row per contact, both with sync on and off, in the order the service gives them.
void FindPeopleScreen::addContactRows(ui::ScrollPage *page)
{
    for (const SyncedContact &contact : m_services.contacts().contacts()) {
        // Copied for the handlers: the service's list may change while the row is still on screen.
        const PublicUser person = contact.user;
        QString subtitle;
        // The first of bio, username and phone number that is there becomes the second line; a
        // contact with none of them gets an empty one.
        if (!person.bio.isEmpty())
            subtitle = person.bio;
        else if (person.username && !person.username->isEmpty())
            subtitle = u'@' + *person.username;
        else
            subtitle = contact.phone.value_or(QString());
        auto *row = new PersonRow(person.displayName(), person.photoUrl, 24, subtitle);
        // The id makes the name unique per person: id 42 gives "contact-42", which findByKey() can
        // look up.
        row->setObjectName(QStringLiteral("contact-%1").arg(person.id));
        connect(row, &ui::Control::clicked, this, [this, person] { openChatWith(person); });
        // A long press (or the context click) opens the contact sheet.
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, [this, person] {
            if (contactSheet)
                contactSheet(this, person);
        });
        page->addSection(row, {}, ui::Gap::none);
    }
}

// Collects the body's texts grouped by widget type, not in screen order: text widgets first, then
// button labels, then each list row's title and subtitle. Empty text widgets are skipped, but an
// empty label or subtitle is kept. The app bar and search row aren't part of the body and don't
// appear.
QStringList FindPeopleScreen::shownTexts() const
{
    QStringList texts;
    if (!m_body)
        return texts;
    for (const ui::Text *text : m_body->findChildren<ui::Text *>())
        if (!text->text().isEmpty())
            texts.append(text->text());
    for (const ui::Button *button : m_body->findChildren<ui::Button *>())
        texts.append(button->label());
    for (const ui::ListRow *row : m_body->findChildren<ui::ListRow *>())
        texts << row->content().title << row->content().subtitle;
    return texts;
}

// Searches the body alone, by object name. The pointer belongs to the present body, so look it up
// again after a rebuild instead of keeping it.
QWidget *FindPeopleScreen::findByKey(const QString &key) const
{
    return m_body ? m_body->findChild<QWidget *>(key) : nullptr;
}

void FindPeopleScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Reads the colour at paint time, so a repaint after a theme change picks up the new surface
    // without any stored colour to update.
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
