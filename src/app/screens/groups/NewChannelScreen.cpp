/*
 * Lays out a form and turns it into one createChannel() call. The button and Enter in the name
 * field both start create(), which checks the input, locks the form with m_busy, waits for the
 * store and then either shows a notice or opens the new chat. The photo is picked separately and
 * kept as a path until then. Work that resumes after a wait first checks that the page still
 * exists.
 */
#include "screens/groups/NewChannelScreen.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaTools.h"
#include "models/Chat.h"
#include "screens/groups/GroupPhoto.h"
#include "screens/groups/WhoCanJoin.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/Layouts.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("new channel");

// A holder without margins that keeps its place in the page while showPhoto() swaps the widget
// inside it.
QWidget *slot()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return box;
}

} // namespace

NewChannelScreen::NewChannelScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("new-channel"));
    m_photoSlot = slot();
    m_join = new groups::WhoCanJoin(services.api(), {.publicLine = QStringLiteral("Anyone can find it in search and join")});
    QPointer<NewChannelScreen> self(this);
    const auto run = [self] {
        if (self)
            startDetached(self->create(), kPlace);
    };
    // The name takes the keys at once, and Enter in it creates the channel.
    m_name = new ui::CleanField({.label = QStringLiteral("Channel name"),
                                 .hint = QStringLiteral("Name your channel"),
                                 .autofocus = true,
                                 .maxLength = 128,
                                 .onSubmitted = [run](const QString &) { run(); }});
    m_description = new ui::CleanField({.label = QStringLiteral("Description (optional)"),
                                             .hint = QStringLiteral("What is it about?"),
                                             .maxLength = 255,
                                             .maxLines = 3});
    m_page = new ui::CleanPage(
        {.title = QStringLiteral("New channel"),
         .subtitle = QStringLiteral("A place to post to many people at once. Only you and the admins you choose can post."),
         .actionLabel = QStringLiteral("Create channel"),
         .onAction = run},
        {m_photoSlot, new ui::CleanSection(QStringLiteral("Channel")), m_name, m_description, m_join}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
    showPhoto();
}

// Builds the photo widget anew, since its picture and label depend on whether m_photoPath is set.
// It runs once from the constructor and again after a successful pick.
void NewChannelScreen::showPhoto()
{
    ui::clearLayout(m_photoSlot->layout(), ui::Dropped::now);
    QPointer<NewChannelScreen> self(this);
    m_photoSlot->layout()->addWidget(new ui::CleanPhoto(
        groupPhotoView(m_photoPath, std::nullopt, m_services.photos()),
        m_photoPath ? QStringLiteral("Change photo") : QStringLiteral("Add a photo"), [self] {
            if (self)
                startDetached(self->pickPhoto(), kPlace);
        }));
}

void NewChannelScreen::setPublic(bool isPublic)
{
    m_join->setPublic(isPublic);
}

bool NewChannelScreen::isPublic() const
{
    return m_join->isPublic();
}

signin::UsernameField *NewChannelScreen::linkField() const
{
    return m_join->linkField();
}

// A pick that returns no path leaves the earlier photo in place.
QCoro::Task<> NewChannelScreen::pickPhoto()
{
    QPointer<NewChannelScreen> self(this);
    const std::optional<QString> path = co_await pickAvatar(false);
    if (!self || !path)
        co_return;
    m_photoPath = path;
    showPhoto();
}

void NewChannelScreen::notice(const QString &text)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice({.text = text, .duration = 4s, .from = this});
}

// There is no wait between the busy check and setting the flag, so a second Enter or click can't
// slip in and create the channel twice. A refused input returns before the flag is set, which
// leaves the form usable.
QCoro::Task<> NewChannelScreen::create()
{
    if (m_busy)
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        notice(QStringLiteral("Give the channel a name"));
        co_return;
    }
    // For a public channel each status other than available is refused, not just a taken name. A
    // private one skips this test, so whatever is in the link field does not hold it up.
    if (m_join->isPublic() && m_join->usernameStatus() != signin::UsernameStatus::available) {
        notice(QStringLiteral("Pick an available public link, or make it private"));
        co_return;
    }
    m_busy = true;
    m_page->setBusy(true);
    QPointer<NewChannelScreen> self(this);
    const QString description = m_description->text().trimmed();
    // No username is what tells the store that the channel is private.
    const std::optional<QString> username = m_join->isPublic() ? std::optional<QString>(m_join->username()) : std::nullopt;
    ChatStore &store = m_services.store();
    ChatPtr chat;
    std::optional<ApiException> failure;
    try {
        chat = co_await store.createChannel(name, description, m_photoPath, username);
    } catch (const ApiException &error) {
        // The error is copied so that it outlives the catch block; the notice needs the page,
        // which is checked further down.
        failure.emplace(error);
    } catch (...) {
        // Other exceptions are passed on to the caller, but the form is unlocked first, or it
        // would stay busy for good.
        if (self) {
            self->m_busy = false;
            self->m_page->setBusy(false);
        }
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    m_page->setBusy(false);
    if (failure) {
        // The link can be available at the check above and still be taken by the time the service
        // handles the request, so this code gets its own text.
        notice(failure->code == QLatin1String("username_taken") ? QStringLiteral("That link was just taken")
                                                                 : failureText(*failure, QStringLiteral("create")));
        co_return;
    }
    if (!chat)
        co_return; // the store stopped meanwhile: nothing to open
    ui::Navigator *root = ui::Navigator::rootOf(this);
    // Clears the root navigator down to its first page before the chat opens, so going back from
    // the chat does not lead to the filled form.
    if (root)
        root->popUntil([](ui::Route *route) { return route->isFirst(); });
    m_services.chats().openChat(root, chat->id);
}

} // namespace quillmar
