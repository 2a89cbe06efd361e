#pragma once
// The add-e-mail sheet offered once to an account without an e-mail address: it links a Google
// account, so that "Continue with Google" opens this same account later.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar {

class SessionController;
namespace ui {
class Button;
class Text;
} // namespace ui

// What the sheet needs of the session: the Google link (true when the account now carries the
// Google account's address, false when nothing was linked) and the user's address afterwards.
struct AddEmailLink {
    std::function<QCoro::Task<bool>()> addGoogleEmail;
    std::function<std::optional<QString>()> email;
};

class AddEmailSheet : public QWidget {
    Q_OBJECT
public:
    explicit AddEmailSheet(AddEmailLink link, QWidget *parent = nullptr);
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    ui::Button *addButton() const { return m_add; }
    ui::Button *notNowButton() const { return m_notNow; }
    void add();

private:
    QCoro::Task<> runAdd();
    void render();

    AddEmailLink m_link;
    bool m_busy = false;
    std::optional<QString> m_error;
    ui::Text *m_errorText;
    ui::Button *m_add;
    ui::Button *m_notNow;
};

// Opens the sheet over the root navigator of `context`; completes when it closes.
QCoro::Task<> showAddEmailSheet(QWidget *context, SessionController &session);
QCoro::Task<> showAddEmailSheet(QWidget *context, AddEmailLink link);

} // namespace quillmar
