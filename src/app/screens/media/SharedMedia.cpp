/*
 * Shows one chat's shared messages as a card: a row of tabs over a hand-painted list, with a
 * spinner, a note and buttons for the other states. Pages are fetched per tab key and kept in the
 * section's maps, and rebuild() turns those maps into what is visible, handing the current list to
 * the body and making the tab row measure itself again. The row and the body keep a reference to
 * the section and pass taps back to it. Loading starts at the first show, and the counts are asked
 * once the first page has come or failed. The section can be destroyed during a wait, so its
 * coroutines test a QPointer before touching it again.
 */
#include "screens/media/SharedMedia.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "media/PlayQueue.h"
#include "platform/ReduceMotion.h"
#include "screens/chat/list/MessageRows.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "screens/chat/menu/SaveMedia.h"
#include "screens/chat/parts/LinkPreview.h"
#include "screens/chat/parts/AudioTile.h"
#include "screens/chat/parts/FileTile.h"
#include "screens/chat/parts/VoiceTile.h"
#include "screens/media/MediaGalleryScreen.h"
#include "screens/media/SharedPaint.h"
#include "screens/media/SharedRows.h"
#include "screens/media/ViewerTools.h"
#include "screens/text/OpenAnyLink.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmar {

namespace {

// A network failure is tried once more at once; the second outcome stands. `alive` is asked
// before the second try, so nothing is asked for a section that went meanwhile.
template<typename T>
QCoro::Task<T> twice(std::function<QCoro::Task<T>()> request, std::function<bool()> alive)
{
    try {
        co_return co_await request();
    } catch (const ApiException &e) {
        // Other codes go straight to the caller. A network failure is also rethrown when the asker
        // is gone, so the caller's own handler still ends the request.
        if (e.code != ApiException::kNetworkError || !alive())
            throw;
    }
    // The second try stands outside the handler because C++ allows no co_await inside a catch
    // block. What it throws reaches the caller.
    co_return co_await request();
}

} // namespace

// ---- the section

SharedMedia::SharedMedia(Deps deps, qint64 chatId, QWidget *parent)
    : QWidget(parent), m_deps(std::move(deps)), m_chatId(chatId)
{
    setObjectName(QStringLiteral("shared-") + QString::number(chatId));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 8);
    column->setSpacing(0);
    m_tabs = new SharedTabStrip(*this);
    column->addWidget(m_tabs);
    // A player given by the caller wins over the one in the services. With neither, the pointer is
    // null and the body is built without a player.
    VoicePlayer *player = m_deps.player ? m_deps.player : m_deps.services ? &m_deps.services->voice() : nullptr;
    m_body = new SharedBody(*this, m_deps.cache, m_deps.photos, m_deps.store, player);
    column->addWidget(m_body);
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
    m_spinner->setFixedSize(22, 22);
    column->addSpacing(8);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_note = new ui::Text(QString(), ui::Text::Role::bodyMedium, this);
    m_note->setObjectName(QStringLiteral("shared-note"));
    m_note->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_note->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_note, 0, Qt::AlignHCenter);
    m_retry = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Try again"), this);
    m_retry->setObjectName(QStringLiteral("shared-retry"));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_older = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Show older"), this);
    m_older->setObjectName(QStringLiteral("shared-older"));
    column->addWidget(m_older, 0, Qt::AlignHCenter);
    column->addStretch(1); // the card keeps to its content; the page around it scrolls
    connect(m_retry, &ui::Control::clicked, this,
            [this] { startDetached(load(m_tab), QStringLiteral("SharedMedia.retry")); });
    connect(m_older, &ui::Control::clicked, this,
            [this] { startDetached(load(m_tab, true), QStringLiteral("SharedMedia.older")); });
    // Nothing is loaded or failed yet, so this first pass leaves the spinner showing and hides the
    // list, the note and both buttons.
    rebuild();
}

SharedMedia::~SharedMedia() = default;

void SharedMedia::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event comes again each time the widget is hidden and shown, and the flag keeps the
    // first load to one.
    if (m_started)
        return;
    m_started = true;
    startDetached(start(), QStringLiteral("SharedMedia.start"));
}

QCoro::Task<> SharedMedia::start()
{
    QPointer<SharedMedia> self(this);
    // A failed load ends inside load() without throwing, so the counts are asked for either way.
    co_await load(QStringLiteral("media"));
    if (!self)
        co_return;
    co_await loadCounts();
}

