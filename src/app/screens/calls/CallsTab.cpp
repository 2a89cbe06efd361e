/*
 * Shows the call history as a list in which each row with a known person has a button to call them
 * again. `startLoad` runs `_load`, which stores a history or an error text, and `rebuild` then
 * chooses between spinner, retry button and list. A delegate paints the rows from `rowLook` and
 * `photoFor`, while an event filter on the list's viewport finds clicks and tooltips on the
 * painted buttons; both take the button's place from `buttonRect`. Loads start at construction, on
 * retry, on pull-to-refresh and when a call returns to idle. Once a history is there, a failed
 * load leaves it on screen.
 */
#include "screens/calls/CallsTab.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "calls/CallDetached.h"
#include "calls/CallService.h"
#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "state/ChatStore.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/PullToRefresh.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/TextUtils.h"
#include "widgets/Initials.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace quillmar::calls {

namespace {

const QColor kRed(0xE5, 0x48, 0x4D);
const QColor kGreen(0x16, 0xA3, 0x4A);
// The height of a row's visible part. `kTop` and `kBottom` are blank space added to the first and
// last row, so painting and hit testing must take them off again.
constexpr int kRowHeight = 72;
constexpr int kEmptyHeight = 420;
constexpr int kTop = 4;
constexpr int kBottom = 96;

// `tabular` gives the digits equal widths, which keeps times and durations steady from row to row.
theme::TextStyle rowText(double size, int weight, QColor colour, bool tabular = false)
{
    theme::TextStyle s;
    s.families = theme::fonts::nameFamilies();
    s.size = size;
    s.weight = weight;
    s.lineHeight = 1.25;
    s.color = colour;
    s.tabularFigures = tabular;
    return s;
}

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Read anew at each call, so a repaint picks up a changed theme.
QColor muted()
{
    return theme::CurrentTheme::instance().theme().scheme.onSurfaceVariant;
}

} // namespace

// The rows over the history; with an empty history one row, the empty page.
class CallsTab::Model : public QAbstractListModel {
public:
    explicit Model(CallsTab &tab) : m_tab(tab) {}
    // Before the first successful load there are no rows at all, which is different from a loaded
    // but empty history with its single row.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid() || !m_tab.m_history)
            return 0;
        return m_tab.m_history->isEmpty() ? 1 : int(m_tab.m_history->size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The call's id is the key the list is told to use through `setKeyRole`. The empty page
        // has none.
        if (role == Qt::UserRole && m_tab.m_history && !m_tab.m_history->isEmpty())
            return QString::number(m_tab.m_history->at(index.row()).id);
        return {};
    }
    // The history has already been replaced when this runs; the reset makes the list ask for every
    // row afresh.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    CallsTab &m_tab;
};

