#pragma once
// The staff console's report tabs and the page of one report: the list of open (or handled)
// reports as the service sends them, and the report with its evidence and the actions on its
// target (dismiss, delete the message, ban the user, suspend the chat). Evidence pictures come
// from the service's media store through the photo loader, which signs only requests to the
// service's own origin; an id that could leave its path segment is never asked for.

#include "models/AdminReport.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace quillmar {

class PhotoLoader;
class Services;

// "Spam or scam", ... ; an unknown code as it comes.
QString reportReasonLabel(const QString &code);
// The list row's title: the reason label, " · " and the target's name.
QString reportRowTitle(const AdminReport &report);
// The list row's subtitle lines: the message's text (or its media label), the comment in quotes,
// "Action: " and the action.
QStringList reportRowLines(const AdminReport &report);
// The buttons the page offers now, by action code ("dismiss", "delete_message", "ban_user",
// "suspend_chat"); none once the report is handled.
QStringList reportActions(const AdminReport &report);
// The address of an evidence picture, or none when the id is not safe to ask for.
std::optional<QString> staffImageAddress(const QString &mediaId);

// An evidence picture, 200 high, or "(picture not available)".
class StaffImage : public QWidget {
    Q_OBJECT
public:
    StaffImage(PhotoLoader &photos, QString mediaId, QWidget *parent = nullptr);
    std::optional<QString> address() const { return m_address; }
    bool unavailable() const;
    QSize sizeHint() const override { return {240, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture() const;
    QPointer<PhotoLoader> m_photos;
    std::optional<QString> m_address;
};

class StaffReportList : public QWidget {
    Q_OBJECT
public:
    StaffReportList(Services &services, QString status, QWidget *parent = nullptr);
    QString status() const { return m_status; }
    const std::optional<QList<AdminReport>> &reports() const { return m_reports; }
    const std::optional<QString> &error() const { return m_error; }
    QCoro::Task<> load();
    void retry();
    QCoro::Task<> open(AdminReport report);

signals:
    void loaded();

private:
    void rebuild();

    Services &m_services;
    QString m_status;
    std::optional<QList<AdminReport>> m_reports;
    std::optional<QString> m_error;
};

class ReportDetailScreen : public QWidget {
    Q_OBJECT
public:
    ReportDetailScreen(Services &services, AdminReport report, QWidget *parent = nullptr);
    const AdminReport &report() const { return m_report; }
    bool busy() const { return m_busy; }
    // Asks for the note and, when confirmed, resolves the report with `action`.
    QCoro::Task<> act(QString action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void notice(const QString &text);

    Services &m_services;
    AdminReport m_report;
    bool m_busy = false;
    QWidget *m_body;
};

} // namespace quillmar
