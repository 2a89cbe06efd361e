/*
 * Shows the invite page: progress toward the next star, a row that shares the invite link and, off
 * the desktop, the user's contacts split into those on the service and those to invite. rebuild()
 * composes the whole body from the current state (loaded progress, the contacts service's lists,
 * the filter, the unfolded flag) and swaps it in, so a change sets state and calls rebuild()
 * instead of editing widgets. Network calls run as detached coroutines; those that come back to
 * the screen hold it by QPointer, since it may be closed while they wait. Sharing and inviting
 * send the same text, from message().
 */
#include "screens/contacts/InviteFriendsScreen.h"

#include "screens/contacts/PageBody.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"
#include "platform/ShareLayer.h"
#include "screens/contacts/InviteProgress.h"
#include "screens/contacts/PersonRow.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "state/SessionController.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Links.h"
#include "widgets/Avatar.h"
#include "widgets/ContactsPrompt.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("invite friends");

// The bar toward the next star: 5 high, rounded ends.
class StarBar : public QWidget {
public:
    // The fill is a share of the width, from 0 to 1, and isn't clamped here. At a width of 300 a
    // fill of 0.25 draws 75 pixels.
    StarBar(double fill, QColor colour) : m_fill(fill), m_colour(colour) { setFixedHeight(5); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The track is the bar's own colour at a fifth of its strength, so the two match whatever
        // colour the caller passes.
        QColor track = m_colour;
        track.setAlphaF(0.2);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
        if (m_fill > 0) {
            painter.setBrush(m_colour);
            painter.drawRoundedRect(QRectF(0, 0, width() * m_fill, height()), 2.5, 2.5);
        }
    }

private:
    double m_fill;
    QColor m_colour;
};

// One friend who joined: the avatar above the first word of the name; a tap opens the chat.
class JoinedFriend : public ui::Control {
public:
    // Reads the person only while it is built and keeps no copy; whoever makes it connects the
    // tap. A display name of "Anna Maria Berg" is shown as "Anna", to fit the fixed width of 56.
    explicit JoinedFriend(const PublicUser &person)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(new widgets::Avatar(person.displayName(), person.photoUrl, 22), 0, Qt::AlignHCenter);
        auto *name = new ui::Text(person.displayName().section(u' ', 0, 0), ui::Text::Role::labelSmall);
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);
        setFixedSize(56, 70);
    }
};

// A list row whose icon sits on a 40-wide disc in the avatar colours, the text after it.
class DiscRow : public ui::ListRow {
public:
    using ui::ListRow::ListRow;

protected:
    // Takes over the row's whole painting, so the hover or press overlay and the ink have to be
    // drawn here too. They come first, to lie under the disc, the icon and the text.
    void paintEvent(QPaintEvent *) override
    {
        const auto scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        if (overlayOpacity() > 0)
            painter.fillPath(shape, ui::withOpacity(scheme.onSurface, overlayOpacity()));
        ink().paint(painter, shape, scheme.onSurface, 0.12);
        // Centred by height: in a row 72 high the disc starts at y = 16. Its right edge is 16 + 40
        // = 56, which is where the text's area begins further down.
        const QRectF disc(16, (height() - 40) / 2.0, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(widgets::Avatar::fillColour(scheme, std::nullopt));
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, content().icon, widgets::Avatar::inkColour(scheme, std::nullopt), 22);
        // A copy, because the icon is cleared for this call alone: it is already on the disc,
        // while content() must keep it for the next paint.
        ui::ListRowContent text = content();
        text.icon.clear();
        ui::paintListRow(painter, QRectF(rect()).adjusted(disc.right(), 0, 0, 0), text, ui::lookOf(this), scheme);
    }
};

// Keeps only 0 to 9, so numbers compare the same however they are spaced or punctuated: "+1 (555)
// 010" becomes "1555010".
QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

