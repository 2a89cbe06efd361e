#pragma once
// Profile set-up: a newly signed-in user chooses a display name and a username before the account
// can be used. "Continue" is on while the trimmed name is not empty and the username field reports
// the name available; saving sends the name, then the username, and hands the new user record to
// the session, which moves on.

#include "screens/signin/UsernameField.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace quillmar {
class ApiClient;
class SessionController;
namespace ui {
class Button;
class CleanButton;
class TextField;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

class ProfileSetupScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameLength = 64;

    ProfileSetupScreen(ApiClient &api, SessionController &session, QWidget *parent = nullptr);

    bool canSave() const;
    bool busy() const { return m_busy; }
    ui::TextField *nameField() const { return m_name; }
    UsernameField *usernameField() const { return m_username; }
    ui::CleanButton *continueButton() const { return m_continue; }
    void save();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> run();
    void render();

    ApiClient &m_api;
    SessionController &m_session;
    QString m_usernameText;
    UsernameStatus m_status = UsernameStatus::empty;
    bool m_busy = false;
    ui::TextField *m_name = nullptr;
    UsernameField *m_username = nullptr;
    ui::CleanButton *m_continue = nullptr;
};

} // namespace quillmar::signin
