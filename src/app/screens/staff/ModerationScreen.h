#pragma once
// The staff console: "Overview" (the service's counters), "Reports" and "Handled" (the report
// queue) and "Users" (finding accounts and banning or unbanning them). A tab's view is built when
// the tab comes into view and dropped when it leaves, so coming back loads it afresh. The service
// checks every request itself; an account without staff rights reads "This account is not a
// moderator.".

#include "models/AdminStats.h"
#include "models/AdminUser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace quillmar {

class Services;

namespace ui {
class TabBar;
class TextField;
} // namespace ui

class StaffOverview : public QWidget {
    Q_OBJECT
public:
    // The nine counters shown, in order: name and label.
    static const QList<std::pair<QString, QString>> kCounters;

    explicit StaffOverview(Services &services, QWidget *parent = nullptr);
    const std::optional<AdminStats> &stats() const { return m_stats; }
    const std::optional<QString> &error() const { return m_error; }
    QCoro::Task<> load();
    void retry();

signals:
    void loaded();

private:
    void rebuild();
    Services &m_services;
    std::optional<AdminStats> m_stats;
    std::optional<QString> m_error;
};

class StaffUsers : public QWidget {
    Q_OBJECT
public:
    explicit StaffUsers(Services &services, QWidget *parent = nullptr);
    const QList<AdminUser> &results() const { return m_results; }
    bool searching() const { return m_searching; }
    ui::TextField *field() const { return m_field; }
    // Searches for the field's text, trimmed (nothing for a blank one).
    QCoro::Task<> search();
    // Bans or unbans, then searches again for what the field holds then.
    QCoro::Task<> toggleBan(AdminUser account);
    // A row's subtitle: "id 5 · @name · mail · 2 reports · deleted".
    static QString subtitleOf(const AdminUser &account);

signals:
    void searched();

private:
    void rebuild();
    void notice(const QString &text);
    Services &m_services;
    ui::TextField *m_field;
    QWidget *m_searchSlot;
    QWidget *m_list;
    QList<AdminUser> m_results;
    bool m_searching = false;
};

class ModerationScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModerationScreen(Services &services, QWidget *parent = nullptr);
    int tab() const;
    void showTab(int index);
    // The view of the tab in view.
    QWidget *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Services &m_services;
    ui::TabBar *m_tabs;
    QWidget *m_slot;
    QWidget *m_view = nullptr;
    int m_shown = -1;
};

} // namespace quillmar
