/*
 * Asks for a reason and optional details, then sends a report. showReportDialog shows a
 * ReportContent and waits for its route, which the content closes itself: with a two-item list for
 * Report, with no value for Cancel. The table in reportReasons ties the parts together, as its
 * order places the rows, its labels are painted and its keys are sent. The title and reasons are
 * painted and hit-tested by hand, while the field and the buttons are child widgets placed below
 * them.
 */
#include "screens/chat/menu/ReportDialog.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/TextField.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quillmar::chat {

namespace {

// kTitle is the space above the first reason. The constructor and reasonRect both build on kTitle
// and kRow, which keeps the field below the last row.
constexpr int kTitle = 56, kRow = 44, kWidth = 320;

} // namespace

const QList<QPair<QString, QString>> &reportReasons()
{
    // Built on the first call and shared from then on, so the returned reference stays valid. The
    // initial m_reason must be one of these keys, or the dialog would open with no row marked.
    static const QList<QPair<QString, QString>> reasons = {
        {QStringLiteral("spam"), QStringLiteral("Spam or scam")},
        {QStringLiteral("abuse"), QStringLiteral("Harassment or hate")},
        {QStringLiteral("violence"), QStringLiteral("Violence or threats")},
        {QStringLiteral("child_safety"), QStringLiteral("Child abuse")},
        {QStringLiteral("illegal"), QStringLiteral("Illegal goods or activity")},
        {QStringLiteral("fake"), QStringLiteral("Fake account or impersonation")},
        {QStringLiteral("other"), QStringLiteral("Something else")},
    };
    return reasons;
}

ReportContent::ReportContent(QString label, QWidget *parent)
    : QWidget(parent), m_title(QStringLiteral("Report ") + label)
{
    setObjectName(QStringLiteral("report-dialog"));
    const int rows = int(reportReasons().size());
    m_field = new ui::TextField(this);
    m_field->setLabel(QStringLiteral("Details (optional)"));
    m_field->lineEdit()->setMaxLength(500);
    // With seven reasons this is 56 + 7 * 44 + 8 = 372; a reason added to the table moves the
    // field and buttons down and makes the dialog taller.
    const int fieldTop = kTitle + rows * kRow + 8;
    m_field->setGeometry(24, fieldTop, kWidth - 48, m_field->sizeHint().height());
    const int buttonsTop = fieldTop + m_field->sizeHint().height() + 16;
    auto *cancel = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Cancel"), this);
    auto *report = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Report"), this);
    const QSize cancelSize = cancel->sizeHint(), reportSize = report->sizeHint();
    // Placed from the right edge inwards: Cancel takes its position from report->x(), so Report
    // has to be placed first.
    report->setGeometry(kWidth - 24 - reportSize.width(), buttonsTop, reportSize.width(), reportSize.height());
    cancel->setGeometry(report->x() - 8 - cancelSize.width(), buttonsTop, cancelSize.width(), cancelSize.height());
    // Finds the route at click time, when the content is inside the dialog. Without a navigator or
    // a route the click does nothing.
    const auto close = [this](std::optional<QVariant> value) {
        if (auto *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop(std::move(value));
    };
    connect(cancel, &ui::Control::clicked, this, [close] { close(std::nullopt); });
    // The answer carries the choice and the trimmed details, read before the content goes.
    connect(report, &ui::Control::clicked, this, [this, close] {
        close(QVariant(QStringList{m_reason, details()}));
    });
    // The fixed width also settles the rows, which derive theirs from width(): 320 - 16 = 304 px.
    setFixedSize(kWidth, buttonsTop + reportSize.height() + 16);
}

void ReportContent::setReason(const QString &key)
{
    // The key is stored without a lookup; one that isn't in the table would leave all rows
    // unmarked.
    m_reason = key;
    update();
}

QString ReportContent::details() const
{
    return m_field->text().trimmed();
}

QRect ReportContent::reasonRect(int index) const
{
    // Index 2 starts at y = 56 + 88 = 144. Painting and clicking share this rectangle, so the
    // whole row is the target, not just its icon.
    return {8, kTitle + index * kRow, width() - 16, kRow};
}

void ReportContent::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::drawText(painter, QRectF(24, 16, width() - 48, 32),
                 theme::TextRoles::sheetTitle(theme.textTheme).withColor(theme.scheme.onSurface), m_title);
    const QList<QPair<QString, QString>> &reasons = reportReasons();
    for (int i = 0; i < reasons.size(); ++i) {
        const QRect row = reasonRect(i);
        const bool chosen = reasons[i].first == m_reason;
        // An offset of 10 centres the 24 px icon in the 44 px row.
        ui::drawIcon(painter, QRectF(row.left() + 8, row.top() + 10, 24, 24),
                     chosen ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                     chosen ? theme.scheme.primary : theme.scheme.onSurfaceVariant, 24);
        ui::drawText(painter, QRectF(row.left() + 48, row.top(), row.width() - 56, row.height()),
                     theme::TextRoles::entry(theme.textTheme).withColor(theme.scheme.onSurface), reasons[i].second);
    }
}

void ReportContent::mouseReleaseEvent(QMouseEvent *event)
{
    const QList<QPair<QString, QString>> &reasons = reportReasons();
    // Rows don't overlap, so at most one matches; a release elsewhere keeps the current choice.
    for (int i = 0; i < reasons.size(); ++i)
        if (reasonRect(i).contains(event->position().toPoint()))
            setReason(reasons[i].first);
}

QCoro::Task<> showReportDialog(QWidget *context, ApiClient &api, QString target, QString label,
                               std::function<void(const QString &)> snack, std::optional<qint64> chatId,
                               std::optional<qint64> seq, std::optional<qint64> userId)
{
    // With no context or navigator there is nowhere to show the dialog, and the task ends without
    // a notice. The strings are held by value across the waits, but `api` is a reference and must
    // still exist when the dialog closes.
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    QPointer<QWidget> view(context);
    ui::RouteResult result = ui::showDialog(*navigator, new ReportContent(label));
    const std::optional<QVariant> answer = co_await result;
    // No answer becomes an empty list, so one size test covers every way out. Empty details still
    // count as an item: {"spam", ""} has size 2 and is sent.
    const QStringList chosen = answer ? answer->toStringList() : QStringList();
    if (chosen.size() != 2 || !view)
        co_return; // cancelled, dismissed, or the view went first
    const QString reason = chosen[0], details = chosen[1];
    try {
        co_await api.report(target, reason, chatId, details, seq, userId);
        // The view is checked again because it may go while the report is being sent; then only
        // the notice is dropped.
        if (view && snack)
            snack(QStringLiteral("Thanks. Our team will review it."));
    } catch (const ApiException &error) {
        if (view && snack)
            snack(failureText(error, QStringLiteral("send the report")));
    }
}

} // namespace quillmar::chat
