#pragma once
// The login password settings: turning the password on (with its hint), changing it, stopping a
// removal someone started, the forgotten password's roads and turning it off. The change page and
// the new-password page that ends the e-mailed-code road are pushed from here and from the gate.

#include "models/LoginPasswordState.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {
class ApiClient;
class SessionController;
namespace ui {
class CleanField;
class CleanPage;
class CleanTile;
class Navigator;
class Progress;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

inline const QString kShortPassword = QStringLiteral("Use at least 6 characters");
inline const QString kPasswordsDiffer = QStringLiteral("The two passwords are different");
constexpr int kMinPassword = 6;

// The three fields every page that chooses a password has: the password, its repeat and the hint.
struct PasswordFields {
    ui::CleanField *password = nullptr;
    ui::CleanField *repeat = nullptr;
    ui::CleanField *hint = nullptr;
    // Clears the three errors and sets the local ones; true when none was set.
    bool check();
    // Puts a refusal under the hint when it is about the hint, else under the password.
    void refused(const QString &code, const QString &text);
    void clearTexts();
};

class LoginPasswordScreen : public QWidget {
    Q_OBJECT
public:
    LoginPasswordScreen(ApiClient &api, SessionController &session, QWidget *parent = nullptr);

    const std::optional<LoginPasswordState> &state() const { return m_state; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool busy() const { return m_busy; }
    // The page now shown (null while loading or after a failed load).
    ui::CleanPage *page() const { return m_page; }
    const PasswordFields &fields() const { return m_fields; }
    // The tile titled `title` on the page, or null.
    ui::CleanTile *tile(const QString &title) const;
    // The pending removal's warning text, empty when none shows.
    QString warning() const;

    void save();
    void keep();
    void change();
    void forgot();
    void turnOff();
    void openEmail();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> runSave(bool again);
    QCoro::Task<bool> emailFlow();
    QCoro::Task<> runChange();
    QCoro::Task<> runKeep();
    QCoro::Task<> runForgot();
    QCoro::Task<> runTurnOff();
    void render();
    QWidget *emailTile();
    void bar(const QString &text);

    ApiClient &m_api;
    SessionController &m_session;
    std::optional<LoginPasswordState> m_state;
    std::optional<QString> m_loadError;
    bool m_busy = false;
    QWidget *m_content = nullptr;
    ui::Progress *m_spinner = nullptr;
    ui::CleanPage *m_page = nullptr;
    PasswordFields m_fields;
    QString m_warning;
};

// Changes the password and its hint; closes with the new state, or with none.
class ChangePasswordPage : public QWidget {
    Q_OBJECT
public:
    ChangePasswordPage(ApiClient &api, LoginPasswordState state, QWidget *parent = nullptr);
    ui::CleanPage *page() const { return m_page; }
    ui::CleanField *current() const { return m_current; }
    const PasswordFields &fields() const { return m_fields; }
    bool busy() const { return m_busy; }
    void save();
    void forgot();

private:
    QCoro::Task<> runSave();
    QCoro::Task<> runForgot();
    void finish(const LoginPasswordState &state);

    ApiClient &m_api;
    LoginPasswordState m_state;
    ui::CleanPage *m_page;
    ui::CleanField *m_current;
    PasswordFields m_fields;
    bool m_busy = false;
};

// After an e-mailed code was accepted: a new password, or none at all. Closes with the new state,
// or with none when the user goes back.
class NewPasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit NewPasswordPage(ApiClient &api, QWidget *parent = nullptr);
    ui::CleanPage *page() const { return m_page; }
    const PasswordFields &fields() const { return m_fields; }
    bool busy() const { return m_busy; }
    void save();
    void remove();

private:
    QCoro::Task<> runSave();
    QCoro::Task<> runRemove();

    ApiClient &m_api;
    ui::CleanPage *m_page;
    PasswordFields m_fields;
    bool m_busy = false;
};

// Pushes `page` (a ChangePasswordPage or NewPasswordPage) and answers the state it closed with.
QCoro::Task<std::optional<LoginPasswordState>> pushPasswordPage(ui::Navigator &navigator, QWidget *page);

} // namespace quillmar::signin
