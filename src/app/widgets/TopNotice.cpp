/*
 * Shows one notice at a time, either in a strip that pushes the content down or inside a line of
 * text that lends its place. The messenger holds the current notice and its life timer; showNotice
 * offers the request to the registered lines and builds a strip when none takes it. The timer, the
 * asker's pages, and the strip's fling and action button all end a notice through close(id), which
 * ignores an id that is no longer current. A strip's animation drives the messenger's layout
 * through its reveal value, while a line only repaints itself from its swap value.
 */
#include "widgets/TopNotice.h"

#include "platform/TextScale.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmar::widgets {

namespace {

const QColor kDarkStrip(0xFF1B252F);
const QColor kLightText(0xFF17212B);

QColor toneColour(NoticeTone tone, bool dark, const QColor &accent)
{
    switch (tone) {
    case NoticeTone::done:
        return dark ? QColor(0xFF4CC38A) : QColor(0xFF1F9D61);
    case NoticeTone::problem:
        return dark ? QColor(0xFFFF7A73) : QColor(0xFFD93A2F);
    case NoticeTone::info:
        break;
    }
    return accent;
}

QString toneIcon(NoticeTone tone)
{
    switch (tone) {
    case NoticeTone::done:
        return QStringLiteral("check_circle");
    case NoticeTone::problem:
        return QStringLiteral("error");
    case NoticeTone::info:
        break;
    }
    return QStringLiteral("info");
}

theme::TextStyle stripTextStyle(bool dark)
{
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = 14;
    style.weight = 500;
    style.letterSpacing = -0.1;
    style.lineHeight = 1.3;
    style.color = dark ? QColor(Qt::white) : kLightText;
    return style;
}

void announce(QWidget *live, const QString &text)
{
    // The name must be set before the event is sent, because the event carries no text and a
    // screen reader reads the name back from the widget.
    live->setAccessibleName(text);
    QAccessibleEvent event(live, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace

NoticeTone noticeTone(const QString &text)
{
    // The dot in "couldn.t" stands for one character, so straight and curly apostrophes both
    // match.
    static const QRegularExpression problem(
        QStringLiteral("couldn.t|can.t|cannot|failed|error|no connection|not allowed|isn.t|too many|wrong|try again|"
                       "denied|unavailable|no longer|offline|expired|only "));
    // The first group matches only at the start of the text, the second as a whole word anywhere:
    // "Message sent" is done through the second, while "unsaved" matches neither.
    static const QRegularExpression done(QStringLiteral(
        "^(copied|saved|sent|forwarded|pinned|unpinned|added|done|deleted|removed|turned|shared|joined|left|muted|"
        "unmuted|archived|unarchived|updated|changed|reported|blocked|unblocked|marked|moved|created|invited|"
        "link copied|message copied)|\\b(copied|saved|sent|forwarded|deleted|removed|pinned|unpinned)\\b"));
    const QString lower = text.toLower();
    // Problems are tested first, since their texts often hold a done word too: "Couldn't be
    // deleted" contains "deleted" but must come out as a problem.
    if (problem.match(lower).hasMatch())
        return NoticeTone::problem;
    if (done.match(lower).hasMatch())
        return NoticeTone::done;
    return NoticeTone::info;
}

std::chrono::milliseconds noticeWait(const NoticeRequest &request)
{
    using std::chrono::milliseconds;
    // The default of 4000 ms becomes 5000 with an action and stays 4000 without one; 10000 ms
    // without an action is cut to 6000.
    if (request.action)
        return std::max(request.duration, milliseconds(5000));
    return std::min(request.duration, milliseconds(6000));
}

// ---------------------------------------------------------------------------------------------

TopNoticeMessenger::TopNoticeMessenger(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    content->setParent(this);
    m_life = new QTimer(this);
    m_life->setSingleShot(true);
}

TopNoticeMessenger::~TopNoticeMessenger()
{
    // The asker may live inside the content, which is deleted by the base destructor after this
    // class's members are gone. Its destroyed signal must not reach close() by then.
    stopFollowingPages();
    m_life->stop();
    // Lines destroyed later would otherwise call removeLine on a messenger whose list no longer
    // exists.
    for (auto &line : m_lines)
        if (line)
            line->m_host = nullptr;
}

TopNoticeMessenger *TopNoticeMessenger::maybeOf(const QWidget *widget)
{
    // The search starts at the parent, so a messenger asked about itself finds an outer one, and
    // the nearest ancestor wins.
    for (auto *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *host = qobject_cast<TopNoticeMessenger *>(w))
            return host;
    return nullptr;
}

int TopNoticeMessenger::currentId() const
{
    return m_current ? m_current->id : 0;
}

QString TopNoticeMessenger::currentText() const
{
    return m_current && m_current->hasText() ? m_current->request.text : QString();
}

NoticeLine *TopNoticeMessenger::currentLine() const
{
    return m_current ? m_current->line.data() : nullptr;
}

NoticeStrip *TopNoticeMessenger::currentStrip() const
{
    // A strip still sliding out is not reported, as dropStrip has already cleared m_strip.
    return m_current && !m_current->line ? m_strip.data() : nullptr;
}

int TopNoticeMessenger::remainingMs() const
{
    return m_life->isActive() ? m_life->remainingTime() : -1;
}

void TopNoticeMessenger::showNotice(NoticeRequest request)
{
    const int id = ++m_counter;
    const bool hasText = request.content == nullptr;
    // The same text again while it shows, neither with an action: keep the notice, restart its time.
    if (m_current && m_current->hasText() && hasText && m_current->request.text == request.text
        && !m_current->request.action && !request.action) {
        m_life->stop();
        m_life->disconnect();
        // The kept notice has its old id, so the timer must close that one; the id just drawn from
        // the counter goes unused.
        const int currentId = m_current->id;
        connect(m_life, &QTimer::timeout, this, [this, currentId] { close(currentId); });
        m_life->start(noticeWait(request));
        if (m_current->line)
            m_current->line->bump();
        return;
    }
    if (m_current) {
        // release starts the line's way back. If the same line takes the new notice below, its
        // showNotice stops that animation and goes forward again from the swap value reached.
        if (m_current->line)
            m_current->line->release(m_current->id);
        m_current.reset();
        dropStrip(true);
    }
    stopFollowingPages();
    m_life->stop();
    m_life->disconnect();
    connect(m_life, &QTimer::timeout, this, [this, id] { close(id); });
    m_life->start(noticeWait(request));

    Notice notice;
    notice.id = id;
    notice.request = std::move(request);
    if (notice.request.content)
        notice.request.content->hide();
    // Lines are asked from the newest to the oldest, so the one registered last has the first
    // choice.
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        if (*it && (*it)->takes(notice.request)) {
            notice.line = *it;
            break;
        }
    }
    QWidget *from = notice.request.from.data();
    // m_current must be set before showInStrip, which reads it. The move empties `notice`, which
    // is why `from` was taken out beforehand.
    m_current = std::move(notice);
    if (from)
        followPages(id, from);
    if (m_current->line)
        m_current->line->showNotice(id, m_current->request.text, m_current->tone());
    else
        showInStrip();
    const QString text = m_current->hasText() ? m_current->request.text : QString();
    if (!text.isEmpty()) {
        QWidget *live = m_current->line ? static_cast<QWidget *>(m_current->line.data()) : m_strip.data();
        if (live)
            announce(live, text);
        emit announced(text);
    }
}

void TopNoticeMessenger::showInStrip()
{
    if (!m_current)
        return;
    dropStrip(true);
    Notice &notice = *m_current;
    const int id = notice.id;
    auto *strip = new NoticeStrip(notice.hasText() ? notice.request.text : QString(), notice.request.content,
                                  notice.tone(), notice.request.action, this);
    notice.request.content = nullptr; // the strip owns it now
    connect(strip, &NoticeStrip::closeRequested, this, [this, id] { close(id); });
    // The id is captured by value because a strip outlives its notice while it slides out: a press
    // on it then finds another id, or none, and does nothing.
    connect(strip, &NoticeStrip::actionPressed, this, [this, id] {
        if (!m_current || m_current->id != id || !m_current->request.action)
            return;
        // The callback is copied first, as close() resets m_current and destroys the stored action
        // with it. Running it last also lets it show a notice of its own without that one being
        // closed here.
        auto callback = m_current->request.action->onPressed;
        close(id); // the notice closes first, then the action runs
        if (callback)
            callback();
    });
    m_strip = strip;
    // Laying out before show() gives the strip its starting height of 0, as its reveal is still 0,
    // so it never appears at full size first.
    layOut();
    strip->show();
    strip->raise();
    strip->animateIn();
}

void TopNoticeMessenger::dropStrip(bool animate)
{
    if (!m_strip)
        return;
    // The messenger forgets the strip at once, but an animated one stays a child until its slide
    // ends. Two strips can therefore exist together, and noticeRoom still counts the leaving one.
    NoticeStrip *strip = m_strip;
    m_strip = nullptr;
    if (animate)
        strip->animateOut();
    else
        strip->deleteLater();
}

void TopNoticeMessenger::followPages(int id, QWidget *from)
{
    // Walks outwards through the nested navigators. `inside` is the asker at first and then the
    // navigator just handled, so each outer navigator is asked for the route that holds the inner
    // one.
    const QWidget *inside = from;
    for (ui::Navigator *navigator = ui::Navigator::of(from); navigator;) {
        if (ui::Route *route = navigator->routeOf(inside)) {
            QPointer<ui::Route> page(route);
            m_pageWatch.push_back(connect(navigator, &ui::Navigator::routesChanged, this, [this, id, page] {
                // routesChanged also fires for changes to other routes, so the notice closes only
                // when its own page is gone or no longer active.
                if (!page || !page->isActive())
                    close(id);
            }));
        }
        inside = navigator;
        navigator = navigator->parentWidget() ? ui::Navigator::of(navigator->parentWidget()) : nullptr;
    }
    // This also covers an asker that sits in no navigator at all.
    m_pageWatch.push_back(connect(from, &QObject::destroyed, this, [this, id] { close(id); }));
}

void TopNoticeMessenger::stopFollowingPages()
{
    for (const QMetaObject::Connection &watch : m_pageWatch)
        disconnect(watch);
    m_pageWatch.clear();
}

void TopNoticeMessenger::close(int id)
{
    // Signals tied to an older notice end here: flinging the strip of notice 7 while it slides out
    // cannot close notice 8.
    if (!m_current || m_current->id != id)
        return;
    stopFollowingPages();
    m_life->stop();
    // The line has to be released before m_current is reset, because the pointer to it is stored
    // there. dropStrip does nothing when the notice was in a line.
    if (m_current->line)
        m_current->line->release(id);
    m_current.reset();
    dropStrip(true);
}

void TopNoticeMessenger::hideCurrentNotice()
{
    if (m_current)
        close(m_current->id);
}

void TopNoticeMessenger::removeCurrentNotice()
{
    hideCurrentNotice();
}

void TopNoticeMessenger::addLine(NoticeLine *line)
{
    if (std::find(m_lines.begin(), m_lines.end(), line) == m_lines.end())
        m_lines.push_back(line);
}

void TopNoticeMessenger::removeLine(NoticeLine *line)
{
    // Entries whose line has already been destroyed are cleared out in the same pass.
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), [line](const QPointer<NoticeLine> &l) { return !l || l == line; }),
                  m_lines.end());
    if (m_current && m_current->line == line) {
        // The notice moves to the strip for the rest of its time, after this frame.
        m_current->line = nullptr;
        // The line may be calling from its destructor or in the middle of a parent change, so the
        // strip is built later from the event loop. The id check drops the move if the notice was
        // closed or replaced meanwhile. The life timer is left running.
        const int id = m_current->id;
        QTimer::singleShot(0, this, [this, id] {
            if (m_current && m_current->id == id && !m_current->line)
                showInStrip();
        });
    }
}

