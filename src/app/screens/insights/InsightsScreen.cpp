/*
 * Paints a title and a plain list of text lines, filled by one request that the constructor
 * starts. The request runs as a detached coroutine, turns the answer or an ApiException into lines
 * and hands them to setLines, which stores them, repaints and signals. The activity page reuses
 * this state and painting, and passes its base a null chat so that the figures are not requested
 * as well. A page made without a chat keeps an empty list and stays unloaded.
 */
#include "screens/insights/InsightsScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/ChatActivity.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QJsonObject>
#include <QPainter>
#include <QPointer>

namespace quillmar {

namespace {

// One figure of the answer: numbers and texts as they are, anything else left out.
std::optional<QString> figure(const QJsonValue &value)
{
    // Up to 12 significant digits: 1234567 stays whole instead of becoming 1.23457e+06.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 12);
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    return std::nullopt;
}

QString activityLine(const ChatActivity &entry)
{
    // Gives, for example, "3 May, 14:05  Ann removed Bob: spam"; a missing actor, target or detail
    // drops out together with its separator.
    QString line = entry.at.toString(QStringLiteral("d MMM, HH:mm")) + QStringLiteral("  ");
    if (entry.actor)
        line += entry.actor->name + QLatin1Char(' ');
    line += entry.action;
    if (entry.target)
        line += QLatin1Char(' ') + entry.target->name;
    if (!entry.detail.isEmpty())
        line += QStringLiteral(": ") + entry.detail;
    return line;
}

} // namespace

QString loadFailureText(int status, const QString &code, const std::optional<QString> &detail)
{
    // Status 0 is tested first, so it wins over a detail. An empty detail counts as none and falls
    // through to the code.
    if (status == 0)
        return QStringLiteral("Can't reach the server. Check your internet.");
    if (detail && !detail->isEmpty())
        return *detail;
    return QStringLiteral("Something went wrong (") + code + QLatin1Char(')');
}

InsightsScreen::InsightsScreen(ApiClient &api, ChatPtr chat, QWidget *parent)
    : QWidget(parent), m_title(QStringLiteral("Insights"))
{
    setObjectName(QStringLiteral("insights"));
    if (!chat)
        return;
    // The lambda captures nothing because the coroutine outlives it; what it needs is passed as
    // parameters, which live in the coroutine's own frame.
    auto load = [](QPointer<InsightsScreen> self, ApiClient *api, qint64 chatId) -> QCoro::Task<> {
        QStringList lines;
        try {
            const QJsonObject answer = co_await api->chatInsights(chatId);
            // QJsonObject iterates sorted by key, so the lines come in key order.
            for (auto it = answer.begin(); it != answer.end(); ++it)
                if (const std::optional<QString> value = figure(it.value()))
                    lines.append(it.key() + QStringLiteral(": ") + *value);
            if (lines.isEmpty())
                lines.append(QStringLiteral("No figures for the last 30 days yet"));
        } catch (const ApiException &error) {
            lines = {loadFailureText(error.status, error.code, error.detail)};
        }
        // The page may have been closed during the request; the guarded pointer is null then and
        // the lines are dropped.
        if (self)
            self->setLines(lines);
    };
    startDetached(load(QPointer<InsightsScreen>(this), &api, chat->id), QStringLiteral("InsightsScreen"));
}

ActivityScreen::ActivityScreen(ApiClient &api, ChatPtr chat, QWidget *parent) : InsightsScreen(api, nullptr, parent)
{
    setObjectName(QStringLiteral("activity"));
    m_title = QStringLiteral("Activity");
    if (!chat)
        return;
    auto load = [](QPointer<InsightsScreen> self, ApiClient *api, qint64 chatId) -> QCoro::Task<> {
        QStringList lines;
        try {
            const QList<ChatActivity> entries = co_await api->chatActivity(chatId);
            for (const ChatActivity &entry : entries)
                lines.append(activityLine(entry));
            if (lines.isEmpty())
                lines.append(QStringLiteral("Nothing has happened here yet"));
        } catch (const ApiException &error) {
            lines = {loadFailureText(error.status, error.code, error.detail)};
        }
        if (self)
            self->setLines(lines);
    };
    startDetached(load(QPointer<InsightsScreen>(this), &api, chat->id), QStringLiteral("ActivityScreen"));
}

void InsightsScreen::setLines(QStringList lines)
{
    m_lines = std::move(lines);
    m_loaded = true;
    update();
    emit loadedChanged();
}

void InsightsScreen::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::themeOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    ui::drawText(painter, QRectF(24, 20, width() - 48, 32),
                 theme::TextRoles::sheetTitle(theme::themeOf(this).textTheme).withWeight(600).withColor(theme.scheme.onSurface), m_title);
    double y = 64;
    const theme::TextStyle line = theme::TextRoles::smallLine(theme::themeOf(this).textTheme).withColor(theme.scheme.onSurface);
    for (const QString &text : m_lines) {
        // Rows start at 64 and step by 26: at a height of 300 the tenth starts at 298 and is
        // drawn, and the next, at 324, ends the loop.
        if (y > height())
            break;
        ui::drawText(painter, QRectF(24, y, width() - 48, 22), line, text);
        y += 26;
    }
}

} // namespace quillmar