QCoro::Task<> SharedMedia::loadCounts()
{
    QPointer<SharedMedia> self(this);
    ApiClient &api = m_deps.api;
    const qint64 chatId = m_chatId;
    // The request captures the client and the id instead of the section, so it can run on while
    // the section is destroyed. The client itself has to outlive the request.
    try {
        // Named first: g++ 12 destroys temporaries inside a co_await expression twice.
        std::function<QCoro::Task<QMap<QString, qint64>>()> ask = [&api, chatId] { return api.sharedCounts(chatId); };
        std::function<bool()> alive = [self] { return !self.isNull(); };
        const QMap<QString, qint64> counts = co_await twice<QMap<QString, qint64>>(std::move(ask), std::move(alive));
        if (!self)
            co_return;
        m_counts = counts;
        // The counts decide which tabs are shown and how wide they are, so the row has to be laid
        // out again.
        rebuild();
    } catch (const ApiException &) {
        // The tabs show no counts.
    }
}

// Fetches one page for the tab `key`, which need not be the tab on show. Without `older` the page
// replaces the tab's list; with it the page is appended to the items already there.
QCoro::Task<> SharedMedia::load(QString key, bool older)
{
    // One request per tab at a time: two running "older" loads would start from the same last item
    // and append the same page twice. The key is inserted before the first wait, so a second call
    // already finds it.
    if (m_loading.contains(key))
        co_return;
    QPointer<SharedMedia> self(this);
    m_loading.insert(key);
    // Forgetting the old failure lets the rebuild swap the note and "Try again" for the spinner
    // while the new attempt runs.
    m_failed.remove(key);
    rebuild();
    const QList<MessagePtr> old = m_items.value(key);
    std::optional<qint64> before;
    // The seq of the last item held is where the older page continues from.
    if (older && !old.isEmpty())
        before = old.last()->seq;
    const int limit = older ? kOlderPage : kFirstPage;
    ApiClient &api = m_deps.api;
    const qint64 chatId = m_chatId;
    try {
        std::function<QCoro::Task<QList<ChatMessage>>()> ask = [&api, chatId, key, before, limit] {
            return api.sharedMessages(chatId, key, before, limit);
        };
        std::function<bool()> alive = [self] { return !self.isNull(); };
        const QList<ChatMessage> page = co_await twice<QList<ChatMessage>>(std::move(ask), std::move(alive));
        if (!self)
            co_return;
        // `old` was read before the wait and is still current, because the guard on m_loading
        // keeps a second load of this key from changing the list meanwhile.
        QList<MessagePtr> list = older ? old : QList<MessagePtr>();
        for (const ChatMessage &m : page)
            list.append(std::make_shared<const ChatMessage>(m));
        m_items.insert(key, list);
        // A full page is taken to mean that more may follow. When the items end exactly at a
        // page's edge, "Show older" stays for one more request, which brings an empty page and
        // then hides the button.
        m_more.insert(key, page.size() == limit);
    } catch (const ApiException &) {
        if (!self)
            co_return;
        // The stored list is left alone. After a failed "older" load the items stay on show and
        // the button can be used again, while a failed first load leaves no entry and so brings up
        // the note and "Try again".
        m_failed.insert(key);
    }
    if (!self)
        co_return;
    // The key has to go before the rebuild, which reads it to label and enable "Show older".
    m_loading.remove(key);
    rebuild();
}

void SharedMedia::pick(const QString &key)
{
    // The tab changes at once, with the spinner if nothing is held for it. A loaded tab is not
    // asked for again, even if it came back empty, while one whose load failed has no entry and is
    // tried anew.
    m_tab = key;
    rebuild();
    if (!m_items.contains(key))
        startDetached(load(key), QStringLiteral("SharedMedia.pick"));
}

QString SharedMedia::note() const
{
    // Visibility is asked relative to the section, so the answer is right even while the section
    // itself is not on screen.
    return m_note->isVisibleTo(this) ? m_note->text() : QString();
}

