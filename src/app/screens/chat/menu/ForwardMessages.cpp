/*
 * Lets the user pick chats and forwards messages to them. forwardMessages is the entry: it drops
 * messages that can't be sent, opens a ForwardScreen and waits for it to close. The screen hands
 * back the ticked chat ids as a list in a QVariant, or nothing when the user goes back. The store
 * then does the sending, and its outcome is worded and shown as a notice. The screen itself sends
 * nothing.
 */
#include "screens/chat/menu/ForwardMessages.h"

#include "state/ChatStore.h"
#include "state/OutboxRecords.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/ScrollPage.h"
#include "ui/SearchLine.h"
#include "ui/Tooltip.h"
#include "widgets/ChatPickList.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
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
    // Pops without a value, which forwardMessages reads as backing out.
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    bar->setLeading(back);
    m_send = new ui::IconButton(QStringLiteral("send"), QStringLiteral("Forward"), bar);
    m_send->setObjectName(QStringLiteral("forward-send"));
    ui::Tooltip::attach(m_send, QStringLiteral("Forward"));
    // Nothing is ticked at first; tickChanged enables the button once something is.
    m_send->setEnabled(false);
    connect(m_send, &ui::Control::clicked, this, [this] {
        const QList<qint64> picked = ticked();
        ui::Navigator *navigator = ui::Navigator::of(this);
        if (picked.isEmpty() || !navigator)
            return;
        // The ids travel as a QVariantList, because the navigator's result is a QVariant;
        // forwardMessages turns them back into qint64.
        QVariantList ids;
        for (qint64 id : picked)
            ids.append(id);
        navigator->pop(QVariant(ids));
    });
    bar->addAction(m_send);
    column->addWidget(bar);

    m_search = new ui::SearchLine(ui::SearchLineOptions{}, this);
    m_search->setObjectName(QStringLiteral("forward-search"));
    auto *searchRow = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 8, 16, 8);
    searchLayout->addWidget(m_search);
    column->addWidget(searchRow);

    QList<widgets::PickChat> chats;
    for (const ChatPtr &chat : store.chats()) {
        // Chats the user can't write to, and previews, are never offered, so they can't be ticked
        // either.
        if (!chat->canSend() || chat->preview)
            continue;
        chats.append({chat->id, chat->displayName(), chat->username, chat->notes});
    }
    m_list = new widgets::ChatPickList(chats);
    auto *page = new ui::ScrollPage(this);
    page->setPageMargins(QMarginsF());
    page->addSection(m_list);
    column->addWidget(page, 1);
    connect(m_list, &widgets::ChatPickList::tickedChanged, this, [this] { tickChanged(); });
    connect(m_search, &QLineEdit::textChanged, m_list, &widgets::ChatPickList::setQuery);
    // Down from the field goes into the list.
    m_search->installEventFilter(this);
    // Giving the screen focus puts the cursor in the search field, ready for typing.
    setFocusProxy(m_search);
}

QList<qint64> ForwardScreen::ticked() const
{
    return m_list->ticked();
}

QList<qint64> ForwardScreen::listed() const
{
    return m_list->all();
}

bool ForwardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, which is valid only for key events. Returning true keeps
    // the field from handling the key as well.
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        m_list->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
    // Full success is settled first, so an error text is not shown with it. One target with a
    // known name gives "Forwarded to Ann"; three give "Forwarded to 3 chats".
    if (outcome.done == outcome.total)
        return outcome.total == 1 && !onlyTargetName.isEmpty() ? QStringLiteral("Forwarded to ") + onlyTargetName
                                                               : QStringLiteral("Forwarded to ") + chats(outcome.total);
    // Two of three done gives "Forwarded to 2 of 3 chats", followed by the reason if there is one.
    // An aborted run names the connection and leaves out the error's own text.
    QString text = outcome.done == 0 ? QStringLiteral("Couldn't forward")
                                     : QStringLiteral("Forwarded to ") + QString::number(outcome.done) + QStringLiteral(" of ")
            + chats(outcome.total);
    if (outcome.aborted)
        text += QStringLiteral(". Check your connection.");
    else if (outcome.error && !outcome.error->isEmpty())
        text += QStringLiteral(": ") + *outcome.error;
    return text;
}

// A coroutine that goes on after the caller has returned: the messages are held by value, but the
// store is a reference and must outlive the whole run.
QCoro::Task<> forwardMessages(QWidget *context, ChatStore &store, QList<MessagePtr> messages, std::function<void()> onPicked)
{
    QList<MessagePtr> sendable;
    // Null messages and those without a seq are left out, and the screen's title counts only the
    // rest.
    for (const MessagePtr &message : messages)
        if (message && message->seq)
            sendable.append(message);
    if (sendable.isEmpty() || !context)
        co_return;
    // The widget may be destroyed during either wait or by onPicked, so from here on it is reached
    // through this pointer and checked before use.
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
    // Runs only after a real pick, so backing out leaves the caller's state as it was.
    if (onPicked)
        onPicked();
    // Four or more targets get this notice; for fewer, only the outcome is shown.
    if (targets.size() > 3 && place)
        widgets::say(place, QStringLiteral("Forwarding to ") + chats(int(targets.size())) + QStringLiteral("…"), kProgressTime);
    std::function<void(int)> progress; // the notice above stays until the outcome
    const ForwardOutcome outcome = co_await store.forwardMany(sendable, targets, false, progress);
    // The forwarding is already finished here; without the widget only its notice is dropped.
    if (!place)
        co_return;
    // If the single target is no longer found, the name stays empty and the notice falls back to
    // "1 chat".
    const ChatPtr only = targets.size() == 1 ? store.chat(targets.first()) : nullptr;
    widgets::say(place, forwardOutcomeText(outcome, only ? only->displayName() : QString()), kNoticeTime);
}

} // namespace quillmar
