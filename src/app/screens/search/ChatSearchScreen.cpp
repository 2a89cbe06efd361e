/*
 * Searches the messages of one chat and draws the hits. Typing restarts a delay timer and Enter
 * skips it; both lead to search(), which empties the list, fills it from the loaded messages and
 * then awaits a service page in fetchPage(). Scrolling near the end leads to loadMore(), which
 * asks for the messages before the last one listed. The model, the row delegate and choose() all
 * read m_results, so showResults() must follow a change to it, to rebuild the names and reset the
 * model. A new search raises m_generation, and an answer that belongs to an older number is
 * dropped.
 */
#include "screens/search/ChatSearchScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "state/MessageLabels.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/SearchLine.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "util/Json.h"
#include "util/ListTime.h"
#include "util/WordStarts.h"
#include "widgets/Opening.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quillmar {

// Holds no messages of its own: the rows are the screen's results, read through a reference, so
// the screen has to outlive the model. The names are kept beside them by row and must be rebuilt
// before reset().
class ChatSearchModel : public QAbstractListModel {
public:
    ChatSearchModel(const ChatSearchScreen &screen, QObject *parent) : QAbstractListModel(parent), m_screen(screen) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_screen.results().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_screen.results().size())
            return {};
        const ChatMessage &message = m_screen.results()[index.row()];
        // The list is told to take this role as the row's key, so the seq identifies a message
        // across resets.
        if (role == Qt::UserRole)
            return QString::number(message.seq.value_or(0));
        if (role == Qt::AccessibleTextRole)
            return names.value(index.row()) + QStringLiteral(", ") + listTime(message.createdAt.dateTime())
                   + QStringLiteral(", ") + message.text.simplified();
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    QStringList names; // the senders' names, by row

private:
    const ChatSearchScreen &m_screen;
};

namespace {

// The sender and the date on the first line, the text with its found words marked below. The
// text's layout is made once per message, width and look and kept.
class ChatSearchRows : public ui::ListRowDelegate {
public:
    ChatSearchRows(const ChatSearchScreen &screen, const ChatSearchModel &model) : m_screen(screen), m_model(model) {}
    // The height is fixed, so no text needs laying out to measure a row.
    int rowHeight(const QModelIndex &, int) const override { return ChatSearchScreen::kRowHeight; }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &state) const override
    {
        const theme::ColorScheme scheme = ui::schemeOf(&m_screen);
        const theme::TextTheme &type = ui::lookOf(&m_screen).textTheme;
        if (state.hovered || state.pressed || (state.current && state.focused))
            painter.fillRect(rect, ui::withOpacity(scheme.onSurface, state.pressed ? 0.1 : 0.06));
        const ChatMessage &message = m_screen.results()[index.row()];
        // With 72 pixels of row height and 10 taken off above and below, 52 remain: the first line
        // takes 22 and the message text starts 26 below the top of the box.
        const QRectF box = QRectF(rect).adjusted(16, 10, -16, -10);
        const QString when = listTime(message.createdAt.dateTime());
        // The date is measured first because the name gets what is left of the line, less a gap of
        // 8.
        const double whenWidth = ui::textSize(type.bodySmall, when).width();
        ui::drawText(painter, QRectF(box.right() - whenWidth, box.top(), whenWidth, 22), type.bodySmall, when,
                     Qt::AlignRight | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
        ui::drawText(painter, QRectF(box.left(), box.top(), box.width() - whenWidth - 8, 22), type.titleSmall,
                     m_model.names.value(index.row()), Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.primary);
        QTextLayout &layout = layoutOf(message, int(box.width()), scheme, type.bodyMedium);
        painter.setPen(scheme.onSurfaceVariant);
        layout.draw(&painter, QPointF(box.left(), box.top() + 26));
    }

private:
    // Returns a reference into the cache. It holds until a later call clears the map, so it is to
    // be drawn with at once and not kept.
    QTextLayout &layoutOf(const ChatMessage &message, int width, const theme::ColorScheme &scheme,
                          const theme::TextStyle &style) const
    {
        // The words and the colour belong to the key because the marks are built into the layout:
        // the same message under a new query needs another one.
        const QString key = QStringLiteral("%1/%2/%3/%4")
                                .arg(message.seq.value_or(0))
                                .arg(width)
                                .arg(scheme.primary.rgba())
                                .arg(m_screen.words().join(QLatin1Char(' ')));
        auto found = m_layouts.find(key);
        if (found != m_layouts.end())
            return *found->second;
        // Keeps the cache bounded, as queries and widths would add entries without end. The
        // clearing comes before the new layout is stored, so the reference returned below is not
        // hit by it.
        if (m_layouts.size() > 400)
            m_layouts.clear();
        // The marks are positions in this simplified text, so the same string has to go to both
        // the layout and begunWords(). Simplifying also turns line breaks into spaces, which suits
        // a row with one line of text.
        const QString text = message.text.simplified();
        auto layout = std::make_unique<QTextLayout>(text, style.font());
        QList<QTextLayout::FormatRange> marks;
        for (const auto &[start, length] : begunWords(text, m_screen.words())) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = length;
            range.format.setForeground(scheme.onSurface);
            range.format.setFontWeight(QFont::Bold);
            range.format.setBackground(ui::withOpacity(scheme.primary, 0.16));
            marks.append(range);
        }
        layout->setFormats(marks);
        QTextOption option;
        // Without wrapping, the single line created below takes the whole text.
        option.setWrapMode(QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid())
            line.setLineWidth(width);
        layout->endLayout();
        // The reference is taken before the pointer moves into the map; the layout itself stays
        // where it is in memory.
        QTextLayout &kept = *layout;
        m_layouts.emplace(key, std::move(layout));
        return kept;
    }