void SharedMedia::rebuild()
{
    m_tabs->refresh();
    // Having an entry differs from having items. No entry means still loading (spinner) or failed
    // (note and "Try again"); an empty entry shows the tab's own empty text; an entry with items
    // shows the body, and "Show older" if more may follow.
    const bool have = m_items.contains(m_tab);
    const QList<MessagePtr> list = m_items.value(m_tab);
    QString empty;
    for (const SharedTab &t : sharedTabs())
        if (t.key == m_tab)
            empty = t.empty;
    m_body->setMessages(m_tab, list);
    m_body->setVisible(have && !list.isEmpty());
    m_spinner->setVisible(!have && !m_failed.contains(m_tab));
    m_retry->setVisible(!have && m_failed.contains(m_tab));
    m_note->setVisible(!have ? m_failed.contains(m_tab) : list.isEmpty());
    m_note->setText(!have ? QStringLiteral("Couldn't load this") : empty);
    m_older->setVisible(have && !list.isEmpty() && m_more.value(m_tab));
    const bool busy = m_loading.contains(m_tab);
    m_older->setLabel(busy ? QStringLiteral("Loading…") : QStringLiteral("Show older"));
    m_older->setEnabled(!busy);
    updateGeometry();
}

void SharedMedia::showInChat(const MessagePtr &message)
{
    // The seq is dereferenced below, so a message without one cannot be jumped to.
    if (!message || !message->seq || !m_deps.chats)
        return;
    m_deps.chats->openAtMessage(this, m_chatId, *message->seq);
}

void SharedMedia::openItem(const MessagePtr &message)
{
    if (!message)
        return;
    const QString link = chat::linkIn(*message).value_or(QString());
    // In the links tab, a message in which no link is found, or a section built without services,
    // falls back to showing the message in the chat.
    if (m_tab == QLatin1String("links")) {
        if (!link.isEmpty() && m_deps.services)
            startDetached(text::openAnyLink(text::linkPlacesOf(*m_deps.services), this, link),
                          QStringLiteral("SharedMedia.link"));
        else
            showInChat(message);
        return;
    }
    if ((m_tab == QLatin1String("media") || m_tab == QLatin1String("gifs")) && m_deps.services) {
        startDetached(openGallery(this, *m_deps.services, message), QStringLiteral("SharedMedia.gallery"));
        return;
    }
    showInChat(message);
}

// The message is held by value, so it stays alive while the menu is open even if a load replaces
// the list it came from.
QCoro::Task<> SharedMedia::menuFor(MessagePtr message, QPoint windowPos)
{
    QPointer<SharedMedia> self(this);
    const std::optional<QString> chosen =
        co_await ui::showContextMenu(this, sharedMenuEntries(*message), windowPos);
    // No choice means the menu was closed; the section may also have gone while it was open.
    if (!chosen || !self)
        co_return;
    const QString link = chat::linkIn(*message).value_or(QString());
    if (*chosen == QLatin1String("openlink")) {
        if (m_deps.services)
            co_await text::openAnyLink(text::linkPlacesOf(*m_deps.services), this, link);
    } else if (*chosen == QLatin1String("copylink")) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(link);
        viewerSay(viewerMessenger(this), QStringLiteral("Link copied"));
    } else if (*chosen == QLatin1String("show")) {
        showInChat(message);
    } else if (*chosen == QLatin1String("forward")) {
        QList<MessagePtr> one;
        one.append(message);
        co_await forwardMessages(this, m_deps.store, one);
    } else if (*chosen == QLatin1String("save")) {
        std::optional<QString> local;
        if (message->local)
            local = message->local->path;
        const std::optional<MediaInfo> media = message->media;
        co_await saveToPhone(this, &m_deps.cache, local, media);
    }
}

void SharedMedia::paintEvent(QPaintEvent *)
{
    const theme::Theme &look = theme::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on whole pixels: at a width of 300 the line is
    // centred on 0.5 and 299.5 and so stays inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    if (look.isDark()) {
        painter.fillPath(shape, look.scheme.surfaceContainer);
    } else {
        painter.fillPath(shape, look.scheme.surfaceContainerLowest);
        QColor edge = look.scheme.outlineVariant;
        edge.setAlphaF(0.35);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(shape);
    }
    // The thin divider under the tabs.
    painter.fillRect(QRectF(0, m_tabs->geometry().bottom() + 1, width(), 1), look.divider.color);
}

// ---- the tabs

