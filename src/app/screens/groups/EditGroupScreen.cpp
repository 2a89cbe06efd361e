/*
 * Shows a form over a copy of the chat and turns the edits into one updateGroup() call. The
 * constructor fills the fields from m_chat and save() compares them with that same copy, so m_chat
 * has to stay as it is while the form is open. The photo is kept apart from the fields, as the
 * pair m_newPhotoPath and m_removePhoto, which photoChoice() sets and showPhoto() draws. The menu,
 * the picker and the request are waited for in coroutines, so a QPointer is checked before the
 * form is touched again.
 */
#include "screens/groups/EditGroupScreen.h"

#include "api/ApiException.h"
#include "api/ChatChanges.h"
#include "api/FailureText.h"
#include "config/AppConfig.h"
#include "media/MediaTools.h"
#include "screens/groups/GroupPhoto.h"
#include "screens/groups/WhoCanJoin.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/BottomSheet.h"
#include "ui/Layouts.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "widgets/TopNotice.h"

#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("edit group");

} // namespace

EditGroupScreen::EditGroupScreen(Services &services, qint64 chatId, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    // A chat the store does not hold leaves m_chat at its defaults with only the id set, which
    // save() needs to find the room.
    if (const ChatPtr chat = services.store().chat(chatId))
        m_chat = *chat;
    else
        m_chat.id = chatId;
    const bool channel = m_chat.isChannel();

    m_photoSlot = new QWidget;
    new QVBoxLayout(m_photoSlot);
    m_photoSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_photoSlot->layout()->setSpacing(0);
    QPointer<EditGroupScreen> self(this);
    // Enter in the name field and the Save action both run this. It goes through a QPointer, so a
    // callback that comes after the form is gone does nothing.
    const auto run = [self] {
        if (self)
            startDetached(self->save(), kPlace);
    };
    // The name takes the keys at once, and Enter in it saves.
    m_title = new ui::CleanField({.label = channel ? QStringLiteral("Channel name") : QStringLiteral("Group name"),
                                  .initialText = m_chat.title,
                                  .autofocus = true,
                                  .maxLength = 128,
                                  .onSubmitted = [run](const QString &) { run(); }});
    m_description = new ui::CleanField({.label = QStringLiteral("Description"),
                                             .initialText = m_chat.description,
                                             .hint = QStringLiteral("What is it about?"),
                                             .maxLength = 255,
                                             .maxLines = 4});
    QList<QWidget *> children{m_photoSlot, new ui::CleanSection(channel ? QStringLiteral("Channel") : QStringLiteral("Group")),
                              m_title, m_description};
    // For a group m_join stays null. save() uses m_join behind the same isChannel() test and
    // without a null check, so the two conditions have to stay alike.
    if (channel) {
        m_join = new groups::WhoCanJoin(services.api(),
                                        {.publicLine = QStringLiteral("Anyone can find it in search, read it and join"),
                                         .isPublic = m_chat.username.has_value(),
                                         .username = m_chat.username.value_or(QString()),
                                         .current = m_chat.username,
                                         .status = signin::UsernameStatus::available});
        children << m_join;
    }
    m_page = new ui::CleanPage(
        {.title = QStringLiteral("Edit ") + (channel ? QStringLiteral("channel") : QStringLiteral("group")),
         .actionLabel = QStringLiteral("Save"),
         .onAction = run},
        children, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
    showPhoto();
}

bool EditGroupScreen::canRemovePhoto() const
{
    return (m_chat.photoUrl && !m_chat.photoUrl->isEmpty()) || m_newPhotoPath.has_value();
}

void EditGroupScreen::showPhoto()
{
    ui::clearLayout(m_photoSlot->layout(), ui::Dropped::now);
    QPointer<EditGroupScreen> self(this);
    // A marked removal takes the chat's own photo out of the preview at once, though nothing is
    // sent before save().
    const std::optional<QString> chatPhoto = m_removePhoto ? std::nullopt : absoluteUrl(m_chat.photoUrl);
    const bool picture = m_newPhotoPath || chatPhoto;
    m_photoSlot->layout()->addWidget(new ui::CleanPhoto(
        groupPhotoView(m_newPhotoPath, chatPhoto, m_services.photos()),
        picture ? QStringLiteral("Change photo") : QStringLiteral("Add a photo"), [self] {
            if (self)
                startDetached(self->photoMenu(), kPlace);
        }));
    if (m_newPhotoPath)
        m_photoSlot->layout()->addWidget(
            new ui::CleanNote(QStringLiteral("New photo: ") + formatBytes(QFileInfo(*m_newPhotoPath).size())));
}

void EditGroupScreen::setPublic(bool isPublic)
{
    if (m_join)
        m_join->setPublic(isPublic);
}

bool EditGroupScreen::isPublic() const
{
    return m_join && m_join->isPublic();
}

QWidget *EditGroupScreen::joinSection() const
{
    return m_join;
}

signin::UsernameField *EditGroupScreen::linkField() const
{
    return m_join ? m_join->linkField() : nullptr;
}

QCoro::Task<> EditGroupScreen::photoMenu()
{
    QPointer<EditGroupScreen> self(this);
    const std::optional<QString> choice = co_await ui::askPhotoSource(this, QStringLiteral("group-photo-menu"), canRemovePhoto());
    if (!self || !choice)
        co_return;
    co_await photoChoice(*choice);
}

QCoro::Task<> EditGroupScreen::photoChoice(QString choice)
{
    if (choice == QLatin1String("remove")) {
        // Picking and removing undo each other: a removal drops the picked file, and a new pick
        // clears m_removePhoto further down, so at most one of the two is set.
        m_newPhotoPath.reset();
        m_removePhoto = true;
        showPhoto();
        co_return;
    }
    QPointer<EditGroupScreen> self(this);
    std::optional<QString> path;
    try {
        path = co_await pickAvatar(choice == QLatin1String("camera"));
    } catch (const std::exception &error) {
        // No camera, a camera that does not start, a picture that cannot be read: said in words.
        if (self)
            notice(QStringLiteral("Couldn't change the photo: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // Without a path nothing was picked, and the photo stays as it was.
    if (!self || !path)
        co_return;
    m_newPhotoPath = path;
    m_removePhoto = false;
    showPhoto();
}

void EditGroupScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_page->setBusy(busy);
}

void EditGroupScreen::notice(const QString &text)
{
    // With no messenger found for this widget the text is dropped.
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice({.text = text, .duration = 4s, .from = this});
}

QCoro::Task<> EditGroupScreen::save()
{
    // Enter and the Save action can both arrive while a request runs; the later one stops here.
    if (m_busy)
        co_return;
    const QString title = m_title->text().trimmed();
    if (title.isEmpty())
        co_return;
    // Null means the link is unchanged, an empty string makes the channel private, and a text is
    // the new name. With "birds" as the current name, public with "birds" leaves this null,
    // private gives an empty string, and public with "owls" gives "owls".
    std::optional<QString> username;
    if (m_chat.isChannel()) {
        const QString decided = m_join->isPublic() ? m_join->username().trimmed() : QString();
        if (m_join->isPublic() && m_join->usernameStatus() != signin::UsernameStatus::available) {
            notice(QStringLiteral("Pick an available public link"));
            co_return;
        }
        if (decided != m_chat.username.value_or(QString()))
            username = decided;
    }
    GroupChanges changes;
    if (title != m_chat.title)
        changes = changes.withTitle(title);
    const QString description = m_description->text().trimmed();
    if (description != m_chat.description)
        changes = changes.withDescription(description);
    if (username)
        changes = changes.withUsername(*username);
    const bool hadPhoto = m_chat.photoUrl && !m_chat.photoUrl->isEmpty();
    // A removal is sent only when the chat had a photo at the start. Picking a picture for a chat
    // without one and then removing it asks the service for nothing.
    const bool removePhoto = m_removePhoto && hadPhoto;
    const std::optional<QString> photoPath = m_newPhotoPath;
    setBusy(true);
    QPointer<EditGroupScreen> self(this);
    ChatStore &store = m_services.store();
    // Kept past the catch, so the check of self and the unlocking below are written once for
    // success and failure.
    std::optional<ApiException> failure;
    try {
        co_await store.room(m_chat.id)->updateGroup(changes, photoPath, removePhoto);
    } catch (const ApiException &error) {
        failure.emplace(error);
    } catch (...) {
        // Another kind of exception unlocks the form and goes on to whoever awaits save(); only an
        // ApiException becomes a notice.
        if (self)
            self->setBusy(false);
        throw;
    }
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        notice(failureText(*failure, QStringLiteral("save")));
        co_return;
    }
    // The form closes only on success; after a failure it stays open with what was typed.
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->pop();
}

} // namespace quillmar