// Lets a handle be searched with or without its sign: "@anna" becomes "anna". Only the first sign
// goes, and text without one comes back unchanged.
QString withoutFirstAt(const QString &text)
{
    QString out = text;
    if (const qsizetype at = out.indexOf(u'@'); at >= 0)
        out.remove(at, 1);
    return out;
}

// The name a contact on the service is listed by: the contact's, else the person's.
QString shownName(const SyncedContact &contact)
{
    return contact.name.isEmpty() ? contact.user.displayName() : contact.name;
}

QWidget *padded(QWidget *inner)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(inner);
    return box;
}

ui::Text *paragraph(const QString &text, bool centred = false)
{
    auto *label = new ui::Text(text, ui::Text::Role::bodyMedium);
    label->setMaxLines(0);
    label->setPreferredWidth(320);
    label->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    if (centred)
        label->setAlignment(Qt::AlignHCenter);
    return label;
}

// A heading with a small ring while a sync runs, else a refresh button.
QWidget *headingRow(const QString &title, bool syncing, const QString &refreshTip, std::function<void()> refresh)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 8, 0);
    auto *heading = new ui::Text(title, ui::Text::Role::titleSmall);
    heading->setColorRole(&theme::ColorScheme::primary);
    row->addWidget(heading, 1, Qt::AlignVCenter);
    if (syncing) {
        auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
        ring->setFixedSize(20, 20);
        row->addWidget(ring, 0, Qt::AlignVCenter);
    } else {
        auto *again = new ui::IconButton(QStringLiteral("refresh"), refreshTip);
        again->setObjectName(QStringLiteral("sync-again"));
        ui::Tooltip::attach(again, refreshTip);
        // The button is also the connection's context, so the callback goes away with it when the
        // body is replaced.
        QObject::connect(again, &ui::Control::clicked, again, std::move(refresh));
        row->addWidget(again, 0, Qt::AlignVCenter);
    }
    return box;
}

} // namespace

// Expects the query already trimmed and in lower case, as addContactLists() passes it; only the
// name is lowered here. An empty query matches everyone.
bool InviteFriendsScreen::matches(const QString &query, const QString &name, const QString &phone)
{
    if (query.isEmpty() || name.toLower().contains(query))
        return true;
    // The phone is compared by digits alone, and only from three digits on, so that a stray digit
    // or two doesn't match nearly every number. The query "55-50" gives "5550" and finds "+1 (555)
    // 010"; "a 12" gives just "12" and is matched by name only.
    const QString digits = digitsOf(query);
    return digits.size() >= 3 && digitsOf(phone).contains(digits);
}

InviteFriendsScreen::InviteFriendsScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("invite-friends"));
    ui::followTheme(this);
    auto *bar = new ui::AppBar(QStringLiteral("Invite friends"));
    bar->setBackLeaving(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);

    // Above the lists, so typing keeps the field while the lists below are rebuilt.
    m_searchRow = new QWidget;
    auto *searchLine = new QHBoxLayout(m_searchRow);
    searchLine->setContentsMargins(16, 8, 8, 0);
    m_search = new ui::TextField;
    m_search->setHint(QStringLiteral("Search your contacts"));
    searchLine->addWidget(new ui::Icon(QStringLiteral("search")), 0, Qt::AlignVCenter);
    searchLine->addWidget(m_search, 1);
    auto *clear = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Clear"));
    ui::Tooltip::attach(clear, QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("clear-filter"));
    m_clear = clear;
    searchLine->addWidget(clear, 0, Qt::AlignVCenter);
    connect(clear, &ui::Control::clicked, this, [this] { setFilter(QString()); });
    // Also fires when setFilter() writes to the field. By then m_filter holds the same text, so
    // the check skips a second rebuild; only real typing gets past it.
    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_filter) {
            m_filter = text;
            rebuild();
        }
    });
    // Hidden until addContactLists() finds enough contacts to search. The desktop never calls that
    // method, so there the row stays hidden.
    m_searchRow->hide();
    column->addWidget(m_searchRow);

    connect(&services.contacts(), &ContactsService::changed, this, &InviteFriendsScreen::rebuild);
    // The first body is built before any request returns, so the page is usable at once, without
    // the progress block.
    rebuild();
    // The desktop shows no contact lists, so it has no need to refresh them.
    if (!isDesktop())
        startDetached(services.contacts().refreshIfOlder(), kPlace);

    // The progress once it comes; a failure leaves the block out.
    startDetached(
        [](QPointer<InviteFriendsScreen> self, ApiClient *api) -> QCoro::Task<> {
            std::optional<FriendInvites> loaded;
            try {
                loaded = co_await api->friendInvites();
            } catch (const std::exception &) {
                co_return;
            }
            // The screen may have been closed during the request; the QPointer is null then and
            // there is nothing left to update.
            if (!self)
                co_return;
            self->m_progress = std::move(loaded);
            self->rebuild();
        }(QPointer<InviteFriendsScreen>(this), &services.api()),
        kPlace);
}

