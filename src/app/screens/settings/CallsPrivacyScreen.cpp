/*
 * Two pages work on one pair of exception lists. CallsPrivacyScreen holds the "who can call"
 * choice and both lists, loads them and stores them; ExceptionListPage keeps no list of its own,
 * but reads through list(), sends every change through saveList() and redraws on listsChanged.
 * Both pages draw by building all their cards again in rebuild(), so a changed field shows only
 * after that call. Their coroutines hold a guarded pointer to the page and test it after a wait,
 * before touching its fields.
 */
#include "screens/settings/CallsPrivacyScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "screens/contacts/PersonRow.h"
#include "screens/settings/SettingsFrame.h"
#include "startup/Services.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Route.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Opening.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QSet>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("CallsPrivacyScreen");

// One choice of the setting: `value` is what m_who is compared with and what m_onChanged receives,
// `title` and `line` are what the row shows. The texts are read as Latin-1, so other characters
// need a different conversion.
struct WhoOption {
    const char *value;
    const char *title;
    const char *line;
};
const WhoOption kWho[] = {
    {"everyone", "Everybody", "Anyone on Quillmar can call you."},
    {"contacts", "My contacts", "People in your contacts and people you have written to."},
    {"nobody", "Nobody", "No one can call you."},
};

// Keeps the order of the people and any duplicates.
QList<qint64> idsOf(const QList<PublicUser> &people)
{
    QList<qint64> ids;
    for (const PublicUser &person : people)
        ids << person.id;
    return ids;
}

} // namespace

