#pragma once
// Proving that the signed-in user owns the account before a grave action (deleting a group one
// owns, handing its ownership on): the login password, or a code e-mailed to the recovery address
// when the account gets its codes by e-mail. Also the login password dialog the settings reuse.

#include "models/LoginPasswordState.h"
#include "ui/RouteResult.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace quillmar {
class ApiClient;
class ApiException;
class SessionController;
namespace ui {
class Button;
class IconButton;
class Navigator;
class TextField;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

// What proves ownership to the protected action: exactly one of the two is set.
struct OwnerSecret {
    std::optional<QString> password;
    std::optional<QString> code;
};

struct OwnerProof {
    QString title;   // of the dialog or the code page
    QString message; // what will happen
    QString action;  // the confirming button ("Delete", "Make owner")
    bool danger = false;
    // Performs the request; fails with ApiException when the service refuses it.
    std::function<QCoro::Task<>(OwnerSecret)> run;
};

// Runs `proof.run` once the user proved being the owner; true only when it ran and succeeded.
// The login password screen it may open for "Set up" needs the session.
QCoro::Task<bool> withOwnerPassword(QWidget *context, ApiClient &api, SessionController &session, OwnerProof proof);


// "5 Mar, 9:07 PM"
QString ownerDay(const QDateTime &at);
// A failure in few words: "Can't reach…" when no answer came, else the detail or the bare code.
QString shortFailure(const ApiException &error);

struct PasswordPromptOptions {
    QString title;
    QString message;
    QString action;
    QString fieldLabel = QStringLiteral("Login password");
    bool danger = false;
    std::function<QCoro::Task<>(QString password)> onSubmit;
    std::function<void()> onForgot; // the link shows only with one
    QString forgotLabel = QStringLiteral("Forgot password?");
    QString emptyError = QStringLiteral("Enter your login password");
};

// The login password dialog's content: the message, the hidden password field with its eye, the
// optional forgot link, "Cancel" and the confirming button.
class PasswordPromptDialog : public QWidget {
    Q_OBJECT
public:
    static inline const QString kChecking = QStringLiteral("Checking…");

    explicit PasswordPromptDialog(PasswordPromptOptions options, QWidget *parent = nullptr);
    ~PasswordPromptDialog() override;

    bool busy() const { return m_busy; }
    bool shown() const { return m_shown; }
    const std::optional<QString> &error() const { return m_error; }
    ui::TextField *field() const { return m_field; }
    ui::IconButton *eye() const { return m_eye; }
    ui::Button *cancelButton() const { return m_cancel; }
    ui::Button *confirmButton() const { return m_confirm; }
    ui::Button *forgotButton() const { return m_forgot; }

    void go();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> submit(QString password);
    void close(bool result);
    void render();
    void paintButtons();

    PasswordPromptOptions m_options;
    bool m_shown = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    QPointer<QTimer> m_nudge;
    ui::TextField *m_field;
    ui::IconButton *m_eye;
    ui::Button *m_forgot = nullptr;
    ui::Button *m_cancel;
    ui::Button *m_confirm;
};

// Shows the dialog modally: true after `onSubmit` succeeded, false when cancelled or left
// through the forgot link (whose handler then runs).
QCoro::Task<bool> showPasswordPrompt(ui::Navigator &navigator, PasswordPromptOptions options);

} // namespace quillmar::signin
