/*
 * Makes a group in two steps: startNewGroup() opens the people picker and hands its result to the
 * form, and the form's create() sends the name, the chosen ids, the description and the photo to
 * the store. The people are fixed when the form is built and serve three times: for the member
 * count, for the request, and for naming those the service skipped. The busy flag keeps a second
 * creation from starting while one is running.
 */
#include "screens/groups/NewGroupScreen.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaTools.h"
#include "models/Chat.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "screens/groups/GroupPhoto.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {
const QString kPlace = QStringLiteral("new group");
} // namespace

// Closing the picker gives no result and ends here. An empty choice is different: allowEmpty lets
// it through, and the form opens for a group with just the user. The caller is held weakly because
// it may be destroyed while the picker is open.
QCoro::Task<> startNewGroup(QWidget *context, Services &services)
{
    QPointer<QWidget> caller(context);
    PeoplePickerOptions options;
    options.title = QStringLiteral("New group");
    options.actionLabel = QStringLiteral("Next");
    options.allowEmpty = true;
    options.byHandLimit = 49;
    options.note = NewGroupScreen::kPickerNote;
    const std::optional<QVariant> picked = co_await openCompact(context, new PeoplePickerScreen(services, options));
    if (!picked || !caller)
        co_return;
    // The picker has to answer with exactly this list type. QVariant gives an empty list for a
    // type it can't convert, and the form would then open without the chosen people.
    const QList<PublicUser> people = picked->value<QList<PublicUser>>();
    co_await openCompact(caller, new NewGroupScreen(services, people));
}

NewGroupScreen::NewGroupScreen(Services &services, QList<PublicUser> people, QWidget *parent)
    : QWidget(parent), m_services(services), m_people(std::move(people))
{
    m_photoSlot = new QWidget;
    new QVBoxLayout(m_photoSlot);
    m_photoSlot->layout()->setContentsMargins(0, 0, 0, 0);
    QPointer<NewGroupScreen> self(this);
    const auto run = [self] {
        if (self)
            startDetached(self->create(), kPlace);
    };
    // The name takes the keys at once, and Enter in it creates the group.
    m_name = new ui::CleanField({.label = QStringLiteral("Group name"),
                                 .hint = QStringLiteral("Name your group"),
                                 .autofocus = true,
                                 .maxLength = 128,
                                 .onSubmitted = [run](const QString &) { run(); }});
    m_description = new ui::CleanField({.label = QStringLiteral("Description (optional)"),
                                             .hint = QStringLiteral("What is it about?"),
                                             .maxLength = 255,
                                             .maxLines = 3});
    // The user is not in m_people and is added here: nobody chosen gives "1 member", three people
    // give "4 members".
    const qsizetype count = m_people.size() + 1;
    m_members = new ui::CleanSection(QString::number(count) + QLatin1Char(' ')
                                          + (count == 1 ? QStringLiteral("member") : QStringLiteral("members")));
    QStringList names{QStringLiteral("You")};
    for (const PublicUser &person : std::as_const(m_people))
        names << person.displayName(); // the contact's name for people, a bot's own
    m_names = new ui::Text(names.join(QStringLiteral(", ")), ui::Text::Role::bodyMedium);
    m_names->setStyle(ui::lookOf(this).textTheme.bodyMedium.withLineHeight(1.45));
    m_names->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_names->setMaxLines(4);

    m_page = new ui::CleanPage(
        {.title = QStringLiteral("New group"),
         .subtitle = QStringLiteral("Name it and it is ready. Everyone in the group can write."),
         .actionLabel = QStringLiteral("Create group"),
         .onAction = run},
        {m_photoSlot, new ui::CleanSection(QStringLiteral("Group")), m_name, m_description, m_members, m_names},
        this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
    showPhoto();
}

// Replaces the photo widget as a whole, because both the picture and the label follow m_photoPath.
void NewGroupScreen::showPhoto()
{
    QLayout *slot = m_photoSlot->layout();
    ui::clearLayout(slot, ui::Dropped::now);
    QPointer<NewGroupScreen> self(this);
    slot->addWidget(new ui::CleanPhoto(groupPhotoView(m_photoPath, std::nullopt, m_services.photos()),
                                            m_photoPath ? QStringLiteral("Change photo") : QStringLiteral("Add a photo"),
                                            [self] {
                                                if (self)
                                                    startDetached(self->pickPhoto(), kPlace);
                                            }));
}

// When no path comes back, the photo chosen before stays.
QCoro::Task<> NewGroupScreen::pickPhoto()
{
    QPointer<NewGroupScreen> self(this);
    const std::optional<QString> path = co_await pickAvatar(false);
    if (!self || !path)
        co_return;
    m_photoPath = path;
    showPhoto();
}

// Keeps the flag that create() tests and the look of the page in step, so change the busy state
// through here.
void NewGroupScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_page->setBusy(busy);
}

// Without a messenger to be found from this page, the text is silently dropped.
void NewGroupScreen::notice(const QString &text, std::chrono::milliseconds duration)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice({.text = text, .duration = duration, .from = this});
}

// The busy test and setBusy(true) have no wait between them, so Enter and the button can't both
// start a creation. An empty name, or one of spaces only, returns before the lock.
QCoro::Task<> NewGroupScreen::create()
{
    if (m_busy)
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        notice(QStringLiteral("Give the group a name"), 4s);
        co_return;
    }
    setBusy(true);
    QList<qint64> ids;
    // The ids cover the chosen people only; the user's own id is not sent.
    for (const PublicUser &person : std::as_const(m_people))
        ids << person.id;
    QPointer<NewGroupScreen> self(this);
    ChatStore &store = m_services.store();
    ChatPtr chat;
    std::optional<ApiException> failure;
    try {
        chat = co_await store.createGroup(name, ids, m_description->text().trimmed(), m_photoPath);
    } catch (const ApiException &error) {
        failure.emplace(error);
    } catch (...) {
        // An unexpected exception still unlocks the form, if it exists, before it goes on to the
        // caller.
        if (self)
            self->setBusy(false);
        throw;
    }
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        notice(failureText(*failure, QStringLiteral("create the group")), 4s);
        co_return;
    }
    if (!chat)
        co_return; // the store stopped meanwhile: nothing to open
    // The group can be created without some of the chosen people. With ids 5, 8 and 9 chosen and 8
    // in skippedUserIds, only the name for 8 is listed. This is worked out before the pages are
    // popped, while m_people is still there to read.
    QStringList skipped;
    for (const PublicUser &person : std::as_const(m_people)) {
        if (chat->skippedUserIds.contains(person.id))
            skipped << person.displayName();
    }
    // Found while this page is still in place, because the search starts from it. The pointer is
    // weak, as the pops below may destroy the messenger too.
    QPointer<widgets::TopNoticeMessenger> host = widgets::TopNoticeMessenger::maybeOf(this);
    ui::Navigator *root = ui::Navigator::rootOf(this);
    if (root)
        root->popUntil([](ui::Route *route) { return route->isFirst(); });
    m_services.chats().openChat(root, chat->id);
    // Shown last, after the chat has been opened, and without naming this page as its source,
    // since the page may be gone by now.
    if (host && !skipped.isEmpty())
        host->showNotice({.text = skipped.join(QStringLiteral(", "))
                                  + QStringLiteral(" couldn't be added because of their privacy settings. Send them the invite link."),
                          .duration = 6s});
}

} // namespace quillmar