    const ChatSearchScreen &m_screen;
    const ChatSearchModel &m_model;
    mutable std::map<QString, std::unique_ptr<QTextLayout>> m_layouts;
};

} // namespace

ChatSearchScreen::ChatSearchScreen(Services &services, qint64 chatId, QWidget *parent)
    : QWidget(parent), m_services(services), m_chatId(chatId)
{
    setObjectName(QStringLiteral("chat-search"));
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 8, 12, 8);
    barRow->setSpacing(4);
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    // Popping without a value makes open() return no seq.
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
    });
    barRow->addWidget(back);
    m_line = new ui::SearchLine(ui::SearchLineOptions{.placeholder = QStringLiteral("Search messages")}, bar);
    m_line->setObjectName(QStringLiteral("chat-search-line"));
    // Lets eventFilter() see the Down key before the line handles it.
    m_line->installEventFilter(this);
    barRow->addWidget(m_line, 1);
    column->addWidget(bar);

    // The model gets a screen that is still being built. That works because it stores just the
    // reference and m_results already exists, empty. The delegate below needs the model, so the
    // model is made first.
    m_model = new ChatSearchModel(*this, this);
    m_list = new ui::ListView(this);
    m_list->setObjectName(QStringLiteral("chat-search-list"));
    m_list->setAccessibleName(QStringLiteral("Found messages"));
    m_list->setKeyRole(Qt::UserRole);
    m_list->setModel(m_model);
    m_list->setDelegate(std::make_unique<ChatSearchRows>(*this, *m_model));
    column->addWidget(m_list, 1);
    m_statusLine = new ui::Text(QString(), ui::Text::Role::bodyMedium, this);
    m_statusLine->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_statusLine->setAlignment(Qt::AlignCenter);
    m_statusLine->hide();
    column->addWidget(m_statusLine);
    column->addStretch(0);

    connect(m_list, &ui::ListView::rowClicked, this, &ChatSearchScreen::choose);
    connect(m_list, &ui::ListView::rowActivated, this, &ChatSearchScreen::choose);
    // Loads ahead when less than four rows, 4 * 72 = 288 pixels, remain below. The flags are
    // tested here too, so that scrolling does not start a task that loadMore() would end at once.
    connect(m_list, &ui::ListView::scrolled, this, [this] {
        if (m_more && !m_loading && m_list->distanceToEnd(kRowHeight * 4) < kRowHeight * 4)
            startDetached(loadMore(), QStringLiteral("ChatSearchScreen.loadMore"));
    });
    m_delay.setSingleShot(true);
    m_delay.setInterval(kDelay);
    connect(&m_delay, &QTimer::timeout, this, [this] { startDetached(search(), QStringLiteral("ChatSearchScreen.search")); });
    // Each change restarts the single-shot timer, so the search waits for a pause in the typing.
    connect(m_line, &QLineEdit::textChanged, this, [this] { m_delay.start(); });
    connect(m_line, &QLineEdit::returnPressed, this, [this] {
        m_delay.stop();
        startDetached(search(), QStringLiteral("ChatSearchScreen.search"));
    });
    setFocusProxy(m_line);
}

// Awaits the page's route. The page keeps a reference to `services`, which must therefore outlive
// it. A null context, a route closed without a value and an invalid value all give no seq.
QCoro::Task<std::optional<qint64>> ChatSearchScreen::open(QWidget *context, Services &services, qint64 chatId)
{
    if (!context)
        co_return std::nullopt;
    auto *page = new ChatSearchScreen(services, chatId);
    ui::RouteResult shown = openCompact(context, page);
    const std::optional<QVariant> chosen = co_await shown;
    if (!chosen || !chosen->isValid())
        co_return std::nullopt;
    co_return chosen->toLongLong();
}

