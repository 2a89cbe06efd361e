/*
 * Runs the contact actions as coroutines: each asks or takes its input, awaits the contacts
 * service, then reports in a snack bar. A context widget may vanish during any wait, so it is held
 * in a QPointer and checked before a message is shown. Once the service call has begun, losing the
 * widget silences the message but doesn't change the outcome. API errors are caught here and
 * become text, and a bool result where there is one.
 */
#include "screens/contacts/ContactSheet.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "ui/Dialog.h"
#include "state/ContactsService.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// Says nothing when the widget is null or has no snack bar host above it.
void tell(QWidget *context, const QString &text)
{
    if (context)
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(context))
            host->show({.text = text});
}

} // namespace

QString firstNameOf(const QString &name)
{
    // Trimming first keeps a leading space from giving an empty first name: "  Mary Ann " gives
    // "Mary". A name without a space comes back whole.
    const QString trimmed = name.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    return space < 0 ? trimmed : trimmed.left(space);
}

QCoro::Task<bool> showContactSheet(QWidget *context, ContactsService &contacts, const PublicUser &user,
                               const std::optional<SyncedContact> &existing)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return false;
    QPointer<QWidget> view(context);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contact-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(12);
    column->addWidget(new ui::Text(existing ? QStringLiteral("Edit contact") : QStringLiteral("Add to contacts"),
                                   ui::Text::Role::titleLarge));
    auto *field = new ui::TextField(content);
    field->setObjectName(QStringLiteral("contact-name"));
    field->setLabel(QStringLiteral("Name"));
    // A contact without a given name starts from the person's own name, as a new one does.
    field->setText(existing ? existing->givenName().value_or(user.name) : user.name);
    column->addWidget(field);
    auto *save = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Save"), content);
    save->setObjectName(QStringLiteral("contact-save"));
    column->addWidget(save);
    // The handlers are connected before the route exists, so they share this holder, which is
    // filled once the sheet is shown. Until then `finish` does nothing.
    auto route = std::make_shared<QPointer<ui::Route>>();
    auto finish = [route, field] {
        // The button and the Enter key both end here; the check lets just the first of them close
        // the sheet with a name.
        if (*route && (*route)->isActive())
            (*route)->pop(QVariant(field->text().trimmed()));
    };
    QObject::connect(save, &ui::Control::clicked, content, finish);
    QObject::connect(field, &ui::TextField::submitted, content, finish);
    ui::RouteResult shown = ui::showBottomSheet(*navigator, content);
    *route = shown.route();
    const std::optional<QVariant> name = co_await shown;
    // Closing the sheet without saving gives no value, and nothing is sent to the service.
    if (!view || !name)
        co_return false;
    const QString given = name->toString();
    // save() takes the sharing flag along with the name, so the present one is passed back;
    // otherwise a rename would switch sharing off. A new contact starts unshared.
    const bool sharing = existing && existing->sharePhone;
    const qint64 userId = user.id;
    // A field left blank or holding just spaces is passed as no name, not as an empty one.
    const std::optional<QString> named = given.isEmpty() ? std::nullopt : std::optional<QString>(given);
    std::optional<QString> failure;
    try {
        co_await contacts.save(userId, sharing, named);
    } catch (const ApiException &error) {
        failure = error.detail.value_or(QStringLiteral("Couldn't change it. Try again."));
    }
    if (view && failure)
        tell(view, *failure);
    // Reports the save itself, so the answer is true even if the page closed meanwhile.
    co_return !failure;
}

QCoro::Task<> setNumberShared(QWidget *context, ContactsService &contacts, const PublicUser &user, bool on)
{
    QPointer<QWidget> view(context);
    const std::optional<SyncedContact> existing = contacts.contactOf(user.id);
    // Passed back unchanged, so that switching the sharing keeps the contact's name.
    const std::optional<QString> name = existing ? std::optional<QString>(existing->name) : std::nullopt;
    // The id and first name are taken before the wait, so `user` isn't read after it.
    const qint64 userId = user.id;
    const QString first = firstNameOf(user.name);
    QString message;
    try {
        co_await contacts.save(userId, on, name);
        message = (on ? QStringLiteral("Shared your number with ") : QStringLiteral("Stopped sharing your number with "))
            + first;
    } catch (const ApiException &) {
        message = QStringLiteral("Couldn't change it. Try again.");
    }
    if (view)
        tell(view, message);
}

QCoro::Task<bool> removeContact(QWidget *context, ContactsService &contacts, const PublicUser &user)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return false;
    QPointer<QWidget> view(context);
    const qint64 userId = user.id;
    const QString name = user.displayName();
    ui::QuestionOptions question;
    question.title = QStringLiteral("Delete contact?");
    question.message = name + QStringLiteral(" will be removed from your contacts.");
    question.confirm = QStringLiteral("Delete");
    question.destructive = true;
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    // If the page went away while the question was open, even a yes removes nothing.
    if (!view || !yes)
        co_return false;
    QString message = QStringLiteral("Contact deleted");
    bool removed = true;
    try {
        co_await contacts.remove(userId);
    } catch (const ApiException &error) {
        message = failureText(error, QStringLiteral("delete the contact"));
        removed = false;
    }
    if (view)
        tell(view, message);
    co_return removed;
}

} // namespace quillmar