namespace {

class RowPainter : public ui::ListRowDelegate {
public:
    explicit RowPainter(CallsTab &tab) : m_tab(tab) {}
    // A single call is both first and last, so its row is 72 + 4 + 96 = 172 high. `paintRow` and
    // the event filter still use only the 72 in the middle.
    int rowHeight(const QModelIndex &index, int) const override
    {
        if (!m_tab.history() || m_tab.history()->isEmpty())
            return kEmptyHeight;
        int height = kRowHeight;
        if (index.row() == 0)
            height += kTop;
        if (index.row() == int(m_tab.history()->size()) - 1)
            height += kBottom;
        return height;
    }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &state) const override
    {
        const QColor accent = theme::ChatListColors::forDark(theme::CurrentTheme::instance().brightness() == Brightness::Dark).accent;
        painter.setRenderHint(QPainter::Antialiasing);
        // The history can be read without a check here, because `rowCount` gives no rows until
        // there is one.
        if (m_tab.history()->isEmpty()) {
            // The empty page starts 120 down. Its last text ends at 120 + 134 + 48 = 302, inside
            // the 420 of `kEmptyHeight`.
            const QRectF box = QRectF(rect).adjusted(40, 120, -40, 0);
            const QPointF centre(box.center().x(), box.top() + 42);
            QColor disc = accent;
            disc.setAlphaF(0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(disc);
            painter.drawEllipse(centre, 42, 42);
            ui::drawIcon(painter, QRectF(centre.x() - 42, centre.y() - 42, 84, 84), QStringLiteral("call"), accent, 38);
            const QColor ink = theme::CurrentTheme::instance().theme().scheme.onSurface;
            ui::drawText(painter, QRectF(box.left(), box.top() + 100, box.width(), 28), rowText(20, 700, ink),
                         QStringLiteral("No calls yet"), Qt::AlignCenter);
            ui::drawText(painter, QRectF(box.left(), box.top() + 134, box.width(), 48), rowText(14.5, 400, muted()),
                         QStringLiteral("Open a chat and tap the phone or camera at the top."), Qt::AlignCenter, 2);
            return;
        }
        // Cut down to the visible 72 pixels, so the hover fill and the vertical centring ignore
        // the blank space above the first row and below the last.
        QRect row = rect;
        if (index.row() == 0)
            row.setTop(row.top() + kTop);
        row.setHeight(kRowHeight);
        if (state.hovered || state.pressed) {
            QColor hover = theme::CurrentTheme::instance().theme().scheme.onSurface;
            hover.setAlphaF(state.pressed ? 0.10 : 0.05);
            painter.fillRect(row, hover);
        }
        // The invalid time makes `rowLook` ask the tab's clock.
        const CallsTab::RowLook look = m_tab.rowLook(index.row(), QDateTime());
        // The avatar: the letters on the chat list's colour, the photo over them once loaded.
        const QRectF avatar(row.left() + 16, row.center().y() - 26, 52, 52);
        const auto [fill, letter] = theme::ChatListColors::forDark(theme::CurrentTheme::instance().brightness() == Brightness::Dark)
                                        .avatarFor(look.avatarKey);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(avatar);
        // Two letters are set smaller than one so that they fit the circle.
        ui::drawText(painter, avatar, rowText(look.initials.size() < 2 ? 20 : 17, 700, letter).withLineHeight(1.0), look.initials,
                     Qt::AlignCenter, 1, letter);
        // A null photo leaves the letters showing. When the loader reports a photo, the viewport
        // repaints and this line asks again.
        if (const QPixmap photo = m_tab.photoFor(index.row(), avatar.size().toSize()); !photo.isNull()) {
            painter.save();
            QPainterPath clip;
            clip.addEllipse(avatar);
            painter.setClipPath(clip);
            // Scaled to cover the circle, not to fit inside it: a 200 by 100 photo becomes 104 by
            // 52, and the clip cuts 26 from each side.
            const QSizeF size = QSizeF(photo.size()).scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRectF(avatar.center() - QPointF(size.width() / 2, size.height() / 2), size), photo,
                               QRectF(photo.rect()));
            painter.restore();
        }
        const double textLeft = avatar.right() + 14;
        // The button begins 56 from the right edge, so stopping at 64 leaves a gap of 8. A row
        // without a button keeps only a margin of 16.
        const double textRight = row.right() - (look.buttonIcon.isEmpty() ? 16 : 64);
        ui::drawText(painter, QRectF(textLeft, row.top() + 13, textRight - textLeft, 24), rowText(16.5, 700, look.titleColour),
                     look.title, Qt::AlignLeft | Qt::AlignVCenter, 1, look.titleColour);
        ui::drawIcon(painter, QRectF(textLeft, row.top() + 40, 15, 20), look.icon, look.iconColour, 15);
        ui::drawText(painter, QRectF(textLeft + 19, row.top() + 38, textRight - textLeft - 19, 22), rowText(14, 400, muted(), true),
                     look.line, Qt::AlignLeft | Qt::AlignVCenter, 1, muted());
        if (!look.buttonIcon.isEmpty())
            ui::drawIcon(painter, CallsTab::buttonRect(row), look.buttonIcon, accent, 24);
    }

private:
    CallsTab &m_tab;
};

} // namespace

// Expects the visible 72-pixel part of a row, without the blank space. For a row from x = 0 to 359
// the button runs from 303 to 343, leaving 16 at the edge.
QRectF CallsTab::buttonRect(const QRect &row)
{
    return QRectF(row.right() - 56, row.center().y() - 20, 40, 40);
}

CallsTab::CallsTab(ApiClient &api, ChatStore &store, CallService &calls, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent), m_api(api), m_store(store), m_calls(calls), m_photos(photos),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("calls-tab"));
    setFocusPolicy(Qt::StrongFocus);
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
    m_retry = new ui::Button(ui::Button::Kind::Text, QString(), this);
    m_retry->setObjectName(QStringLiteral("calls-retry"));
    connect(m_retry, &ui::Control::clicked, this, [this] { startLoad(); });
    m_model = new Model(*this);
    m_list = new ui::ListView(this);
    m_list->setObjectName(QStringLiteral("calls-list"));
    m_list->setModel(m_model);
    m_list->setKeyRole(Qt::UserRole);
    m_list->setDelegate(std::make_unique<RowPainter>(*this));
    // The call buttons are painted rather than being widgets, so their clicks and tooltips have to
    // be picked out of the viewport's events.
    m_list->viewport()->installEventFilter(this);
    // The control hands over a callback, which `startLoad` calls when the load has finished or
    // failed.
    m_pull = new ui::PullToRefresh(m_list, [this](std::function<void()> done) { startLoad(std::move(done)); });
    connect(&m_calls, &CallService::changed, this, &CallsTab::onCallsChanged);
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, m_list->viewport(), qOverload<>(&QWidget::update));
    if (m_photos)
        connect(m_photos, &PhotoLoader::loaded, m_list->viewport(), qOverload<>(&QWidget::update));
    // Taken before any change arrives, so a call already running when the tab is made is still
    // noticed when it ends.
    m_lastPhase = m_calls.phase();
    // Puts the spinner up before the first load begins.
    rebuild();
    startLoad();
}