void TopNoticeMessenger::resizeEvent(QResizeEvent *)
{
    layOut();
}

int TopNoticeMessenger::noticeRoom() const
{
    int room = 0;
    // Takes the largest share, not the sum, so the content moves smoothly while one strip replaces
    // another. A strip with a full height of 44 at reveal 0.5 takes 22.
    for (auto *strip : findChildren<NoticeStrip *>(Qt::FindDirectChildrenOnly))
        room = std::max(room, int(std::ceil(strip->preferredHeight(width()) * strip->reveal())));
    return room;
}

void TopNoticeMessenger::layOut()
{
    // The strips stack at the top, the incoming one above; the content starts under the tallest.
    const int room = noticeRoom();
    // Every strip starts at y 0 and only its height follows the reveal. Each animation step comes
    // through here, and setGeometry leads to the strip's resizeEvent.
    for (auto *strip : findChildren<NoticeStrip *>(Qt::FindDirectChildrenOnly))
        strip->setGeometry(0, 0, width(), int(std::ceil(strip->preferredHeight(width()) * strip->reveal())));
    const QRect content(0, room, width(), std::max(0, height() - room));
    if (m_content->geometry() != content)
        m_content->setGeometry(content);
}

// ---------------------------------------------------------------------------------------------

NoticeStrip::NoticeStrip(QString text, QWidget *content, NoticeTone tone, std::optional<NoticeAction> action,
                         QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_custom(content), m_tone(tone), m_action(std::move(action))
{
    setAccessibleName(m_text);
    setAccessibleDescription(QStringLiteral("live"));
    ui::followTheme(this);
    if (m_custom) {
        m_custom->setParent(this);
        // Needed because showNotice hid the content and setParent hides a widget as well.
        m_custom->show();
    }
    if (m_action) {
        auto *button = new ui::Button(ui::Button::Kind::Text, m_action->label, this);
        auto style = button->style();
        style.foreground = ui::schemeOf(this).primary;
        style.label.size = 14;
        style.label.weight = 600;
        style.minimumSize = QSizeF(48, 34);
        button->setStyle(style);
        connect(button, &ui::Control::clicked, this, &NoticeStrip::actionPressed);
        m_button = button;
    }
    m_motion = new QVariantAnimation(this);
    // One value drives both height and opacity: the host lays out all strips again, and the
    // opacity effect follows if one is set.
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_reveal = v.toDouble();
        if (auto *host = qobject_cast<TopNoticeMessenger *>(parentWidget()))
            host->layOut();
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
            effect->setOpacity(m_reveal);
    });
    // Comes only when an animation runs to its end, not on stop(), so reversing a slide-in does
    // not trigger it. After a full slide-in the effect is removed and the strip paints directly
    // again.
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        if (m_leaving)
            deleteLater();
        else
            setGraphicsEffect(nullptr);
    });
}

