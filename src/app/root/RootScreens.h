#pragma once
// The screens the root gate shows outside the signed-in app besides the placeholder pages: the
// loading screen and the error screen. All text is plain text.

#include "state/Accounts.h"

#include <QWidget>

#include <optional>

namespace quillmar {

class PhotoLoader;
class SessionController;
namespace ui {
class Text;
}

class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    // No account, or one without a user: a spinner alone. The account's photo comes from `photos`.
    LoadingScreen(const std::optional<SavedAccount> &account, PhotoLoader *photos, QWidget *parent = nullptr);
};

// The session's error with "Try again" (or, while the controller retries on its own, a spinner
// and "Try now") and "Sign out".
class ErrorScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFallback = QStringLiteral("Something went wrong.");
    ErrorScreen(SessionController &session, QWidget *parent = nullptr);
    QString message() const;

private:
    void rebuild();
    SessionController &m_session;
    ui::Text *m_message;
    QWidget *m_actions;
};

} // namespace quillmar
