#include "screens/chat/menu/ForwardMessages.h"

#include "state/ChatStore.h"
#include "state/OutboxRecords.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/ScrollArea.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

constexpr std::chrono::milliseconds kNoticeTime{4000};
// The progress notice stays until the outcome replaces it.
constexpr std::chrono::milliseconds kProgressTime{120000};

QString chats(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" chat") : QStringLiteral(" chats"));
}

} // namespace

ForwardScreen::ForwardScreen(ChatStore &store, int messageCount, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("forward-screen"));
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(messageCount == 1 ? QStringLiteral("Forward to")
                                                 : QStringLiteral("Forward ") + QString::number(messageCount)
                                                       + QStringLiteral(" messages to"),
                               this);
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    bar->setLeading(back);
    m_send = new ui::IconButton(QStringLiteral("send"), QStringLiteral("Forward"), bar);
    m_send->setObjectName(QStringLiteral("forward-send"));
    ui::Tooltip::attach(m_send, QStringLiteral("Forward"));
    m_send->setEnabled(false);
    connect(m_send, &ui::Control::clicked, this, [this] {
        const QList<qint64> picked = ticked();
        ui::Navigator *navigator = ui::Navigator::of(this);
        if (picked.isEmpty() || !navigator)
            return;
        QVariantList ids;
        for (qint64 id : picked)
            ids.append(id);
        navigator->pop(QVariant(ids));
    });
    bar->addAction(m_send);
    column->addWidget(bar);

    auto *scroll = new ui::ScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    for (const ChatPtr &chat : store.chats()) {
        if (!chat->canSend() || chat->preview)
            continue;
        auto *row = new ui::ListRow({.icon = chat->notes ? QStringLiteral("bookmark_border") : QString(),
                                     .title = chat->displayName()},
                                    list);
        row->setObjectName(QStringLiteral("forward-") + QString::number(chat->id));
        auto *box = new ui::Checkbox(row);
        box->setAccessibleName(chat->displayName());
        row->setTrailingWidget(box);
        connect(row, &ui::Control::clicked, box, [box] { box->setChecked(!box->isChecked()); });
        connect(box, &ui::Checkable::toggled, this, [this] { tickChanged(); });
        m_boxes.emplace_back(chat->id, box);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turned it on; the page paints the surface
    column->addWidget(scroll, 1);
}

QList<qint64> ForwardScreen::ticked() const
{
    QList<qint64> out;
    for (const auto &[id, box] : m_boxes)
        if (box->isChecked())
            out.append(id);
    return out;
}

QList<qint64> ForwardScreen::listed() const
{
    QList<qint64> out;
    for (const auto &entry : m_boxes)
        out.append(entry.first);
    return out;
}

void ForwardScreen::tickChanged()
{
    m_send->setEnabled(!ticked().isEmpty());
}

void ForwardScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

QString forwardOutcomeText(const ForwardOutcome &outcome, const QString &onlyTargetName)
{
    if (outcome.done == outcome.total)
        return outcome.total == 1 && !onlyTargetName.isEmpty() ? QStringLiteral("Forwarded to ") + onlyTargetName
                                                               : QStringLiteral("Forwarded to ") + chats(outcome.total);
    QString text = outcome.done == 0 ? QStringLiteral("Couldn't forward")
                                     : QStringLiteral("Forwarded to ") + QString::number(outcome.done) + QStringLiteral(" of ")
            + chats(outcome.total);
    if (outcome.aborted)
        text += QStringLiteral(". Check your connection.");
    else if (outcome.error && !outcome.error->isEmpty())
        text += QStringLiteral(": ") + *outcome.error;
    return text;
}

QCoro::Task<> forwardMessages(QWidget *context, ChatStore &store, QList<MessagePtr> messages, std::function<void()> onPicked)
{
    QList<MessagePtr> sendable;
    for (const MessagePtr &message : messages)
        if (message && message->seq)
            sendable.append(message);
    if (sendable.isEmpty() || !context)
        co_return;
    QPointer<QWidget> place(context);
    auto *screen = new ForwardScreen(store, int(sendable.size()));
    ui::RouteResult closed = openCompact(context, screen);
    const std::optional<QVariant> answer = co_await closed;
    if (!answer)
        co_return; // backed out
    QList<qint64> targets;
    for (const QVariant &id : answer->toList())
        targets.append(id.toLongLong());
    if (targets.isEmpty())
        co_return;
    if (onPicked)
        onPicked();
    if (targets.size() > 3 && place)
        widgets::say(place, QStringLiteral("Forwarding to ") + chats(int(targets.size())) + QStringLiteral("…"), kProgressTime);
    std::function<void(int)> progress; // the notice above stays until the outcome
    const ForwardOutcome outcome = co_await store.forwardMany(sendable, targets, false, progress);
    if (!place)
        co_return;
    const ChatPtr only = targets.size() == 1 ? store.chat(targets.first()) : nullptr;
    widgets::say(place, forwardOutcomeText(outcome, only ? only->displayName() : QString()), kNoticeTime);
}

} // namespace quillmar