bool NoticeStrip::dark() const
{
    return ui::lookOf(this).isDark();
}

int NoticeStrip::preferredHeight(int width) const
{
    if (m_custom)
        return std::max(44, m_custom->sizeHint().height() + 16);
    // The text gets the width left by the 16 margins, the 19 icon, the 12 gap and the button with
    // 8 beside it. Text 18.2 high gives 19 + 20 = 39, raised to 44; text 36.4 high gives 37 + 20 =
    // 57.
    const int buttonWidth = m_button ? m_button->sizeHint().width() + 8 : 0;
    const QSizeF text = ui::textSize(stripTextStyle(dark()), m_text, width - 16 - 19 - 12 - 16 - buttonWidth, 2);
    return std::max(44, int(std::ceil(text.height())) + 20);
}

void NoticeStrip::animateIn()
{
    m_leaving = false;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    m_motion->stop();
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    m_motion->setDuration(380);
    m_motion->setEasingCurve(theme::motion::emphasizedDecelerate());
    m_motion->start();
}

void NoticeStrip::animateOut()
{
    m_leaving = true;
    // The effect is missing once the slide-in has finished, so a new one starts at the present
    // reveal. If the slide-in is still running, its effect is reused.
    if (!graphicsEffect()) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(m_reveal);
        setGraphicsEffect(effect);
    }
    m_motion->stop();
    // Starting from the current reveal lets an interrupted slide-in turn back without a jump:
    // stopped at 0.4, it runs from 0.4 to 0.
    m_motion->setStartValue(m_reveal);
    m_motion->setEndValue(0.0);
    m_motion->setDuration(260);
    m_motion->setEasingCurve(theme::motion::easeInOutCubic());
    m_motion->start();
}