CallsTab::~CallsTab() = default;

void CallsTab::startLoad(std::function<void()> done)
{
    ++m_loads;
    QPointer<CallsTab> self(this);
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine, whereas captures would vanish with the temporary lambda at the first suspension.
    startDetached(
        [](QPointer<CallsTab> self, std::function<void()> done) -> QCoro::Task<> {
            if (!self)
                co_return;
            try {
                co_await self->_load();
            } catch (...) {
                // Refused requests are handled inside `_load`, so only other failures arrive here.
                // The caller is told the load is over before the exception goes on to
                // `startDetached`.
                if (done)
                    done();
                throw;
            }
            if (done)
                done();
        }(self, std::move(done)),
        QStringLiteral("calls tab"));
}

QCoro::Task<> CallsTab::_load()
{
    QPointer<CallsTab> self(this);
    // Carries the refusal out of the catch block, so that one check of `self` covers both outcomes
    // before any member is touched.
    std::optional<ApiException> refused;
    QList<CallInfo> answer;
    try {
        answer = co_await m_api.callHistory();
    } catch (const ApiException &error) {
        refused.emplace(error);
    }
    if (!self)
        co_return;
    if (refused) {
        // Only the error is set; a history from an earlier load stays and remains visible.
        m_error = failureText(*refused, QStringLiteral("load calls"));
    } else {
        m_history = std::move(answer);
        m_error.reset();
    }
    rebuild();
}

// Reloads only on a step from another phase to idle; idle to idle does nothing. The zero timer
// puts the load off until the signal's handlers have returned, and with `this` as its context it
// does not fire once the tab is gone.
void CallsTab::onCallsChanged()
{
    const CallPhase now = m_calls.phase();
    // A call of this app ended: it shows up in the list.
    if (m_lastPhase && *m_lastPhase != CallPhase::idle && now == CallPhase::idle)
        QTimer::singleShot(0, this, [this] { startLoad(); });
    m_lastPhase = now;
}

// Neither history nor error shows the spinner, an error alone shows the retry button, and a
// history shows the list even when an error is set too.
void CallsTab::rebuild()
{
    m_spinner->setVisible(!m_history && !m_error);
    m_retry->setVisible(!m_history && m_error);
    if (m_error)
        m_retry->setLabel(*m_error + QStringLiteral("\nTap to retry"));
    m_list->setVisible(m_history.has_value());
    m_model->reset();
    // The retry button's size follows its label, so the children are placed again. The handler
    // does not use its event, which is why null will do.
    resizeEvent(nullptr);
}

void CallsTab::resizeEvent(QResizeEvent *)
{
    m_list->setGeometry(rect());
    const QSize spinner(40, 40);
    m_spinner->setGeometry(QRect(rect().center() - QPoint(20, 20), spinner));
    // Bounded by the tab, so a long error text cannot make the button larger than the page.
    const QSize retry = m_retry->sizeHint().boundedTo(size());
    m_retry->setGeometry(QRect(rect().center() - QPoint(retry.width() / 2, retry.height() / 2), retry));
}

void CallsTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::CurrentTheme::instance().theme().pageBackground);
}