// Appends what can be listed and is not listed yet. A message without a seq is left out, which is
// what lets choose() dereference the seq unchecked. With 9 and 8 listed, an answer of 9, 8, 7 adds
// just 7.
void ChatSearchScreen::add(const QList<ChatMessage> &messages)
{
    for (const ChatMessage &message : messages) {
        if (!message.seq || message.deleted || message.kind == QLatin1String("service"))
            continue;
        const bool listed = std::any_of(m_results.cbegin(), m_results.cend(),
                                        [&](const ChatMessage &known) { return known.seq == message.seq; });
        if (!listed)
            m_results.append(message);
    }
}

QCoro::Task<> ChatSearchScreen::search()
{
    // A search started directly would otherwise be repeated by a timer still running.
    m_delay.stop();
    const QString query = m_line->text().trimmed();
    // From here on, a fetchPage() still waiting for its answer finds another number and leaves the
    // new results alone.
    ++m_generation;
    m_query = query;
    m_words = messageQueryWords(query);
    m_results.clear();
    m_more = false;
    m_status.clear();
    if (m_words.isEmpty()) {
        // An outdated fetch returns without clearing this flag, so it has to be cleared here,
        // where no new fetch will do it.
        m_loading = false;
        showResults();
        co_return;
    }
    // What the store holds comes first, newest first.
    QList<ChatMessage> local;
    ChatStore &store = m_services.store();
    const QList<MessagePtr> loaded = store.room(m_chatId)->messages();
    for (auto it = loaded.crbegin(); it != loaded.crend(); ++it)
        if (*it && !(*it)->deleted && wordsBegin((*it)->text, m_words))
            local.append(**it);
    add(local);
    // Shows the local hits before the await, so they can be read while the service is still
    // answering.
    showResults();
    co_await fetchPage(std::nullopt);
}

QCoro::Task<> ChatSearchScreen::loadMore()
{
    // Without a last row there is no seq to page from, and a second request during a running one
    // would ask for the same page.
    if (!m_more || m_loading || m_results.isEmpty())
        co_return;
    co_await fetchPage(m_results.last().seq);
}

QCoro::Task<> ChatSearchScreen::fetchPage(std::optional<qint64> beforeSeq)
{
    // Both are held in the coroutine, since the screen may be destroyed or search again during the
    // await.
    const int generation = m_generation;
    m_loading = true;
    QPointer<ChatSearchScreen> self(this);
    QList<ChatMessage> found;
    QString status;
    try {
        found = co_await m_services.api().searchChat(m_chatId, m_query, beforeSeq);
    } catch (const ApiException &error) {
        status = failureText(error, QStringLiteral("search"), QStringLiteral("."));
    } catch (const json::TypeError &) {
        status = codedFailureText(QStringLiteral("search"), QStringLiteral("bad_answer"), QStringLiteral("."));
    }
    // The pointer is tested first because m_generation is a member. An outdated answer leaves
    // m_loading as it is, for it now belongs to the newer search.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    const qsizetype listed = m_results.size();
    // After a failure `found` is empty, so the rows already listed stay and the error text appears
    // below them.
    add(found);
    m_more = status.isEmpty() && m_results.size() > listed;
    m_status = !status.isEmpty() ? status : m_results.isEmpty() ? QStringLiteral("No messages found") : QString();
    showResults();
}

void ChatSearchScreen::showResults()
{
    // The names are made in the order of the results, since the model and the delegate look them
    // up by row number.
    const LabelReads reads = m_services.store().labelReads();
    m_model->names.clear();
    for (const ChatMessage &message : std::as_const(m_results))
        m_model->names.append(labels::senderName(reads, message));
    m_model->reset();
    m_statusLine->setText(m_status);
    m_statusLine->setVisible(!m_status.isEmpty());
    emit resultsChanged();
}

// Closes the route with the seq, which open() hands to its caller. An index outside the results is
// ignored.
void ChatSearchScreen::choose(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    if (auto *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop(QVariant(*m_results[index].seq));
}

bool ChatSearchScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Down moves from the search line to the first hit, and the key is consumed. With no hits it
    // goes on to the line as usual.
    if (watched == m_line && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && !m_results.isEmpty()) {
        m_list->setFocus(Qt::TabFocusReason);
        m_list->setCurrentRow(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChatSearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keys go to the search line as the page opens.
    m_line->setFocus(Qt::OtherFocusReason);
}

void ChatSearchScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