// The code from the loaded progress comes before the one in the signed-in user's record, which
// serves until the progress arrives or if it fails to load. With neither, the message is made
// without a code. The text is put together anew on each call, so a share uses whatever is known at
// that moment.
QString InviteFriendsScreen::message() const
{
    const std::optional<Me> &me = m_services.session().user();
    std::optional<QString> code;
    if (m_progress)
        code = m_progress->code;
    else if (me)
        code = me->inviteCode;
    return Links::inviteMessage(code, me ? me->username : std::nullopt);
}

void InviteFriendsScreen::shareLink()
{
    // The desktop copies the text instead of sharing it, and says so.
    if (shareLayer().share(message()) == ShareLayer::Outcome::copied)
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
            host->show(ui::SnackBarRequest{.text = QStringLiteral("Link copied")});
}

// The filter is stored before the field is written, so the field's textChanged handler sees no
// difference and the page is rebuilt once, here. The text is compared first because the caller may
// pass what the field already shows.
void InviteFriendsScreen::setFilter(const QString &text)
{
    m_filter = text;
    if (m_search->text() != text)
        m_search->setText(text);
    rebuild();
}

// The share's outcome isn't looked at: the contact is marked as invited once the text has been
// handed over. The local mark doesn't wait for the service, so the list can show it even when
// offline.
void InviteFriendsScreen::invite(const BookContact &contact)
{
    // The number picks no app of its own: every share sheet takes the text alone.
    shareLayer().share(message());
    m_services.contacts().markInvited(contact.phone);
    // The service's record of it is bookkeeping: a failure changes nothing here.
    startDetached(
        [](ApiClient *api, QString phone) -> QCoro::Task<> {
            try {
                co_await api->markInvited(phone);
            } catch (const std::exception &) {
            }
        }(&m_services.api(), contact.phone),
        kPlace);
}

// Looks in the current body only, by object name: a phone number for someone to invite, "on-" and
// the user's id for someone on the service, or "show-all" and "sync-again". The result is good
// until the next rebuild, and null when no such row is shown, such as one filtered out or folded
// away.
QWidget *InviteFriendsScreen::rowOf(const QString &key) const
{
    return m_body ? m_body->findChild<QWidget *>(key) : nullptr;
}