// The first rebuild() shows the choice at once, with exception rows that have no count and cannot
// be tapped until load() has brought the lists.
CallsPrivacyScreen::CallsPrivacyScreen(Services &services, QString who,
                                       std::function<QCoro::Task<>(QString)> onChanged, QWidget *parent)
    : QWidget(parent), m_services(services), m_onChanged(std::move(onChanged)),
      m_frame(new SettingsFrame(QStringLiteral("Calls"))), m_who(std::move(who))
{
    setObjectName(QStringLiteral("calls-privacy-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    rebuild();
    startDetached(load(), kPlace);
}

// A copy of the held list, so callers may edit it freely. A list that is not loaded comes back
// empty as well; where the difference matters, rebuild() tests m_allow or m_deny itself.
QList<PublicUser> CallsPrivacyScreen::list(bool allow) const
{
    const std::optional<QList<PublicUser>> &held = allow ? m_allow : m_deny;
    return held.value_or(QList<PublicUser>());
}

// The subtitle of an exception row: nothing before the load, "Add people" for an empty list, "1
// person" for one and "3 people" for three.
QString CallsPrivacyScreen::countText(const std::optional<QList<PublicUser>> &list)
{
    if (!list)
        return {};
    if (list->isEmpty())
        return QStringLiteral("Add people");
    if (list->size() == 1)
        return QStringLiteral("1 person");
    return QString::number(list->size()) + QStringLiteral(" people");
}

QCoro::Task<> CallsPrivacyScreen::load()
{
    QPointer<CallsPrivacyScreen> self(this);
    try {
        CallPrivacyExceptions lists = co_await m_services.api().privacyExceptions();
        if (!self)
            co_return;
        // Both lists are set together here and in saveList(), so if one has a value the other has
        // too. They must be set before listsChanged goes out, because the exception page reads
        // them in answer to it.
        m_allow = std::move(lists.allow);
        m_deny = std::move(lists.deny);
        m_error.reset();
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // Status 0 gets the text about the connection. Otherwise the service's own detail is
        // shown, or the bare error code when the detail is absent or empty.
        m_error = error.status == 0 ? QStringLiteral("Can't reach the server. Check your internet.")
                                    : (error.detail && !error.detail->isEmpty() ? *error.detail : error.code);
    }
    rebuild();
    Q_EMIT listsChanged();
}

// Shows the new choice before it is stored and takes it back if storing fails. From "everyone" to
// "nobody", the "Always allow" row replaces "Never allow" at once, and a failure swaps them again.
QCoro::Task<> CallsPrivacyScreen::pickWho(QString value)
{
    // Picking the current choice stores nothing. A pick during a save is dropped, so `old` is
    // never a value that is itself still being stored.
    if (value == m_who || m_saving)
        co_return;
    QPointer<CallsPrivacyScreen> self(this);
    const QString old = m_who;
    m_who = value;
    m_saving = true;
    rebuild();
    try {
        co_await m_onChanged(value);
    } catch (const std::exception &) {
        if (self)
            m_who = old; // the failure goes no further
    }
    if (!self)
        co_return;
    m_saving = false;
    rebuild();
}

// Stores one changed list. The call takes both, so the other is sent along as held; sending only
// the changed one would leave the service without the other's ids. With allow true, `people`
// become the allow ids and the held deny list goes with them.
QCoro::Task<> CallsPrivacyScreen::saveList(bool allow, QList<PublicUser> people)
{
    QPointer<CallsPrivacyScreen> self(this);
    const QList<qint64> allowIds = idsOf(allow ? people : list(true));
    const QList<qint64> denyIds = idsOf(allow ? list(false) : people);
    try {
        CallPrivacyExceptions stored = co_await m_services.api().setPrivacyExceptions(allowIds, denyIds);
        if (!self)
            co_return;
        // Takes over what the service returned rather than what was sent, so the counts and rows
        // show what is stored.
        m_allow = std::move(stored.allow);
        m_deny = std::move(stored.deny);
        rebuild();
        Q_EMIT listsChanged();
    } catch (const ApiException &error) {
        // The held lists were not touched, so a refusal needs only the notice and nothing has to
        // be put back.
        if (self)
            widgets::say(this, error.detail && !error.detail->isEmpty() ? *error.detail
                                                                        : QStringLiteral("Couldn't save. Try again."));
    }
}

// Waits until the list page has closed, then redraws. The page works through this screen for as
// long as it is open.
QCoro::Task<> CallsPrivacyScreen::openList(bool allow)
{
    QPointer<CallsPrivacyScreen> self(this);
    co_await openCompact(this, new ExceptionListPage(m_services, this, allow));
    if (self)
        rebuild();
}

// Builds the choices, then either the failure with its retry or the exceptions, and last the
// saving line. It reads only fields, so it may run at any moment.
void CallsPrivacyScreen::rebuild()
{
    QList<QWidget *> options;
    for (const WhoOption &option : kWho) {
        const QString value = QString::fromLatin1(option.value);
        // A value of m_who that is not in the table leaves all the choices unmarked.
        auto *row = new OptionRow(QString::fromLatin1(option.title), QString::fromLatin1(option.line), value == m_who);
        row->setObjectName(QStringLiteral("calls-") + value);
        connect(row, &ui::Control::clicked, this, [this, value] { startDetached(pickWho(value), kPlace); });
        options << row;
    }
    QList<QWidget *> cards{new widgets::SectionCard(
        {.title = QStringLiteral("Who can call me"),
         .children = options,
         .footer = QStringLiteral("Voice and video calls. People you block can never call you.")})};
    if (m_error) {
        // Retrying clears the error without a redraw here, so load() brings the next rebuild(),
        // whichever way it ends.
        auto *failed = new LoadFailed(*m_error, [this] {
            m_error.reset();
            startDetached(load(), kPlace);
        });
        failed->setObjectName(QStringLiteral("calls-lists-failed"));
        cards << failed;
    } else {
        QList<QWidget *> rows;
        // "Always allow" has no use when everybody may call, nor "Never allow" when nobody may. So
        // "contacts" shows both rows and each of the other two choices shows one.
        if (m_who != QLatin1String("everyone")) {
            widgets::SettingsRowOptions allow{.icon = QStringLiteral("person_add"),
                                              .color = QColor::fromRgba(0xFF16A34A),
                                              .title = QStringLiteral("Always allow"),
                                              .subtitle = countText(m_allow),
                                              .key = QStringLiteral("calls-allow")};
            // Tappable only once loaded. Opened earlier, the page would take the lists for empty,
            // and saving one added person would overwrite the stored ones.
            if (m_allow)
                allow.onTap = [this] { startDetached(openList(true), kPlace); };
            auto *row = new widgets::SettingsRow(std::move(allow));
            row->setObjectName(QStringLiteral("calls-allow"));
            rows << row;
        }
        if (m_who != QLatin1String("nobody")) {
            widgets::SettingsRowOptions deny{.icon = QStringLiteral("person_off"),
                                             .color = QColor::fromRgba(0xFFE5484D),
                                             .title = QStringLiteral("Never allow"),
                                             .subtitle = countText(m_deny),
                                             .key = QStringLiteral("calls-deny")};
            // The same condition as for the allow row, for the same reason.
            if (m_deny)
                deny.onTap = [this] { startDetached(openList(false), kPlace); };
            auto *row = new widgets::SettingsRow(std::move(deny));
            row->setObjectName(QStringLiteral("calls-deny"));
            rows << row;
        }
        cards << new widgets::SectionCard(
            {.title = QStringLiteral("Exceptions"),
             .children = rows,
             .footer = QStringLiteral("These people are always (or never) able to call you, whatever you choose above.")});
    }
    if (m_saving) {
        auto *saving = mutedLine(QStringLiteral("Saving…"), QMargins(12, 12, 12, 12));
        saving->setRole(ui::Text::Role::bodySmall);
        saving->setObjectName(QStringLiteral("calls-saving"));
        cards << saving;
    }
    m_frame->showCards(cards, false);
}

// `allow` fixes for the page's whole life which of the two lists it edits; the other is only read,
// to keep people off both.
ExceptionListPage::ExceptionListPage(Services &services, CallsPrivacyScreen *calls, bool allow, QWidget *parent)
    : QWidget(parent), m_services(services), m_calls(calls), m_allow(allow),
      m_frame(new SettingsFrame(allow ? QStringLiteral("Always allow") : QStringLiteral("Never allow"))),
      m_bar(new ui::Progress(ui::Progress::Shape::Linear))
{
    setObjectName(allow ? QStringLiteral("exceptions-allow") : QStringLiteral("exceptions-deny"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_frame);
    // The thin bar under the top bar while storing.
    m_bar->setFixedHeight(2);
    m_bar->hide();
    // Index 1 puts the bar after the frame's first item. The cast relies on the layout of
    // SettingsFrame being a QVBoxLayout and has to change along with it.
    static_cast<QVBoxLayout *>(m_frame->layout())->insertWidget(1, m_bar);
    // Redraws as soon as the calls screen has loaded or stored lists, without waiting for change()
    // to finish.
    if (calls)
        connect(calls, &CallsPrivacyScreen::listsChanged, this, &ExceptionListPage::rebuild);
    rebuild();
}

// Stores `people` as the whole new list, not as an addition. On success listsChanged redraws the
// rows while the bar still shows, and the last rebuild() hides it. saveList() deals with a service
// refusal itself, so after one the page goes on to show the old list again.
QCoro::Task<> ExceptionListPage::change(QList<PublicUser> people)
{
    QPointer<ExceptionListPage> self(this);
    m_busy = true;
    rebuild();
    if (m_calls)
        co_await m_calls->saveList(m_allow, std::move(people));
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

// Lets the user pick people and stores the list with them added at its end. Nothing happens during
// a save or without the calls screen.
QCoro::Task<> ExceptionListPage::add()
{
    if (m_busy || !m_calls)
        co_return;
    QPointer<ExceptionListPage> self(this);
    const QList<PublicUser> current = m_calls->list(m_allow);
    // Leaves out the people of both lists, so nobody is offered twice or ends up both allowed and
    // denied. With 1 and 2 allowed and 3 denied, the picker gets 1, 2 and 3 to exclude.
    QSet<qint64> excluded;
    for (const PublicUser &person : current + m_calls->list(!m_allow))
        excluded.insert(person.id);
    PeoplePickerOptions options;
    options.title = m_allow ? QStringLiteral("Always allow") : QStringLiteral("Never allow");
    options.actionLabel = QStringLiteral("Add");
    options.excludeIds = excluded;
    const std::optional<QVariant> picked = co_await openCompact(this, new PeoplePickerScreen(m_services, options));
    // No value means that the picker closed without a choice.
    if (!self || !picked)
        co_return;
    // A QVariant holding something else converts to an empty list, which the next check treats
    // like an empty choice.
    const QList<PublicUser> chosen = picked->value<QList<PublicUser>>();
    if (chosen.isEmpty())
        co_return;
    co_await change(current + chosen);
}

// Works on a copy, so the row stays until the service has stored the shorter list. An id that is
// not in the list removes nobody, yet the list is still sent.
QCoro::Task<> ExceptionListPage::remove(qint64 userId)
{
    if (m_busy || !m_calls)
        co_return;
    QList<PublicUser> next = m_calls->list(m_allow);
    next.removeIf([userId](const PublicUser &person) { return person.id == userId; });
    co_await change(std::move(next));
}

void ExceptionListPage::rebuild()
{
    m_bar->setVisible(m_busy);
    // Read afresh on every redraw. Without the calls screen the page shows just the add row and
    // "No one yet."
    const QList<PublicUser> current = m_calls ? m_calls->list(m_allow) : QList<PublicUser>();
    QList<QWidget *> rows;
    // The local `add` hides the method of that name, which is why the tap handler has to write
    // this->add().
    widgets::SettingsRowOptions add{.icon = QStringLiteral("add"),
                                    .color = ui::schemeOf(this).primary,
                                    .title = QStringLiteral("Add people"),
                                    .onTap = [this] { startDetached(this->add(), QStringLiteral("ExceptionListPage")); },
                                    .key = QStringLiteral("exceptions-add")};
    auto *addRow = new widgets::SettingsRow(std::move(add));
    addRow->setObjectName(QStringLiteral("exceptions-add"));
    rows << addRow;
    for (const PublicUser &person : current) {
        auto *remove = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("remove-%1").arg(person.id));
        // Copied for the click, because `person` refers into the local list, which is gone when
        // this method returns. The button is also named like a method, hence this->remove().
        const qint64 id = person.id;
        connect(remove, &ui::Control::clicked, this,
                [this, id] { startDetached(this->remove(id), QStringLiteral("ExceptionListPage")); });
        auto *row = new PersonRow(person.displayName(), person.photoUrl, 20,
                                  person.username ? QStringLiteral("@") + *person.username : QString(), remove);
        row->setObjectName(QStringLiteral("exception-%1").arg(person.id));
        row->setAccessibleName(person.displayName());
        rows << row;
    }
    QList<QWidget *> cards{new widgets::SectionCard(
        {.children = rows,
         .footer = m_allow ? QStringLiteral("They can call you even if your setting wouldn't let them.")
                           : QStringLiteral("They can't call you, even if your setting would let them.")})};
    // Stands as its own line under the card, since the card is never empty: it holds the add row
    // in any case.
    if (current.isEmpty()) {
        auto *none = mutedLine(QStringLiteral("No one yet."), QMargins(32, 8, 32, 0));
        none->setObjectName(QStringLiteral("exceptions-none"));
        cards << none;
    }
    m_frame->showCards(cards, false);
}

} // namespace quillmar
