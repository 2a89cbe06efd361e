#pragma once
// Signing in with an e-mail address and password, or creating an account with them, on the phone
// layout. Once the session has the new user its stage decides the next screen.

#include <QCoro/QCoroTask>
#include <QWidget>

namespace quillmar {
class SessionController;
namespace ui {
class AppBar;
class Button;
class CleanButton;
class CleanField;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

class EmailAuthScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kBadEmail = QStringLiteral("Enter a valid email");
    static inline const QString kShort = QStringLiteral("At least 8 characters");
    static inline const QString kNoPassword = QStringLiteral("Enter your password");
    static inline const QString kTypeEmail = QStringLiteral("Type your email above first.");

    explicit EmailAuthScreen(SessionController &session, QWidget *parent = nullptr);

    bool createMode() const { return m_create; }
    bool busy() const { return m_busy; }
    ui::CleanField *emailField() const { return m_email; }
    ui::CleanField *passwordField() const { return m_password; }
    ui::CleanButton *mainButton() const { return m_main; }
    ui::Button *switchButton() const { return m_switch; }
    ui::Button *forgotButton() const { return m_forgot; }

    void setCreateMode(bool create);
    // Both fields' checks; true when both pass (the fields show what is wrong).
    bool validate();
    void submit();
    void forgotPassword();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> runSubmit();
    QCoro::Task<> runReset(QString email);
    void render();

    SessionController &m_session;
    bool m_create = false;
    bool m_busy = false;
    ui::AppBar *m_bar = nullptr;
    ui::CleanField *m_email = nullptr;
    ui::CleanField *m_password = nullptr;
    ui::Button *m_forgot = nullptr;
    ui::CleanButton *m_main = nullptr;
    ui::Button *m_switch = nullptr;
};

} // namespace quillmar::signin