SharedTabStrip::SharedTabStrip(SharedMedia &section) : QWidget(&section), m_section(section)
{
    setObjectName(QStringLiteral("shared-tabs"));
    setAccessibleName(QStringLiteral("Shared media"));
    setFocusPolicy(Qt::TabFocus);
    // Starting from the current tab lets the first refresh() see no change, so no bar animation
    // runs for it.
    m_barTo = section.tab();
    m_bar = new QVariantAnimation(this);
    m_bar->setStartValue(0.0);
    m_bar->setEndValue(1.0);
    m_bar->setDuration(kBarMs);
    m_bar->setEasingCurve(theme::motion::standard());
    connect(m_bar, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_barDone = value.toDouble();
        update();
    });
}

QStringList SharedTabStrip::shown() const
{
    QStringList out;
    for (const Placed &p : m_placed)
        out << p.key;
    return out;
}

// The placed rects are in row coordinates, before scrolling, and the offset is taken off for the
// screen: a tab at 200 with the row scrolled by 50 is at 150. An unknown key gives an empty rect.
QRect SharedTabStrip::tabRect(const QString &key) const
{
    for (const Placed &p : m_placed)
        if (p.key == key)
            return p.rect.translated(-m_offset, 0);
    return {};
}

// Both bars follow one progress value: at 0.25 the new tab's bar has a quarter of its full width
// and the old one's three quarters.
double SharedTabStrip::barWidth(const QString &key) const
{
    if (key == m_barTo)
        return kBar * m_barDone;
    if (key == m_barFrom)
        return kBar * (1 - m_barDone);
    return 0;
}

QSize SharedTabStrip::sizeHint() const
{
    return {m_placed.isEmpty() ? 300 : m_placed.last().rect.right() + 12, 48};
}

void SharedTabStrip::refresh()
{
    const theme::Theme &look = theme::themeOf(this);
    // Widths are measured with the selected label's font for each tab, so picking another tab does
    // not shift its neighbours.
    const QFontMetricsF label(look.tabBar.selectedLabel.font());
    const QFontMetricsF small(look.textTheme.labelSmall.font());
    m_placed.clear();
    int x = 8;
    for (const QString &key : sharedTabsShown(m_section.counts(), m_section.tab())) {
        Placed p;
        p.key = key;
        for (const SharedTab &t : sharedTabs())
            if (t.key == key)
                p.label = t.label;
        p.count = sharedCountText(m_section.counts().value(key));
        // The 24 is 12 px of padding on each side, the same inset paintEvent() uses. A label of
        // 40.3 with a count of 12.1 needs 40.3 + 4 + 12.1 = 56.4, rounded up to 57, so the tab is
        // 81 wide; placed first at 8, it puts the next one at 89.
        const int w = int(std::ceil(label.horizontalAdvance(p.label) +
                                    (p.count.isEmpty() ? 0 : 4 + small.horizontalAdvance(p.count)))) + 24;
        p.rect = QRect(x, 0, w, 48);
        x += w;
        m_placed.append(p);
    }
    const QString current = m_section.tab();
    if (current != m_barTo) {
        // The bar shrinks away under the tab it was under and grows under the new one.
        m_barFrom = m_barTo;
        m_barTo = current;
        m_bar->stop();
        // A hidden row, or one with reduced motion, gets the finished bar at once.
        if (isVisible() && !motionReduced()) {
            m_barDone = 0;
            m_bar->start();
        } else {
            m_barDone = 1;
        }
        keepCurrentInView();
    }
    scrollTo(m_offset); // the tabs may have become narrower
    updateGeometry();
    update();
}

void SharedTabStrip::scrollTo(int offset)
{
    // QRect::right() is one less than the true edge, hence the + 1; the 8 is the margin after the
    // last tab. With a right() of 399 the content is 408, so a row 300 wide scrolls by at most
    // 108.
    const int content = m_placed.isEmpty() ? 0 : m_placed.last().rect.right() + 1 + 8;
    // The inner max keeps the upper bound from going below 0 when all tabs fit, as std::clamp
    // needs ordered bounds.
    offset = std::clamp(offset, 0, std::max(0, content - width()));
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
}

void SharedTabStrip::keepCurrentInView()
{
    for (const Placed &p : m_placed) {
        if (p.key != m_section.tab())
            continue;
        // Scrolls only as far as needed, leaving 8 px beside the tab. A tab whose right edge is at
        // 281 in an unscrolled row 240 wide moves it to 281 + 8 - 240 = 49.
        if (p.rect.left() - m_offset < 0)
            scrollTo(p.rect.left() - 8);
        else if (p.rect.right() + 1 - m_offset > width())
            scrollTo(p.rect.right() + 1 + 8 - width());
    }
}

