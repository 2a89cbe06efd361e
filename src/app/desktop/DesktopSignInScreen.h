#pragma once
// The desktop's signed-out page: sign in by a QR code that a signed-in phone approves, or by a
// code the service posts into the account's chat on the phone. Either road ends with a desktop
// login token handed to the DesktopLoginSlot of the slot being signed into; the session controller
// then starts the session and the root replaces this page.
//
// The page is self-contained: it takes the services it uses, reads the session (above the steps it
// shows why the last session ended, when the session says) and the saved accounts (a "Back"
// button shows while a further account is being added) and tells its host through signals. It never logs, stores or shows a login token, a code, the wait secret or the
// QR content (the last only inside the drawn code).
//
// The QR loop is stamped with a generation: starting a loop, leaving the QR step, a change of
// the active account slot and closing the page each supersede the running loop, whose later
// answers are dropped.

#include "desktop/QrArt.h"
#include "platform/DesktopLoginSlot.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QLineEdit;
class QVariantAnimation;

namespace quillmar {
class ApiClient;
class ApiException;
class SessionController;
namespace ui {
class Button;
class Progress;
class Sections;
class Text;
class TextField;
} // namespace ui
} // namespace quillmar

namespace quillmar::desktop {

class DesktopSignInScreen : public QWidget {
    Q_OBJECT
public:
    enum class Step { qr, number, code };

    static inline const QString kEnterNumber = QStringLiteral("Enter the phone number or email of your account.");
    static inline const QString kWrongCode = QStringLiteral("Wrong code. Check the chat with Quillmar on your phone.");
    static inline const QString kCodeExpired = QStringLiteral("This code has expired. Go back and ask for a new one.");
    static inline const QString kTooManyTries = QStringLiteral("Too many tries. Trying again in a moment…");
    static inline const QString kCantReach = QStringLiteral("Can't reach Quillmar right now. Trying again…");

    // From this width on the brand panel shows at the left.
    static constexpr int kBrandFromWidth = 900;
    static constexpr int kBrandWidth = 440;
    static constexpr std::chrono::milliseconds kCrossFade{220};
    // After a failed QR request: the wait before a new code is asked for (4 s).
    static std::chrono::milliseconds errorPause;
    // A QR wait that answers sooner than this without a login is followed by this pause before
    // the next request (1 s), so a service that answers at once is never asked in a tight loop.
    static std::chrono::milliseconds quickAnswerPause;

    // `loginOf` gives the desktop sign-in facade of the slot being signed into.
    DesktopSignInScreen(ApiClient &api, SessionController &session, DesktopLoginOf loginOf,
                        QrLook look = QrLook::joined, QWidget *parent = nullptr);
    ~DesktopSignInScreen() override;

    Step step() const { return m_step; }
    quint64 generation() const { return m_generation; }
    const std::optional<QString> &qrText() const { return m_qrText; }
    const std::optional<QString> &qrError() const { return m_qrError; }
    const std::optional<QString> &errorLine() const { return m_error; }
    bool busy() const { return m_busy; }
    // A further account is being added: "Back" returns to the previous one.
    bool adding() const;
    bool brandShown() const;
    // The 220 ms cross-fade between steps is running.
    bool fading() const;
    // The drawn code, null while there is none.
    QrArt *qrArt() const;

    // "Quillmar\nfor " + the name of the system the program runs on.
    static QString brandTitle();
    // "Linux", "Windows", "macOS", ...: the kernel's family name as people write it.
    static QString platformName();
    // The QR step's error line for a failed QR request.
    static QString qrErrorText(const ApiException &error);

signals:
    // A login token was handed to the DesktopLoginSlot of the slot being signed into.
    void signedIn();
    // "Back" was chosen while adding an account; the accounts have returned to the previous one.
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void buildQrStep();
    void buildNumberStep();
    void buildCodeStep();
    // Builds the page of `step` the first time it is needed.
    void ensureStep(Step step);
    ui::Button *stepButton(const QString &label, const char *name, Step to, QWidget *parent);
    void render();
    void go(Step step);
    void startQr();
    void stopQr() { ++m_generation; }
    void setBusy(bool busy);
    void accountsChanged();
    void back();
    void crossFade();
    bool isCurrent(quint64 generation) const { return m_generation == generation; }
    // The desktop sign-in facade of the active slot.
    DesktopLoginSlot &auth() const;
    QCoro::Task<> runQr(quint64 generation);
    QCoro::Task<> sendCode();
    QCoro::Task<> checkCode();
    QCoro::Task<> handOver(DesktopLoginSlot *target, QString token);

    ApiClient &m_api;
    SessionController &m_session;
    const DesktopLoginOf m_loginOf;
    QrLook m_look;

    Step m_step = Step::qr;
    quint64 m_generation = 0;
    std::optional<QString> m_qrText;
    std::optional<QString> m_qrError;
    std::optional<QString> m_requestId;
    std::optional<QString> m_error;
    bool m_busy = false;
    QString m_qrSlot; // the slot the running QR loop signs into

    QWidget *m_brand = nullptr;
    QWidget *m_stepArea = nullptr;
    QWidget *m_backBar = nullptr;
    ui::Sections *m_steps = nullptr;
    ui::Text *m_reason = nullptr; // why the last session ended
    QList<QWidget *> m_pages; // by step, null until first shown
    QWidget *m_fade = nullptr;
    QVariantAnimation *m_fadeMotion = nullptr;
    // The QR step.
    QWidget *m_card = nullptr;
    ui::Text *m_qrErrorLine = nullptr;
    // The number step.
    ui::TextField *m_numberField = nullptr;
    ui::Text *m_numberError = nullptr;
    ui::Button *m_send = nullptr;
    // The code step.
    ui::TextField *m_codeBox = nullptr;
    QLineEdit *m_codeField = nullptr;
    ui::Text *m_codeSentTo = nullptr;
    ui::Text *m_codeError = nullptr;
    ui::Progress *m_codeSpinner = nullptr;
};

} // namespace quillmar::desktop