// Adds either the prompt to turn contacts on, or both lists: people on the service first, then
// those to invite, with the sync state, an error or an explanation of an empty list between them.
void InviteFriendsScreen::addContactLists(ui::ScrollPage *page)
{
    ContactsService &contacts = m_services.contacts();
    if (!contacts.enabled()) {
        m_searchRow->hide();
        auto *icon = new ui::Icon(QStringLiteral("group_add"), 40);
        icon->setColorRole(&theme::ColorScheme::primary);
        page->addSection(icon, Qt::AlignHCenter, ui::Gap::wide);
        auto *title = new ui::Text(QStringLiteral("Invite people from your contacts"), ui::Text::Role::titleMedium);
        title->setAlignment(Qt::AlignHCenter);
        page->addSection(padded(title));
        page->addSection(padded(paragraph(
            QStringLiteral("See who in your contacts isn't on Quillmar yet and invite them with one tap."), true)));
        auto *find = findMyContactsButton(this, m_services.contacts(), ui::Button::Kind::Filled);
        page->addSection(find, Qt::AlignHCenter);
        return;
    }

    // Only this copy is trimmed and lowered. m_filter stays as typed, since it is compared with
    // the field's text and quoted in the "no match" line.
    const QString query = m_filter.trimmed().toLower();
    QList<BookContact> invitable;
    for (const BookContact &entry : contacts.invitable())
        if (matches(query, entry.name, entry.phone))
            invitable.append(entry);
    QList<SyncedContact> onService = contacts.contacts();
    // Sorted by the name that is displayed, ignoring case. The sort is stable, so people with the
    // same name keep their order from one rebuild to the next as long as the service lists them
    // alike.
    std::stable_sort(onService.begin(), onService.end(), [](const SyncedContact &a, const SyncedContact &b) {
        return shownName(a).toLower() < shownName(b).toLower();
    });
    if (!query.isEmpty()) {
        const QString handle = withoutFirstAt(query);
        QList<SyncedContact> kept;
        for (const SyncedContact &contact : onService) {
            const QString username = contact.user.username.value_or(QString()).toLower();
            // Handles are tried besides the name and phone. A query of just "@" leaves an empty
            // handle, which every non-empty username contains, so it keeps all contacts that have
            // a username.
            if (matches(query, shownName(contact), contact.phone.value_or(QString())) ||
                (!username.isEmpty() && username.contains(handle)))
                kept.append(contact);
        }
        onService = kept;
    }
    // The list folds to its first rows only while nothing is searched, "Show all" hasn't been
    // tapped and it is longer than kFoldOver. A search shows every match, so none is hidden behind
    // the fold.
    const qsizetype visible =
        query.isEmpty() && !m_showAll && onService.size() > kFoldOver ? kFirstRows : onService.size();

    // Counts the unfiltered lists. With the filtered ones the field would disappear under the
    // user's typing as soon as few matches were left.
    m_searchRow->setVisible(contacts.invitable().size() + contacts.contacts().size() > kSearchOver);
    m_clear->setVisible(!m_filter.isEmpty());

    if (!onService.isEmpty()) {
        auto *heading = new ui::Text(QStringLiteral("On Quillmar · %1").arg(onService.size()), ui::Text::Role::titleSmall);
        heading->setColorRole(&theme::ColorScheme::primary);
        auto *box = padded(heading);
        box->layout()->setContentsMargins(16, 8, 16, 0);
        page->addSection(box);
        for (qsizetype i = 0; i < visible; ++i) {
            const SyncedContact &contact = onService.at(i);
            // The second line is the username, else the phone, else the person's own display name,
            // which can differ from the name saved in the contacts.
            QString subtitle;
            if (contact.user.username && !contact.user.username->isEmpty())
                subtitle = u'@' + *contact.user.username;
            else if (contact.phone && !contact.phone->isEmpty())
                subtitle = *contact.phone;
            else
                subtitle = contact.user.displayName();
            auto *message = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Message"));
            auto *row = new PersonRow(shownName(contact), contact.user.photoUrl, 22, subtitle, message);
            row->setObjectName(QStringLiteral("on-%1").arg(contact.user.id));
            // The handlers need their own copy: they run on a later tap, when the local list that
            // contact refers to is gone. The button and the row do the same thing.
            const PublicUser person = contact.user;
            connect(message, &ui::Control::clicked, this, [this, person] { openChatWith(person); });
            connect(row, &ui::Control::clicked, this, [this, person] { openChatWith(person); });
            page->addSection(row, {}, ui::Gap::none);
        }
        if (visible < onService.size()) {
            auto *more = new ui::ListRow(ui::ListRowContent{.icon = QStringLiteral("keyboard_arrow_down"),
                                                            .title = QStringLiteral("Show all %1").arg(onService.size()),
                                                            .subtitle = QString(),
                                                            .trailing = QString()});
            more->setObjectName(QStringLiteral("show-all"));
            connect(more, &ui::Control::clicked, this, [this] {
                // The flag outlives this body, so the list stays unfolded through later rebuilds,
                // such as one caused by a sync.
                m_showAll = true;
                rebuild();
            });
            page->addSection(more, {}, ui::Gap::none);
        }
    }

    // The heading's wording depends on whether there is anyone to invite at all, but its number
    // counts the matches: with 12 people to invite and 3 matching the search it ends in "3".
    const QString notYet = contacts.invitable().isEmpty()
                               ? QStringLiteral("Your contacts")
                               : QStringLiteral("Not on Quillmar yet · %1").arg(invitable.size());
    page->addSection(headingRow(notYet, contacts.syncing(), QStringLiteral("Check again"), [this] {
        startDetached(m_services.contacts().sync(), kPlace);
    }));
    if (const std::optional<QString> error = contacts.error())
        page->addSection(padded(paragraph(*error, true)));
    if (!contacts.invitable().isEmpty() && query.isEmpty())
        page->addSection(padded(paragraph(QStringLiteral("We'll tell you when someone you invite joins."))));
    // An empty list is explained only when it is final: not during a sync or after an error, which
    // has its own line. During a search it also needs the upper list to be empty, or "no one
    // matches" would stand below people who do.
    if (invitable.isEmpty() && !contacts.syncing() && !contacts.error() && (query.isEmpty() || onService.isEmpty())) {
        QString empty;
        if (!query.isEmpty())
            empty = QStringLiteral("No one in your contacts matches \"") + m_filter.trimmed() + QStringLiteral("\".");
        else if (contacts.contacts().isEmpty())
            empty = QStringLiteral("No contacts with a phone number were found on this phone.");
        else
            empty = QStringLiteral("Everyone in your contacts is already on Quillmar.");
        page->addSection(padded(paragraph(empty, true)));
    }
    for (const BookContact &entry : invitable) {
        // An invited contact only changes its label and colour. The button and the row stay
        // active, so the invitation can be sent again.
        const bool invited = contacts.invited().contains(entry.phone);
        auto *button = new ui::Button(ui::Button::Kind::Text, invited ? QStringLiteral("Invited") : QStringLiteral("Invite"));
        button->setForegroundRole(invited ? &theme::ColorScheme::onSurfaceVariant : &theme::ColorScheme::primary);
        auto *row = new PersonRow(entry.name, std::nullopt, 22, entry.phone, button);
        row->setObjectName(entry.phone);
        connect(button, &ui::Control::clicked, this, [this, entry] { invite(entry); });
        connect(row, &ui::Control::clicked, this, [this, entry] { invite(entry); });
        page->addSection(row, {}, ui::Gap::none);
    }
}