void SharedTabStrip::resizeEvent(QResizeEvent *)
{
    // The old offset is first brought within the new width's range, then the current tab is
    // brought back into view if the row became too narrow for it.
    scrollTo(m_offset);
    keepCurrentInView();
}

void SharedTabStrip::paintEvent(QPaintEvent *)
{
    const theme::Theme &look = theme::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Placed &p : m_placed) {
        const QRect placed = p.rect.translated(-m_offset, 0);
        const bool on = p.key == m_section.tab();
        const QColor colour = on ? look.scheme.primary : look.scheme.onSurfaceVariant;
        const theme::TextStyle style = (on ? look.tabBar.selectedLabel : look.tabBar.unselectedLabel).withColor(colour);
        const double labelWidth = QFontMetricsF(style.font()).horizontalAdvance(p.label);
        // The 3 px left free at the foot are for the bar.
        const QRectF r = QRectF(placed).adjusted(12, 0, -12, -3);
        ui::drawText(painter, r, style, p.label);
        if (!p.count.isEmpty()) {
            QColor faint = colour;
            faint.setAlphaF(0.75);
            ui::drawText(painter, r.adjusted(labelWidth + 4, 0, 0, 0), look.textTheme.labelSmall.withColor(faint),
                         p.count);
        }
        const double barWidth = this->barWidth(p.key);
        // The 0.5 makes up for QRect::center() rounding down: a tab at 8 that is 81 wide has its
        // bar centred on 48.5. Vertically the bar covers 45 to 48, the last 3 px of the row.
        if (barWidth > 0.01) {
            // Rounded at the top only: a taller rounded shape cut at the strip's foot.
            const QRectF bar(placed.center().x() + 0.5 - barWidth / 2, placed.bottom() - 2, barWidth, 3);
            QPainterPath path;
            path.addRoundedRect(bar.adjusted(0, 0, 0, 2), 2, 2);
            painter.save();
            painter.setClipRect(bar);
            painter.fillPath(path, look.scheme.primary);
            painter.restore();
        }
        // The ring appears only when focus came by Tab or Shift+Tab, not by a click.
        if (on && m_keyFocus && hasFocus())
            ui::drawFocusRing(painter, ui::roundedRect(QRectF(placed).adjusted(3, 5, -3, -5), 10), look.scheme.primary);
    }
}

void SharedTabStrip::mousePressEvent(QMouseEvent *event)
{
    m_dragged = false;
    m_dragFrom.reset();
    if (event->button() != Qt::LeftButton)
        return;
    m_dragFrom = int(event->position().x());
    // Moves are measured from the offset at the press, so dragging past an end and back keeps the
    // row under the pointer.
    m_dragOffset = m_offset;
}

void SharedTabStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    const int moved = int(event->position().x()) - *m_dragFrom;
    // Up to 8 px still counts as a tap. Once past that the press stays a drag, even if the pointer
    // returns. Pressed at 100 with offset 40, a move to 70 scrolls to 70.
    if (!m_dragged && std::abs(moved) <= 8)
        return;
    m_dragged = true;
    scrollTo(m_dragOffset - moved);
}

void SharedTabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is read before it is cleared, because a drag must not pick the tab it ends on.
    const bool dragged = m_dragged;
    m_dragFrom.reset();
    m_dragged = false;
    if (event->button() != Qt::LeftButton || dragged)
        return;
    for (const Placed &p : m_placed)
        if (p.rect.translated(-m_offset, 0).contains(event->position().toPoint())) {
            m_section.pick(p.key);
            return;
        }
}

void SharedTabStrip::wheelEvent(QWheelEvent *event)
{
    // A sideways turn takes precedence over a vertical one. A common wheel notch of 120 moves the
    // row by 60 px, towards the start when positive.
    const QPoint delta = event->angleDelta();
    const int before = m_offset;
    scrollTo(m_offset - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
    // A wheel turn the row cannot use scrolls the page around it.
    event->setAccepted(m_offset != before);
}

void SharedTabStrip::keyPressEvent(QKeyEvent *event)
{
    const QStringList keys = shown();
    const int at = int(keys.indexOf(m_section.tab()));
    int next = at;
    if (event->key() == Qt::Key_Left)
        next = at - 1;
    else if (event->key() == Qt::Key_Right)
        next = at + 1;
    else if (event->key() == Qt::Key_Home)
        next = 0;
    else if (event->key() == Qt::Key_End)
        next = int(keys.size()) - 1;
    else
        return QWidget::keyPressEvent(event);
    // Left on the first tab and Right on the last do nothing, yet the key is still accepted below
    // and so does not travel on to the parent.
    if (next >= 0 && next < keys.size() && next != at)
        m_section.pick(keys[next]);
    event->accept();
}

void SharedTabStrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_keyFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void SharedTabStrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_keyFocus = false;
    update();
}

