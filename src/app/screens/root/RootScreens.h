#pragma once
// The screens the root gate shows outside the signed-in app: the loading screen, the error
// screen, the "Couldn't load this" panel (also used by many other screens) and the placeholder
// pages of screens whose subsystems come later (the desktop sign-in, the account set-up stages
// and the signed-in screen). All text is plain text.

#include "state/Accounts.h"
#include "theme/Theme.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar {

class PhotoLoader;
class SessionController;

// One painted text in a theme style; `muted` draws it in the muted text colour.
class RootText : public QWidget {
    Q_OBJECT
public:
    enum class Role { Title, Body, Name };
    RootText(QString text, Role role, bool muted = false, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    theme::TextStyle style() const;
    QString m_text;
    Role m_role;
    bool m_muted;
};

class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    // No account, or one without a user: a spinner alone.
    // The account's photo comes from `photos`.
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
    RootText *m_message;
    QWidget *m_actions;
};

class LoadFailed : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Couldn't load this");
    // Without `retry` no button is shown.
    explicit LoadFailed(QString message, std::function<void()> retry = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_badge;
};

// A page that names the screen that will stand here, with "Sign out" when given a session.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(QString title, QString detail, SessionController *signOutFrom, QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace quillmar