void NoticeStrip::resizeEvent(QResizeEvent *)
{
    // Content is pinned to the strip's bottom edge while it grows or shrinks.
    const int full = preferredHeight(width());
    // Zero at full height and negative during the slide: with full 44 and height 22 the shift is
    // -22, so the upper half lies above the widget's edge and is cut off.
    const int shift = height() - full;
    if (m_button) {
        const QSize size = m_button->sizeHint();
        m_button->setGeometry(width() - 8 - size.width(), shift + (full - 34) / 2, size.width(), 34);
    }
    if (m_custom)
        m_custom->setGeometry(16 + 19 + 12, shift + 8, width() - 16 - 19 - 12 - 16, full - 16);
}

void NoticeStrip::paintEvent(QPaintEvent *)
{
    const bool isDark = dark();
    const auto scheme = ui::schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), isDark ? kDarkStrip : QColor(Qt::white));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), isDark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 20));
    const int full = preferredHeight(width());
    // Must be the same shift as in resizeEvent, or icon and text would drift apart from the button
    // during the slide.
    const double shift = height() - full;
    const QRectF row(16, shift, width() - 32, full);
    ui::drawIcon(painter, QRectF(row.left(), row.center().y() - 9.5, 19, 19), toneIcon(m_tone),
                 toneColour(m_tone, isDark, scheme.primary), 19);
    if (!m_custom) {
        const double right = m_button ? m_button->geometry().left() - 8 : row.right();
        ui::drawText(painter, QRectF(row.left() + 19 + 12, row.top(), right - row.left() - 19 - 12, row.height()),
                     stripTextStyle(isDark), m_text, Qt::AlignLeft | Qt::AlignVCenter, 2);
    }
}

