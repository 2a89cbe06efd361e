#pragma once
// The login password gate: while the session waits for the account's login password, the root
// shows this screen in place of everything else. It asks for the password, sends it as typed
// (nothing is trimmed) and on success lets the session move on; it also offers the forgotten
// password's roads (a code to the recovery e-mail, or a removal 7 days after it is asked for).
//
// The free functions are shared with the login password settings: the forgot road, the wording
// of a failed login-password request and of the time until a pending removal.

#include "models/LoginPasswordState.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {
class ApiClient;
class ApiException;
class SessionController;
namespace ui {
class Button;
class CleanButton;
class CleanField;
class CleanNote;
class Progress;
class ScrollPage;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

// The user-facing text of a failed login-password request.
QString sayLoginPasswordError(const ApiException &error);
// The time from `now` until `at`: "now", "in less than an hour", "in N hours", "in N days".
QString whenText(const QDateTime &at, const QDateTime &now = QDateTime::currentDateTime());

// The forgot road for the account `state` describes; `already` is true on the gate (the user is
// signing in) and false in settings. Answers the new state, or none when the user cancelled or a
// request failed (the failure has then been shown in `context`'s notice host, when it has one).
QCoro::Task<std::optional<LoginPasswordState>> forgotLoginPassword(QWidget *context, ApiClient &api,
                                                                   LoginPasswordState state, bool already);
// The road by a code sent to the recovery e-mail: asks, sends the code, takes it on the code page,
// then the new-password page sets a new password or removes it. None when the user stopped or a
// request failed.
QCoro::Task<std::optional<LoginPasswordState>> resetPasswordByEmail(QWidget *context, ApiClient &api,
                                                                    LoginPasswordState state);

class LoginPasswordGate : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmpty = QStringLiteral("Enter your login password");

    LoginPasswordGate(ApiClient &api, SessionController &session, QWidget *parent = nullptr);

    const std::optional<LoginPasswordState> &state() const { return m_state; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    // The form (null while the first answer is awaited) and its parts.
    QWidget *form() const { return m_form; }
    ui::Progress *spinner() const { return m_spinner; }
    ui::CleanField *field() const { return m_field; }
    ui::CleanButton *openButton() const { return m_open; }
    ui::Button *forgotButton() const { return m_forgot; }
    ui::Button *otherAccountButton() const { return m_other; }
    // The pending-removal note, empty when none is shown.
    QString removalNote() const;

    void submit();
    void forgot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> unlock(QString password);
    QCoro::Task<> runForgot();
    void open();
    void render();
    void buildForm();

    ApiClient &m_api;
    SessionController &m_session;
    std::optional<LoginPasswordState> m_state;
    std::optional<QString> m_error;
    bool m_busy = false;

    ui::Progress *m_spinner = nullptr;
    QWidget *m_form = nullptr;
    ui::CleanField *m_field = nullptr;
    ui::CleanButton *m_open = nullptr;
    ui::CleanNote *m_note = nullptr;
    ui::Button *m_forgot = nullptr;
    ui::Button *m_other = nullptr;
};

} // namespace quillmar::signin
