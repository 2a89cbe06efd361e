#pragma once
// The people the user has blocked, in the service's order, each with "Unblock". A failed load
// reads as nobody blocked; a failed unblock leaves the list as it is. Every unblock loads the list
// again, so the row goes once the service agreed.

#include "models/PublicUser.h"

#include <QList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class Services;

namespace ui {
class AppBar;
}

class BlockedScreen : public QWidget {
    Q_OBJECT
public:
    explicit BlockedScreen(Services &services, QWidget *parent = nullptr);

    // None until the first load has finished.
    const std::optional<QList<PublicUser>> &blocked() const { return m_blocked; }
    QCoro::Task<> load();
    QCoro::Task<> unblock(qint64 userId);

private:
    void rebuild();

    Services &m_services;
    ui::AppBar *m_bar;
    QWidget *m_body = nullptr;
    std::optional<QList<PublicUser>> m_blocked;
};

} // namespace quillmar
