/*
 * Leads the user through switching contact sync on: an explanation, the permission check, a system
 * request, and an alert if that is refused, before sync is enabled. The flow is one coroutine that
 * stays suspended at a question for as long as the user takes, so the page and the service are
 * held through QPointer. The button starts this flow detached on each press, with hooks that come
 * from the contacts service or, on the desktop, are fixed refusals.
 */
#include "widgets/ContactsPrompt.h"

#include "platform/AddressBook.h"
#include "platform/Platform.h"
#include "state/ContactsService.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "util/Detached.h"

#include <QPointer>

namespace quillmar {

// Every hook is filled in, since calling an empty std::function throws. With both permission hooks
// answering false, askToSyncContacts() ends at its second alert, where the desktop offers only
// Cancel, and never reaches enable().
ContactsAccess ContactsAccess::desktop()
{
    ContactsAccess access;
    access.hasPermission = []() -> QCoro::Task<bool> { co_return false; };
    access.requestPermission = []() -> QCoro::Task<bool> { co_return false; };
    access.openSettings = [] {};
    access.enable = []() -> QCoro::Task<> { co_return; };
    return access;
}

ContactsAccess ContactsAccess::of(ContactsService &contacts)
{
    if (isDesktop())
        return desktop();
    // The service can go with its account while the prompt waits on the user.
    const QPointer<ContactsService> service(&contacts);
    ContactsAccess access;
    // The pointer is tested when the hook is called, not when it is made; a service that has gone
    // reads as permission not granted.
    access.hasPermission = [service]() -> QCoro::Task<bool> {
        if (!service)
            co_return false;
        co_return co_await service->hasPermission();
    };
    access.requestPermission = [service]() -> QCoro::Task<bool> {
        if (!service)
            co_return false;
        co_return co_await service->requestPermission();
    };
    access.openSettings = [] { addressBook().openSettings(); };
    access.enable = [service]() -> QCoro::Task<> {
        if (service)
            co_await service->enable();
    };
    return access;
}

namespace {

ui::DialogAction action(const QString &label, bool value, bool primary = false)
{
    ui::DialogAction out;
    out.label = label;
    out.value = value;
    out.primary = primary;
    return out;
}

} // namespace

// `access` is taken by value so that the hooks live in this coroutine's frame: the lambda
// coroutines above read their captures from the closure, which must outlast each co_await on them.
QCoro::Task<bool> askToSyncContacts(QWidget *context, ContactsAccess access)
{
    QPointer<QWidget> from(context);
    ui::Navigator *navigator = from ? ui::Navigator::of(from) : nullptr;
    if (!navigator)
        co_return false;
    ui::AlertOptions explain;
    explain.title = QStringLiteral("Find friends from your contacts");
    explain.message = QStringLiteral(
        "Quillmar will upload the phone numbers in your contacts to our server to show you which of your friends "
        "use Quillmar. We keep only the matches (the people you know who use Quillmar, and the name you saved them "
        "under) and delete every other number straight away. We never message your contacts.\n\nYou can turn this "
        "off any time in Settings → Privacy, which also deletes the synced contacts.");
    explain.actions = {action(QStringLiteral("Not now"), false), action(QStringLiteral("Allow"), true, true)};
    ui::RouteResult asked = ui::showAlert(*navigator, std::move(explain));
    const std::optional<QVariant> allowed = co_await asked;
    if (!from || !allowed || !allowed->toBool())
        co_return false;

    bool granted = co_await access.hasPermission();
    if (!granted) {
        granted = co_await access.requestPermission();
        if (!granted) {
            if (!from)
                co_return false;
            // Looked up again because the page may have left its navigator while the request was
            // open, and the earlier plain pointer would not show that.
            navigator = ui::Navigator::of(from);
            if (!navigator)
                co_return false;
            ui::AlertOptions off;
            off.title = QStringLiteral("Contacts permission is off");
            // The desktop has no settings page to open: only "Cancel".
            if (isDesktop()) {
                off.message = QStringLiteral("Quillmar can't read contacts on this computer.");
                off.actions = {action(QStringLiteral("Cancel"), false)};
            } else {
                off.message = QStringLiteral("Allow contacts access for this app in Android settings, then try again.");
                off.actions = {action(QStringLiteral("Cancel"), false), action(QStringLiteral("Open settings"), true, true)};
            }
            ui::RouteResult second = ui::showAlert(*navigator, std::move(off));
            const std::optional<QVariant> open = co_await second;
            if (!open || !open->toBool())
                co_return false;
            access.openSettings();
            granted = co_await access.hasPermission();
            if (!granted)
                co_return false;
        }
    }
    co_await access.enable();
    co_return true;
}

ui::Button *findMyContactsButton(QWidget *page, ContactsService &contacts, ui::Button::Kind kind)
{
    auto *find = new ui::Button(kind, QStringLiteral("Find my contacts"));
    find->setObjectName(QStringLiteral("find-my-contacts"));
    // `page` is the connection's context, so no press gets here once the page is destroyed.
    // `contacts` is held by reference and has to be alive at each press; from then on the QPointer
    // in the hooks covers it.
    QObject::connect(find, &ui::Control::clicked, page, [page, &contacts] {
        // The lambda coroutine captures nothing and gets its state as parameters, which are kept
        // in the coroutine frame; captures would die with the temporary closure while the
        // coroutine is suspended.
        startDetached(
            [](QPointer<QWidget> from, ContactsAccess access) -> QCoro::Task<> {
                if (from)
                    co_await askToSyncContacts(from, std::move(access));
            }(QPointer<QWidget>(page), ContactsAccess::of(contacts)),
            QStringLiteral("find my contacts"));
    });
    return find;
}

} // namespace quillmar