// ---- the painted list

SharedBody::SharedBody(SharedMedia &section, MediaCache &cache, PhotoLoader &photos, ChatStore &store,
                       VoicePlayer *player)
    : QWidget(&section), m_section(section), m_art(new SharedArt(cache, photos, store, player, this))
{
    setObjectName(QStringLiteral("shared-body"));
    m_hold.setSingleShot(true);
    m_hold.setInterval(ui::RightClick::kLongPressMs);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        // The list may have been replaced by a shorter one while the button was held, so the index
        // is checked again.
        if (m_holdIndex < 0 || m_holdIndex >= m_messages.size())
            return;
        // Tells the coming release that this press is used up.
        m_held = true;
        m_pressed = -1; // the tile's own press ends here
        const MessagePtr message = m_messages[m_holdIndex];
        m_section.showInChat(message);
    });
    connect(m_art, &SharedArt::changed, this, qOverload<>(&QWidget::update));
    new ui::RightClick(this, [this](QPoint windowPos) {
        // The menu works in window coordinates and the items in the body's own, so the point is
        // mapped for the lookup and passed on unmapped.
        const int index = itemAt(mapFrom(window(), windowPos));
        if (index >= 0)
            startDetached(m_section.menuFor(m_messages[index], windowPos), QStringLiteral("SharedBody.menu"));
    });
}

SharedBody::~SharedBody() = default;

int SharedBody::pictures() const
{
    return m_art->pictures();
}

void SharedBody::setMessages(QString tab, QList<MessagePtr> messages)
{
    // At a given width the height depends only on the tab and the number of items, so a list of
    // equal length needs just the repaint.
    const bool same = tab == m_tab && messages.size() == m_messages.size();
    m_tab = std::move(tab);
    m_messages = std::move(messages);
    if (!same) {
        updateGeometry();
        setMinimumHeight(heightForWidth(std::max(1, width())));
    }
    update();
}

bool SharedBody::grid() const
{
    return m_tab == QLatin1String("media") || m_tab == QLatin1String("gifs");
}

int SharedBody::heightForWidth(int width) const
{
    const int n = int(m_messages.size());
    // Without this, an empty grid would come out as minus one gap.
    if (n == 0)
        return 0;
    if (grid()) {
        const int cell = std::max(1, (width - 2 * kGap) / 3);
        // Rounds up: 7 items give (7 + 2) / 3 = 3 rows. Gaps lie between the rows, with none after
        // the last.
        const int rows = (n + 2) / 3;
        return rows * cell + (rows - 1) * kGap;
    }
    return n * (m_tab == QLatin1String("links") ? SharedLinkRow::kHeight : SharedFileRow::kHeight);
}

QSize SharedBody::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void SharedBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Grid cells grow with the width, so the minimum height is worked out anew for the layout to
    // give the body enough room.
    setMinimumHeight(heightForWidth(width()));
}

QRect SharedBody::itemRect(int index) const
{
    if (grid()) {
        // Must stay the same formula as in heightForWidth(), or the last row would not end at the
        // body's foot. Item 5 is in row 1, column 2.
        const int cell = std::max(1, (width() - 2 * kGap) / 3);
        const int row = index / 3, column = index % 3;
        return {column * (cell + kGap), row * (cell + kGap), cell, cell};
    }
    const int h = m_tab == QLatin1String("links") ? SharedLinkRow::kHeight : SharedFileRow::kHeight;
    return {0, index * h, width(), h};
}

int SharedBody::itemAt(QPoint at) const
{
    for (int i = 0; i < m_messages.size(); ++i)
        if (itemRect(i).contains(at))
            return i;
    // A point in a gap between grid cells, or below the last item, belongs to no item.
    return -1;
}

chat::ContentTile *SharedBody::tileAt(int index)
{
    // Grid cells and link rows have no tile. An index of -1 is accepted too, so callers can pass
    // m_pressed or the result of itemAt() unchecked.
    if (index < 0 || index >= m_messages.size() || grid() || m_tab == QLatin1String("links"))
        return nullptr;
    return m_art->tileOf(m_messages[index]);
}

