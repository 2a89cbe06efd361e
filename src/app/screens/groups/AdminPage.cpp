/*
 * Builds the frame of an administration page: a title bar, an optional strip under it and a
 * stacked body that shows one of a loading ring, a failure box or the page's content.
 * showLoading(), showFailed() and showContent() set m_state and the body's current widget
 * together, so the two stay in step. Leaving, by the bar's back button or by close(), pops the
 * route that holds the widget.
 */
#include "screens/groups/AdminPage.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/SectionCard.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillmar::groups {

PageBar::PageBar(QString title, bool back, QWidget *parent) : QWidget(parent), m_title(std::move(title))
{
    setAccessibleName(m_title);
    setFixedHeight(kHeight);
    ui::followTheme(this);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 0, 8, 0);
    m_row->setSpacing(0);
    if (back) {
        m_back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
        connect(m_back, &ui::Control::clicked, this, [this] {
            // Looked up at the click, not when the bar is built, since the bar may not be inside a
            // navigator yet. Without a navigator or route the click does nothing.
            if (ui::Navigator *navigator = ui::Navigator::of(this))
                if (ui::Route *route = navigator->routeOf(this))
                    route->pop();
        });
        m_row->addWidget(m_back);
    }
    // Keeps the back button at the left; actions are added after the stretch and so gather at the
    // right.
    m_row->addStretch(1);
}

void PageBar::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    update();
}

void PageBar::addAction(QWidget *action)
{
    m_row->addWidget(action);
}

void PageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), widgets::settingsBackground(this));
    const double left = m_back ? 56 : 16;
    int right = 8;
    // Finds how much room the visible actions take from the right edge. In a 400 px bar with
    // actions at x 304 and 352, `right` is 96, and the title after a back button gets 400 - 56 -
    // 96 - 8 = 240 px. The stretch has no widget and is passed over.
    for (int i = 0; i < m_row->count(); ++i)
        if (QWidget *action = m_row->itemAt(i)->widget(); action && action != m_back && action->isVisible())
            right = std::max(right, width() - action->x());
    ui::drawText(painter, QRectF(left, 0, width() - left - right - 8, height()), ui::lookOf(this).appBar.title, m_title,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, ui::schemeOf(this).onSurface);
}

AdminPage::AdminPage(QString title, QWidget *parent) : QWidget(parent)
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(std::move(title), true, this);
    column->addWidget(m_bar);
    m_under = new QWidget(this);
    auto *underColumn = new QVBoxLayout(m_under);
    underColumn->setContentsMargins(0, 0, 0, 0);
    underColumn->setSpacing(0);
    // Hidden until addUnderBar() fills it, so an unused strip takes no height.
    m_under->hide();
    column->addWidget(m_under);
    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    m_ringBox = new QWidget(body);
    auto *ringColumn = new QVBoxLayout(m_ringBox);
    auto *ring = new ui::Progress(ui::Progress::Shape::Circular, m_ringBox);
    ring->setObjectName(QStringLiteral("admin-loading"));
    ring->setFixedSize(36, 36);
    ringColumn->addWidget(ring, 0, Qt::AlignCenter);
    // The first widget in a stacked layout becomes the current one, so a new page shows the ring
    // before any show method is called.
    m_body->addWidget(m_ringBox);
    column->addWidget(body, 1);
}

void AdminPage::addUnderBar(QWidget *widget)
{
    m_under->layout()->addWidget(widget);
    m_under->show();
}

void AdminPage::showLoading()
{
    m_state = State::loading;
    m_body->setCurrentWidget(m_ringBox);
}

void AdminPage::showFailed(const QString &message, std::function<void()> retry)
{
    m_state = State::failed;
    m_failure = message;
    // Message and retry are given to the box when it is made, so each failure gets a new one. The
    // old box is deleted later because this call may come from its own retry.
    if (m_failedBox) {
        m_body->removeWidget(m_failedBox);
        m_failedBox->deleteLater();
    }
    m_failedBox = new LoadFailed(message, std::move(retry));
    m_failedBox->setObjectName(QStringLiteral("admin-failed"));
    m_body->addWidget(m_failedBox);
    m_body->setCurrentWidget(m_failedBox);
}

void AdminPage::showContent(QWidget *content)
{
    m_state = State::content;
    // The page takes over the content: a replaced widget is deleted, so callers must not use it
    // afterwards. Passing the same widget again keeps it, for instance to return from the ring
    // after a reload.
    if (m_content && m_content != content) {
        m_body->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    // Content already in the stack must not be added a second time.
    if (m_body->indexOf(content) < 0)
        m_body->addWidget(content);
    m_body->setCurrentWidget(content);
}

void AdminPage::say(const QString &text)
{
    // The qualifier matters: a bare say() would find this method instead.
    widgets::say(this, text);
}

void AdminPage::close(std::optional<QVariant> result)
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop(std::move(result));
}

QString AdminPage::loadFailure(const ApiException &error)
{
    // Status 0 is read as no answer from the server; other statuses get their wording from
    // failureText().
    if (error.status == 0)
        return QStringLiteral("Can't reach the server. Check your internet.");
    return quillmar::failureText(error, QStringLiteral("load this"));
}

void AdminPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), widgets::settingsBackground(this));
}

} // namespace quillmar::groups
