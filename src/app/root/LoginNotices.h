#pragma once
// What the desktop tells the user about keeping logins, through the app's notice host: a sign-in
// that the secure store could not keep says so as it happens, and when start-up found no secure
// store a note says once that a login lasts only until the program ends (so the QR code that
// comes back at the next start does not come without a word).

#include <QString>

namespace quillmar::widgets {
class TopNoticeMessenger;
}

namespace quillmar {

// The notice of a sign-in the store did not keep: "This login could not be saved", and what that
// means for this run.
QString loginNotSavedNotice(const QString &message);
inline const QString kLoginsNotKept =
    QStringLiteral("No secure store is available: a login lasts only until the program ends");

// Listens to every account slot's desktop login for the life of `notices`, and shows the
// start-up note (after the current event) when the store has proved unavailable.
void tellAboutLogins(widgets::TopNoticeMessenger &notices);

} // namespace quillmar