void NoticeStrip::mousePressEvent(QMouseEvent *event)
{
    // The event is not passed to QWidget, whose handler would ignore it; staying accepted, the
    // strip also receives the moves and the release. Global positions are used because they do not
    // depend on the strip's geometry.
    m_dragging = true;
    m_pressY = m_lastY = event->globalPosition().y();
    m_speed = 0;
    m_lastTime = QDateTime::currentMSecsSinceEpoch();
}

void NoticeStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const double y = event->globalPosition().y();
    // Two moves within one millisecond would divide by zero. Otherwise the speed is smoothed in
    // favour of the newest move: 6 px up in 16 ms is 375 px/s, which from rest gives 225, above
    // the fling limit.
    if (now > m_lastTime) {
        const double instant = (m_lastY - y) * 1000.0 / double(now - m_lastTime); // upward positive
        m_speed = 0.6 * instant + 0.4 * m_speed;
        m_lastTime = now;
    }
    m_lastY = y;
}

void NoticeStrip::mouseReleaseEvent(QMouseEvent *)
{
    // Both are required: a fast upward finish and a release point above the press, so pulling down
    // and flicking back part of the way does not close.
    if (m_dragging && m_speed > flingSpeed && m_lastY < m_pressY)
        emit closeRequested(); // a fast upward fling; a tap does nothing
    m_dragging = false;
}

// ---------------------------------------------------------------------------------------------

NoticeLine::NoticeLine(QString text, theme::TextStyle style, QWidget *parent) : ui::Text(std::move(text), Role::bodyMedium, parent)
{
    if (style.size <= 0)
        style.size = 13;
    if (style.lineHeight <= 0)
        style.lineHeight = 1.25;
    // Has to be read before the style is moved away on the next line.
    const bool ownColour = style.color.isValid();
    setStyle(std::move(style));
    if (!ownColour)
        setColorRole(&theme::ColorScheme::onSurfaceVariant);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_motion = new QVariantAnimation(this);
    m_motion->setEasingCurve(QEasingCurve::Linear); // the curves are applied when drawing
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_swap = v.toDouble();
        update();
    });
}

NoticeLine::~NoticeLine()
{
    // Runs while the messenger can still match its pointers to this line, so a notice showing here
    // is handed on to a strip.
    if (m_host)
        m_host->removeLine(this);
}

QSize NoticeLine::sizeHint() const
{
    return {200, int(std::ceil(style().lineHeightPx()))};
}

bool NoticeLine::event(QEvent *event)
{
    switch (event->type()) {
    // Only the widget whose own parent changes gets ParentChange. When an ancestor is moved to
    // another host, the next Show catches it.
    case QEvent::ParentChange:
    case QEvent::Show:
        findHost();
        break;
    default:
        break;
    }
    return ui::Text::event(event);
}

void NoticeLine::findHost()
{
    TopNoticeMessenger *host = TopNoticeMessenger::maybeOf(this);
    if (host == m_host)
        return;
    // The old host must let go of the line before the new one registers it, so a line belongs to
    // one messenger at a time.
    if (m_host)
        m_host->removeLine(this);
    m_host = host;
    if (host)
        host->addLine(this);
}

bool NoticeLine::takes(const NoticeRequest &request) const
{
    // Only plain text without an action fits here, and a hidden line or one without width would
    // show nothing.
    if (!isVisible() || width() <= 0 || request.action || request.content || request.text.isEmpty())
        return false;
    // The line's screen must be the current one.
    if (auto *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this); route && !route->isCurrent())
            return false;
    // Measured at the app's text scale.
    return width() >= ui::textSize(style().withWeight(500), request.text).width() * TextScale::app().factor() + 21;
}

