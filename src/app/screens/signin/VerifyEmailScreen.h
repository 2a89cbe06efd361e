#pragma once
// Holds a user whose e-mail address is not verified yet until the link in the verification
// e-mail has been opened. It checks by itself every 5 seconds and when the app comes back to the
// front (quietly: those checks show nothing), and offers to send the e-mail again after a
// cooldown of 60 seconds. A verified address changes the session's stage, and the root replaces
// this screen.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace quillmar {
class SessionController;
namespace ui {
class Button;
class CleanButton;
class Text;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

class VerifyEmailScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCooldown = 60;
    static inline const QString kNotYet = QStringLiteral("Not verified yet. Open the link in the email first.");
    static inline const QString kSentAgain = QStringLiteral("Email sent again. Check your spam folder too.");
    // The poll's period (5 s) and a second of the cooldown; tests shorten them.
    static std::chrono::milliseconds pollEvery;
    static std::chrono::milliseconds tick;

    explicit VerifyEmailScreen(SessionController &session, QWidget *parent = nullptr);

    int cooldown() const { return m_cooldown; }
    bool checking() const { return m_checking; }
    // "your email" when the session knows no address.
    QString address() const { return m_address; }
    ui::Button *resendButton() const { return m_resend; }
    ui::CleanButton *verifiedButton() const { return m_verified; }

    void check(bool quiet = false);
    void resend();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> runCheck(bool quiet);
    QCoro::Task<> runResend();
    void startCooldown();
    void render();
    void bar(const QString &text);

    SessionController &m_session;
    QString m_address;
    QTimer m_poll;
    QPointer<QTimer> m_cooldownTimer;
    int m_cooldown = kCooldown;
    bool m_checking = false;
    ui::Button *m_resend = nullptr;
    ui::CleanButton *m_verified = nullptr;
};

} // namespace quillmar::signin
