#pragma once
// Reporting a message, a chat or a user: a dialog with the seven reasons (spam first, chosen at
// the start) and optional details, then the report to the service and its notice.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {
class ApiClient;
}

namespace quillmar::ui {
class TextField;
}

namespace quillmar::chat {

// The reasons in display order: the key sent, the label shown.
const QList<QPair<QString, QString>> &reportReasons();

// The dialog's content: "Report " + label, the reasons as single-choice rows, "Details
// (optional)", "Cancel" and "Report" (which closes its route with the reason and the details).
class ReportContent : public QWidget {
    Q_OBJECT
public:
    explicit ReportContent(QString label, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString reason() const { return m_reason; }
    void setReason(const QString &key);
    // The details as sent: trimmed.
    QString details() const;
    ui::TextField &field() const { return *m_field; }
    QRect reasonRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_title;
    QString m_reason = QStringLiteral("spam");
    ui::TextField *m_field;
};

// Asks and, when confirmed while `context` stands, reports; the notice goes to `snack`.
QCoro::Task<> showReportDialog(QWidget *context, ApiClient &api, QString target, QString label,
                               std::function<void(const QString &)> snack, std::optional<qint64> chatId = std::nullopt,
                               std::optional<qint64> seq = std::nullopt, std::optional<qint64> userId = std::nullopt);

} // namespace quillmar::chat