void InviteFriendsScreen::openChatWith(const PublicUser &person)
{
    startDetached(
        [](QPointer<InviteFriendsScreen> self, PublicUser who) -> QCoro::Task<> {
            ChatPtr chat;
            try {
                // Waits for the store to give the private chat with this person. The page is
                // pushed only if the screen is still there afterwards, a chat came back, and both
                // a navigator and a page for it are found.
                chat = co_await self->m_services.store().openPrivateChat(who);
            } catch (const std::exception &) {
                co_return; // opening fails quietly here
            }
            if (!self || !chat)
                co_return;
            if (ui::Navigator *navigator = ui::Navigator::of(self))
                if (QWidget *page = self->m_services.chats().chatPage(chat->id))
                    navigator->push(page);
        }(QPointer<InviteFriendsScreen>(this), person),
        kPlace);
}

// Builds a complete new page before the old one is replaced. The widgets in it are new each time,
// so state that must last, such as the filter and the unfolded flag, belongs in members, and
// pointers into the old body must not be kept.
void InviteFriendsScreen::rebuild()
{
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(0, 8, 0, 16));
    if (m_progress) {
        const InviteProgressView view = InviteProgressView::of(*m_progress);
        auto *block = new QWidget;
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(16, 8, 16, 8);
        blockColumn->setSpacing(12);
        auto *head = new QHBoxLayout;
        head->setSpacing(16);
        auto *star = new ui::Icon(QStringLiteral("star"), 46);
        star->setObjectName(view.filledStar ? QStringLiteral("star-filled") : QStringLiteral("star-outlined"));
        if (!view.filledStar)
            star->setName(QStringLiteral("star_outline"));
        // The view gives colour and opacity apart; the icon takes one colour, so the opacity goes
        // into its alpha.
        QColor starColour = view.starColor;
        starColour.setAlphaF(view.starOpacity);
        star->setColor(starColour);
        head->addWidget(star, 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(new ui::Text(view.title, ui::Text::Role::titleMedium));
        auto *line = new ui::Text(view.line, ui::Text::Role::bodyMedium);
        line->setMaxLines(0);
        line->setPreferredWidth(300);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        lines->addWidget(line);
        head->addLayout(lines, 1);
        blockColumn->addLayout(head);
        // The bar is left out when the view has no fill for it. A fill of 0 is different: it still
        // shows the empty track.
        if (view.barFill)
            blockColumn->addWidget(new StarBar(*view.barFill, view.barColor));
        if (!m_progress->people.isEmpty()) {
            auto *strip = new QHBoxLayout;
            strip->setSpacing(14);
            for (const PublicUser &person : m_progress->people) {
                auto *joined = new JoinedFriend(person);
                // Captures a copy of the person, as the list in m_progress may be replaced before
                // the tap.
                connect(joined, &ui::Control::clicked, this, [this, person] { openChatWith(person); });
                strip->addWidget(joined);
            }
            // Takes up the spare width, so a few friends stay together at the left instead of
            // spreading out.
            strip->addStretch(1);
            blockColumn->addLayout(strip);
        }
        page->addSection(block);
        page->addSection(new ui::Divider, {}, ui::Gap::none);
    }
    auto *share = new DiscRow(ui::ListRowContent{
        .icon = QStringLiteral("share"), .title = QStringLiteral("Share your invite link"),
        .subtitle = QStringLiteral("Send it on any app")});
    connect(share, &ui::Control::clicked, this, &InviteFriendsScreen::shareLink);
    page->addSection(share);
    if (isDesktop()) {
        auto *note = new ui::Text(QStringLiteral("On your phone, Quillmar can also show which of your contacts to invite."),
                                  ui::Text::Role::bodyMedium);
        note->setMaxLines(0);
        note->setPreferredWidth(320);
        note->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        auto *padded = new QWidget;
        auto *row = new QHBoxLayout(padded);
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(note);
        page->addSection(padded);
    } else {
        addContactLists(page);
    }
    replaceBody(this, m_body, page);
    // Sent after the swap, so a listener that calls rowOf() or shownTexts() in response reads the
    // new body.
    Q_EMIT rebuilt();
}

// Collects by kind, not by place on the page: text widgets first, then list rows, then buttons.
// Rows add both of their texts even when one is empty, so "show all" brings an empty subtitle. The
// app bar and the search row lie outside the body and aren't included.
QStringList InviteFriendsScreen::shownTexts() const
{
    QStringList texts;
    if (!m_body)
        return texts;
    for (const ui::Text *text : m_body->findChildren<ui::Text *>())
        if (!text->text().isEmpty())
            texts.append(text->text());
    for (const ui::ListRow *row : m_body->findChildren<ui::ListRow *>())
        texts << row->content().title << row->content().subtitle;
    for (const ui::Button *button : m_body->findChildren<ui::Button *>())
        texts.append(button->label());
    return texts;
}

void InviteFriendsScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
