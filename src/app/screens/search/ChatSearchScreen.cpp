#include "screens/search/ChatSearchScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/TextField.h"
#include "util/Detached.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

ChatSearchScreen::ChatSearchScreen(ApiClient &api, qint64 chatId, QWidget *parent)
    : QWidget(parent), m_api(api), m_chatId(chatId)
{
    setObjectName(QStringLiteral("chat-search"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    m_field = new ui::TextField(this);
    m_field->setLabel(QStringLiteral("Search"));
    column->addWidget(m_field);
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(m_rows);
    column->addStretch(1);
    connect(m_field, &ui::TextField::submitted, this,
            [this] { startDetached(search(), QStringLiteral("ChatSearchScreen.search")); });
}

QCoro::Task<std::optional<qint64>> ChatSearchScreen::open(QWidget *context, ApiClient &api, qint64 chatId)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *page = new ChatSearchScreen(api, chatId);
    ui::PageOptions options;
    options.name = QStringLiteral("ChatSearchScreen");
    options.popOnEscape = true;
    ui::RouteResult pushed = navigator->push(page, options);
    const std::optional<QVariant> chosen = co_await pushed;
    if (!chosen || !chosen->isValid())
        co_return std::nullopt;
    co_return chosen->toLongLong();
}

QCoro::Task<> ChatSearchScreen::search()
{
    const QString query = m_field->text().trimmed();
    if (query.isEmpty())
        co_return;
    QPointer<ChatSearchScreen> self(this);
    QList<ChatMessage> found;
    QString status;
    try {
        found = co_await m_api.searchChat(m_chatId, query);
        if (found.isEmpty())
            status = QStringLiteral("No messages found");
    } catch (const ApiException &error) {
        status = error.status == 0 ? QStringLiteral("Can't reach the server. Check your internet.")
                                   : error.detail.value_or(QStringLiteral("Something went wrong (") + error.code
                                                           + QLatin1Char(')'));
    }
    if (!self)
        co_return;
    m_results.clear();
    for (const ChatMessage &message : found)
        if (message.seq && !message.deleted)
            m_results.append(message);
    m_status = status;
    showResults();
    emit resultsChanged();
}

void ChatSearchScreen::showResults()
{
    for (QWidget *old : m_rows->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    for (int i = 0; i < m_results.size(); ++i) {
        const ChatMessage &message = m_results[i];
        auto *row = new ui::ListRow({.title = message.text.simplified()}, m_rows);
        row->setObjectName(QStringLiteral("chat-search-") + QString::number(*message.seq));
        connect(row, &ui::Control::clicked, this, [this, i] { choose(i); });
        m_rows->layout()->addWidget(row);
    }
    update();
}

void ChatSearchScreen::choose(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    if (auto *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop(QVariant(*m_results[index].seq));
}

void ChatSearchScreen::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::themeOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    if (!m_status.isEmpty())
        ui::drawText(painter, QRectF(16, 96, width() - 32, 24),
                     theme::TextRoles::smallLine(theme::themeOf(this).textTheme).withColor(theme.scheme.onSurfaceVariant), m_status,
                     Qt::AlignHCenter | Qt::AlignVCenter);
}

} // namespace quillmar
