#pragma once
// The first screen of a signed-out user on the phone layout: the ways to sign in that the
// service offers (phone number, Google, e-mail), and while a further account is being added the
// way back to the account in use.

#include "api/ApiClient.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillmar {
class Accounts;
class SessionController;
namespace ui {
class Button;
}
} // namespace quillmar

namespace quillmar::signin {

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPhone = QStringLiteral("Continue with phone number");
    static inline const QString kOtherWays = QStringLiteral("Other ways to sign in");
    static inline const QString kGoogle = QStringLiteral("Continue with Google");
    static inline const QString kEmail = QStringLiteral("Continue with email");
    static inline const QString kBack = QStringLiteral("Back to my account");
    // After the opening lands on the logo tile: when the title, the main way in, the other ways'
    // link and the legal line start to rise.
    static constexpr int kHeadingDelayMs = 200, kMainDelayMs = 300, kLinkDelayMs = 400, kLegalDelayMs = 400;

    WelcomeScreen(ApiClient &api, SessionController &session, Accounts &accounts, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    bool otherWays() const { return m_otherWays; }
    const std::optional<AuthOptions> &options() const { return m_options; }
    // The choice buttons shown now, by their labels.
    QList<QWidget *> choices() const;
    QWidget *choice(const QString &label) const;

    void google();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> loadOptions();
    QCoro::Task<> runGoogle();
    void rebuild();

    ApiClient &m_api;
    SessionController &m_session;
    Accounts &m_accounts;
    bool m_busy = false;
    bool m_otherWays = false;
    std::optional<AuthOptions> m_options;
    QWidget *m_content = nullptr;
};

} // namespace quillmar::signin
