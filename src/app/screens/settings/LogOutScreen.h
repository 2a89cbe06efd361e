#pragma once
// Before signing out: the milder ways out (another account, a new number, silence, room on disk),
// then "Log out" behind a question. A failed sign-out says why and leaves the user here.

#include <QWidget>
#include <QCoro/QCoroTask>

namespace quillmar {

class Services;
class SettingsFrame;

class LogOutScreen : public QWidget {
    Q_OBJECT
public:
    explicit LogOutScreen(Services &services, QWidget *parent = nullptr);

    // Asks, then signs out and goes back to the first page.
    QCoro::Task<> logOut();

private:
    void rebuild();

    Services &m_services;
    SettingsFrame *m_frame;
};

} // namespace quillmar
