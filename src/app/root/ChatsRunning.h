#pragma once
// The root of the signed-in app. While it exists the per-user services run for its user: it
// starts the chat store, the contacts and the calls with itself as owner and stops them when it
// goes (a service stops only for the root that started it last, so a new root may start before
// the old one goes). It wires the session's events to the session controller, opens what waits
// to be opened (a tapped notification's chat, links, shares), looks at the clipboard for an
// invitation once after a fresh sign-in, and checks for updates at start and whenever the app
// comes back to the front. It shows its child (the signed-in screen) unchanged.

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace quillmar {

class Openers;
class Services;

namespace ui {
class Navigator;
}

class ChatsRunning : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCallCheckDelayMs = 1200;

    ChatsRunning(Services &services, Openers &openers, qint64 userId, QWidget *child, QWidget *parent = nullptr);
    ~ChatsRunning() override;

    qint64 userId() const { return m_userId; }
    QWidget *child() const { return m_child; }
    // The same root given another user: the per-user services start for that user.
    void setUserId(qint64 userId);
    // Stops listening and stops the per-user services (each only while this root still owns
    // it). The root gate calls it when it replaces the root; the root's end does it otherwise.
    void retire();
    bool retired() const { return m_retired; }

    // The handlers of the pending values (each clears its value before its first wait).
    QCoro::Task<> openRequested();
    QCoro::Task<> openInvite();
    QCoro::Task<> openUsername();
    QCoro::Task<> openFriend();
    QCoro::Task<> openMessage();
    QCoro::Task<> openDesktopLogin();
    QCoro::Task<> openShare();
    QCoro::Task<> inviteFromClipboard();
    // The app came back to the front.
    void resumed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startServices();
    void setHooks();
    void listen();
    void firstFrame();
    // The root navigator while this root is in place; null otherwise.
    ui::Navigator *navigator() const;
    void closePagesAboveFirst();

    Services &m_services;
    Openers &m_openers;
    qint64 m_userId;
    QWidget *m_child;
    bool m_refreshingEnded = false;
    bool m_refreshingPassword = false;
    bool m_retired = false;
    std::vector<std::function<void()>> m_unlisten;
};

} // namespace quillmar
