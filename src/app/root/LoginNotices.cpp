/*
 * Turns login storage problems into notices on the app's notice host. Failures reported by a
 * slot's desktop login are shown as they come, and a problem already found at start is shown once.
 */
#include "root/LoginNotices.h"

#include "platform/DesktopAuth.h"
#include "state/Accounts.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QTimer>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

void show(widgets::TopNoticeMessenger &notices, const QString &text)
{
    widgets::NoticeRequest request;
    request.text = text;
    request.duration = 6000ms;
    notices.showNotice(std::move(request));
}

} // namespace

// `message` becomes the first half of the sentence, so it should carry no closing full stop.
QString loginNotSavedNotice(const QString &message)
{
    return message + QStringLiteral(": it lasts only until the program ends");
}

void tellAboutLogins(widgets::TopNoticeMessenger &notices)
{
    QPointer<widgets::TopNoticeMessenger> host(&notices);
    for (const QString &slot : Accounts::accountSlots)
        QObject::connect(&DesktopAuth::forSlot(slot), &DesktopAuth::loginNotSaved, &notices,
                         [host](const QString &message) {
                             if (host)
                                 show(*host, loginNotSavedNotice(message));
                         });
    // `notices` is the timer's context object, so its end cancels the note.
    if (DesktopAuth::storeProblem())
        QTimer::singleShot(0, &notices, [host] {
            if (host)
                show(*host, kLoginsNotKept);
        });
}

} // namespace quillmar