void CallsTab::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        m_pull->refreshNow();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Takes only left-button releases and tooltip requests that fall on a call button; everything else
// goes on to the list as usual. Without calls there are no buttons to look for.
bool CallsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport() || !m_history || m_history->isEmpty())
        return QWidget::eventFilter(watched, event);
    // Repeats the trimming done in `paintRow`. The two must change together, or clicks would miss
    // the painted button.
    const auto buttonOf = [this](int row) {
        QRect rect = m_list->visualRect(row);
        if (row == 0)
            rect.setTop(rect.top() + kTop);
        rect.setHeight(kRowHeight);
        return buttonRect(rect);
    };
    const auto buttonAt = [this, &buttonOf](const QPoint &at) -> int {
        const int row = m_list->rowAt(at);
        // A row whose person is gone has no button, which also means the peer can be dereferenced
        // once a row is returned.
        if (row < 0 || row >= m_history->size() || !m_history->at(row).peer)
            return -1;
        return buttonOf(row).contains(at) ? row : -1;
    };
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = mouse->button() == Qt::LeftButton ? buttonAt(mouse->position().toPoint()) : -1;
        if (row >= 0) {
            const CallInfo &call = m_history->at(row);
            // Started without waiting. The new call appears in the list through the reload in
            // `onCallsChanged` once it has ended.
            calls::detach(m_calls.placeCall(*call.peer, call.video));
            return true;
        }
    } else if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = buttonAt(help->pos());
        if (row >= 0) {
            ui::Tooltip::showOver(m_list->viewport(), buttonOf(row).toAlignedRect(), rowLook(row, m_clock()).buttonTip);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives a null pixmap without a loader, for a row out of range, for a deleted account and for a
// person without a usable photo address.
QPixmap CallsTab::photoFor(int row, QSize size) const
{
    if (!m_photos || !m_history || row < 0 || row >= m_history->size() || !m_history->at(row).peer)
        return {};
    const std::optional<QString> address = absoluteUrl(m_history->at(row).peer->photoUrl);
    if (!address)
        return {};
    // The loader is asked for device pixels: the 52-pixel avatar at a ratio of 2 needs 104.
    const qreal dpr = devicePixelRatioF();
    return m_photos->photo(*address, QSize(int(size.width() * dpr), int(size.height() * dpr)));
}

// A row out of range gives a default look. A valid `givenNow` replaces the tab's clock, which
// fixes what counts as today.
CallsTab::RowLook CallsTab::rowLook(int row, const QDateTime &givenNow) const
{
    RowLook look;
    if (!m_history || row < 0 || row >= m_history->size())
        return look;
    const CallInfo &call = m_history->at(row);
    const QDateTime now = givenNow.isValid() ? givenNow : m_clock();
    const bool outgoing = call.outgoing;
    const QString reason = call.endReason.value_or(QString());
    // An incoming call that ended as "busy" counts as missed. An outgoing one with either reason
    // does not, and keeps its green arrow.
    const bool missed = !outgoing && (reason == QLatin1String("missed") || reason == QLatin1String("busy"));
    // Applies in both directions and turns only the icon red; the title keeps its normal colour
    // and the label still says "Outgoing" or "Incoming".
    const bool unsuccessful = reason == QLatin1String("declined") || reason == QLatin1String("failed");
    const QColor ink = theme::CurrentTheme::instance().theme().scheme.onSurface;
    look.title = call.peer ? call.peer->displayName() : QStringLiteral("Deleted account");
    look.titleColour = missed ? kRed : ink;
    const QString label = outgoing ? QStringLiteral("Outgoing") : missed ? QStringLiteral("Missed") : QStringLiteral("Incoming");
    look.icon = outgoing ? QStringLiteral("call_made") : missed ? QStringLiteral("call_missed") : QStringLiteral("call_received");
    look.iconColour = (missed || unsuccessful) ? kRed : kGreen;
    // The duration brings its own separator, so a call that never lasted a second ends after the
    // time.
    look.line = label + QStringLiteral("  ·  ") + when(call.createdAt, now) + durationText(call.duration);
    if (call.peer) {
        look.buttonIcon = call.video ? QStringLiteral("videocam") : QStringLiteral("call");
        look.buttonTip = call.video ? QStringLiteral("Video call") : QStringLiteral("Voice call");
    }
    look.initials = call.peer ? widgets::initialsOf(call.peer->displayName()) : QStringLiteral("?");
    // The private chat's id seeds the colour, as in the chat list; else the person's id.
    look.avatarKey = call.peer ? call.peer->id : 0;
    if (call.peer) {
        // The first matching private chat wins. This search runs for each row painted, since looks
        // are not stored.
        for (const ChatPtr &chat : m_store.chats()) {
            if (chat && chat->type == QLatin1String("private") && chat->peer && chat->peer->id == call.peer->id) {
                look.avatarKey = chat->id;
                break;
            }
        }
    }
    return look;
}

// Minutes are not split into hours: 75 seconds gives 1:15 and 3725 gives 62:05. Zero or less gives
// nothing.
QString CallsTab::durationText(qint64 seconds)
{
    if (seconds < 1)
        return {};
    return QStringLiteral("  ·  %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// `now` should be in local time, since its date is compared with the call's local date. Seen from
// 3 March 2025, a call that day shows only the clock, one on 2 March adds "Yesterday", 5 January
// gives "5 Jan" with the clock, and the same day in 2024 gives "5 Jan 2024" without it.
QString CallsTab::when(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return {};
    const QDateTime local = time->toLocalTime();
    const QDate day = local.date();
    const QString clock = clock12(local);
    if (day == now.date())
        return clock;
    if (day == now.addSecs(-24 * 3600).date())
        return QStringLiteral("Yesterday, ") + clock;
    // `QDate` counts months from 1, the table from 0.
    const QString date = QString::number(day.day()) + QLatin1Char(' ') + QLatin1String(kMonths[day.month() - 1]);
    if (day.year() == now.date().year())
        return date + QStringLiteral(", ") + clock;
    return date + QLatin1Char(' ') + QString::number(day.year());
}

} // namespace quillmar::calls