QRectF SharedBody::tileBox(int index)
{
    chat::ContentTile *tile = tileAt(index);
    return tile ? SharedFileRow::tileBox(itemRect(index), *tile) : QRectF();
}

void SharedBody::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_messages.size(); ++i) {
        const QRect r = itemRect(i);
        // Items outside the area being repainted are skipped, which keeps a long list cheap to
        // scroll.
        if (!r.intersects(event->rect()))
            continue;
        if (grid())
            SharedTile::paint(painter, r, *m_messages[i], *m_art);
        else if (m_tab == QLatin1String("links"))
            SharedLinkRow::paint(painter, r, *m_messages[i], this);
        else
            SharedFileRow::paint(painter, r, *m_messages[i], m_tab == QLatin1String("voice"), *m_art);
    }
}

void SharedBody::mousePressEvent(QMouseEvent *event)
{
    // Any new press, with whichever button, ends what is left of the one before.
    m_pressed = -1;
    m_held = false;
    m_hold.stop();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = itemAt(event->position().toPoint());
    bool taken = false;
    if (chat::ContentTile *tile = tileAt(index)) {
        const QRectF box = tileBox(index);
        // m_pressed is set only for a press inside the tile's box; moves and the tile's own
        // release depend on it.
        if (box.contains(event->position())) {
            taken = tile->press(box, event->position());
            m_pressed = index;
        }
    }
    // A drag the tile takes (seeking along an audio track) is no long press.
    if (index >= 0 && !taken) {
        m_holdIndex = index;
        m_holdAt = event->position().toPoint();
        m_hold.start();
    }
}

void SharedBody::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is across plus down, so 5 and 4 px make 9 and end the hold, while the tile
    // still gets the move below.
    if (m_hold.isActive() && (event->position().toPoint() - m_holdAt).manhattanLength() > 8)
        m_hold.stop();
    if (chat::ContentTile *tile = tileAt(m_pressed))
        tile->move(tileBox(m_pressed), event->position());
}

// Over a playing tile's button, waveform or track the tile takes the tap as in the chat; anywhere
// else on the row a tap plays the message (or pauses it while it plays), and a file row opens its
// file as the file tile does.
void SharedBody::releaseOnTile(int index, const QPointF &at)
{
    chat::ContentTile *tile = tileAt(index);
    const QRectF box = tileBox(index);
    auto *playable = qobject_cast<chat::PlayableContent *>(tile);
    if (!playable) {
        if (auto *file = qobject_cast<chat::FileContent *>(tile))
            startDetached(file->open(), QStringLiteral("SharedBody.file"));
        return;
    }
    // The tile gets the release only if its press began on this same row. A press elsewhere that
    // ends here counts as a plain tap on the row.
    bool own = index == m_pressed && chat::PlayableContent::buttonRect(box).contains(at);
    // The waveform takes a tap whether or not its message is the current one; the speed button and
    // the audio track take it only when it is.
    if (index == m_pressed && !own) {
        if (qobject_cast<chat::VoiceContent *>(playable))
            own = chat::VoiceContent::waveRect(box).contains(at) ||
                  (playable->current() && chat::VoiceContent::speedRect(box).contains(at));
        else if (auto *audio = qobject_cast<chat::AudioContent *>(playable))
            own = playable->current() && audio->trackRect(box).contains(at);
    }
    // A tap outside those parts while the sound is still loading is ignored, so play() is not
    // called a second time.
    if (own)
        playable->release(box, at);
    else if (!playable->loading())
        playable->play();
}

void SharedBody::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_hold.stop();
    // Reads and clears the flag in one step. The timer has already shown the message in the chat,
    // so the release must not open or play it as well.
    if (std::exchange(m_held, false)) {
        m_pressed = -1;
        return; // the press was a long press
    }
    const int index = itemAt(event->position().toPoint());
    // Rows with a tile handle the tap themselves; grid cells and links go through the section. A
    // release over no item does nothing.
    if (index >= 0 && tileAt(index))
        releaseOnTile(index, event->position());
    else if (index >= 0)
        m_section.openItem(m_messages[index]);
    // Cleared only now, because releaseOnTile() compares it with the row under the pointer.
    m_pressed = -1;
}

} // namespace quillmar