void NoticeLine::showNotice(int id, const QString &text, NoticeTone tone)
{
    m_holder = id;
    m_noticeText = text;
    m_noticeTone = tone;
    m_forward = true;
    m_motion->stop();
    m_motion->setStartValue(m_swap);
    m_motion->setEndValue(1.0);
    // Only the remaining part is timed: from a swap of 0.25 it takes 315 ms, and from 1 it takes
    // 0, so just the text changes.
    m_motion->setDuration(int(std::lround(420 * (1 - m_swap))));
    m_motion->start();
}

void NoticeLine::release(int id)
{
    // A release for a notice this line no longer holds must not disturb the present one. The
    // holder is kept during the way back, because paintEvent draws the notice only while it is not
    // 0.
    if (m_holder != id)
        return;
    m_forward = false;
    m_motion->stop();
    m_motion->setStartValue(m_swap);
    m_motion->setEndValue(0.0);
    m_motion->setDuration(std::max(1, int(std::lround(300 * m_swap))));
    m_motion->start();
}

void NoticeLine::bump()
{
    if (m_holder == 0)
        return;
    m_forward = true;
    m_motion->stop();
    // Falling back to 0.6 and replaying the last 40 % in 168 ms gives a visible sign that the same
    // notice was asked for again.
    m_swap = 0.6;
    m_motion->setStartValue(0.6);
    m_motion->setEndValue(1.0);
    m_motion->setDuration(int(std::lround(420 * 0.4)));
    m_motion->start();
}

void NoticeLine::paintEvent(QPaintEvent *event)
{
    const double v = m_swap;
    const double t = m_forward ? theme::motion::emphasizedDecelerate().valueForProgress(v)
                               : theme::motion::easeInOutCubic().valueForProgress(v);
    if (t <= 0 || m_holder == 0) {
        ui::Text::paintEvent(event); // the kept layout of the text
        return;
    }
    const auto scheme = ui::schemeOf(this);
    const bool dark = ui::lookOf(this).isDark();
    const theme::TextStyle own = style();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineHeight = own.lineHeightPx();
    const QRectF box(0, 0, width(), lineHeight);
    painter.setClipRect(box);
    painter.save();
    // The line's own text moves down and is gone once t reaches 0.625, while the notice comes in
    // from above. At t 0.5 with a line height of 16, the own text is 8 lower at opacity 0.2 and
    // the notice 8 higher at 0.5.
    painter.setOpacity(std::clamp(1 - 1.6 * t, 0.0, 1.0));
    ui::drawText(painter, box.translated(0, lineHeight * t), own, text(), Qt::AlignLeft | Qt::AlignVCenter, 1, color());
    painter.restore();

    painter.save();
    painter.setOpacity(t);
    const QRectF row = box.translated(0, -lineHeight * (1 - t));
    // On the way in the icon waits until v passes 0.15 and then grows past its full size before
    // settling; v 0.575 is halfway along that curve. On the way out it simply follows t.
    const double s = m_forward ? theme::motion::easeOutBack().valueForProgress(std::clamp((v - 0.15) / 0.85, 0.0, 1.0)) : t;
    const QRectF icon(row.left(), row.center().y() - 7, 14, 14);
    painter.save();
    // Moving the origin to the icon's centre and back makes it scale in place.
    painter.translate(icon.center());
    painter.scale(0.4 + 0.6 * s, 0.4 + 0.6 * s);
    painter.translate(-icon.center());
    ui::drawIcon(painter, icon, toneIcon(m_noticeTone), toneColour(m_noticeTone, dark, scheme.primary), 14);
    painter.restore();
    theme::TextStyle noticeStyle = own.withWeight(500).withColor(scheme.onSurface);
    ui::drawText(painter, QRectF(row.left() + 14 + 5, row.top(), row.width() - 19, row.height()), noticeStyle,
                 m_noticeText, Qt::AlignLeft | Qt::AlignVCenter, 1);
    painter.restore();
}

void say(QWidget *context, const QString &text, std::chrono::milliseconds duration, std::optional<NoticeAction> action)
{
    TopNoticeMessenger *host = context ? TopNoticeMessenger::maybeOf(context) : nullptr;
    if (!host)
        return;
    // Closing first means that showNotice's shortcut for a repeated text is not taken from here:
    // each call makes a new notice with its own id.
    host->hideCurrentNotice();
    NoticeRequest request;
    request.text = text;
    request.duration = duration;
    request.action = std::move(action);
    request.from = context;
    host->showNotice(std::move(request));
}

} // namespace quillmar::widgets
