#pragma once
// The account's e-mail address: adding one, changing it (by a code to the new address, after a
// code to the current one proves it is the owner), taking it from a Google account, removing it.
// An account that signs in with its e-mail and a password only sees its address here.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace quillmar {
class ApiClient;
class SessionController;
namespace ui {
class CleanField;
class CleanNote;
class CleanPage;
class GoogleButton;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

// The words of a refused e-mail request.
QString sayEmailError(const std::exception_ptr &error);
// Whether `address` (already trimmed) looks like an e-mail address.
bool looksLikeEmail(const QString &address);

class EmailScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSample = QStringLiteral("name@example.com");

    EmailScreen(ApiClient &api, SessionController &session, QWidget *parent = nullptr);

    bool busy() const { return m_busy || m_googleBusy; }
    bool proved() const { return m_proved; }
    const std::optional<QString> &pageError() const { return m_pageError; }
    // The page shown now, its field (null on the read-only view) and the page error's note.
    ui::CleanPage *page() const { return m_page; }
    ui::CleanField *field() const { return m_field; }
    ui::GoogleButton *googleButton() const { return m_google; }
    bool readOnly() const;

    void sendCode();
    void google();
    void remove();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Run {
        bool field = false;
        bool google = false;
    };
    QCoro::Task<> act(Run run, std::function<QCoro::Task<>()> action);
    QCoro::Task<bool> prove(QString verb);
    QCoro::Task<> runSendCode(QString address);
    QCoro::Task<> runGoogle();
    QCoro::Task<> runRemove();
    void done(const QString &text);
    void render();
    // 0: read-only, 1: changing an address, 2: adding one.
    void build(int view);

    ApiClient &m_api;
    SessionController &m_session;
    bool m_busy = false;
    bool m_googleBusy = false;
    bool m_proved = false;
    std::optional<QString> m_fieldError;
    std::optional<QString> m_pageError;
    int m_view = -1;
    ui::CleanNote *m_errorNote = nullptr;
    QWidget *m_content = nullptr;
    ui::CleanPage *m_page = nullptr;
    ui::CleanField *m_field = nullptr;
    ui::GoogleButton *m_google = nullptr;
};

} // namespace quillmar::signin
