/*
 * Lays out, paints and runs the inline keyboard under a bot's message. layBotKeyboard does the
 * costly work once, measuring labels and prerendering those that are too long, and
 * paintBotKeyboard then draws the finished tiles. A tap goes to BotKeyboardPresses, which marks
 * the tile busy, runs the press as a detached coroutine and clears the mark when it ends. Layout
 * and presses meet only in the message key, row and index, so a tile painted as busy needs the
 * same key that tap derived from the message.
 */
#include "screens/chat/parts/BotKeyboard.h"

#include "screens/chat/list/MessageRules.h"

#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

namespace {

constexpr double kGap = 3;
constexpr double kMinHeight = 44;
constexpr double kVertical = 10;
constexpr double kFade = 20;

theme::TextStyle labelStyle()
{
    return theme::TextRoles::buttonLabel(theme::CurrentTheme::instance().theme().textTheme).withLetterSpacing(-0.1).withLineHeight(1.25).withColor(
        Qt::white);
}

// A marked tile gives up 12 instead of 8 on both sides, not just at the marker, so its label stays
// centred.
double sideInset(const InlineButton &button)
{
    return botButtonMarker(button).isEmpty() ? 8 : 12;
}

QString tileId(const QString &key, int row, int index)
{
    return key + QLatin1Char('/') + QString::number(row) + QLatin1Char('/') + QString::number(index);
}

} // namespace

// Corners where two conditions meet are set independently: a single tile in a single line gets 5
// at both top corners and 14 at both bottom ones, while in a 2 by 2 keyboard tile (1, 1) has 14 at
// its bottom right and 8 elsewhere.
CornerRadii botTileRadii(int row, int index, int rows, int count)
{
    CornerRadii r{.topLeft = 8, .topRight = 8, .bottomLeft = 8, .bottomRight = 8};
    const bool first = row == 0, last = row == rows - 1;
    if (first && index == 0)
        r.topLeft = 5;
    if (first && index == count - 1)
        r.topRight = 5;
    if (last && index == 0)
        r.bottomLeft = 14;
    if (last && index == count - 1)
        r.bottomRight = 14;
    return r;
}

// Runs clockwise from the top left. arcTo takes the box of the whole circle, hence sides of twice
// the radius, and counts angles anticlockwise from three o'clock, hence the sweeps of -90.
QPainterPath roundedTile(const QRectF &rect, const CornerRadii &r)
{
    QPainterPath path;
    path.moveTo(rect.left() + r.topLeft, rect.top());
    path.lineTo(rect.right() - r.topRight, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * r.topRight, rect.top(), 2 * r.topRight, 2 * r.topRight), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r.bottomRight);
    path.arcTo(QRectF(rect.right() - 2 * r.bottomRight, rect.bottom() - 2 * r.bottomRight, 2 * r.bottomRight,
                      2 * r.bottomRight),
               0, -90);
    path.lineTo(rect.left() + r.bottomLeft, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r.bottomLeft, 2 * r.bottomLeft, 2 * r.bottomLeft), 270, -90);
    path.lineTo(rect.left(), rect.top() + r.topLeft);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r.topLeft, 2 * r.topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

QString botButtonMarker(const InlineButton &button)
{
    if (button.webAppUrl)
        return QStringLiteral("apps");
    if (button.url)
        return QStringLiteral("north_east");
    return {};
}

const BotTile *BotKeyboardLayout::tileAt(QPointF rowPos) const
{
    for (const BotTile &tile : tiles)
        if (tile.rect.contains(rowPos))
            return &tile;
    return nullptr;
}

double botKeyboardNaturalWidth(const InlineKeyboard &rows)
{
    double widest = 0;
    for (const QList<InlineButton> &line : rows) {
        // A line of n tiles has n - 1 gaps; the max keeps an empty line at 0 rather than -3.
        // Callback labels 50 and 70 wide give 3 + (16 + 50) + (16 + 70) = 155.
        double w = kGap * std::max<qsizetype>(0, line.size() - 1);
        for (const InlineButton &button : line)
            w += 2 * sideInset(button) + std::ceil(ui::textSize(labelStyle(), button.text).width());
        widest = std::max(widest, w);
    }
    return widest;
}

BotKeyboardLayout layBotKeyboard(const InlineKeyboard &rows, double left, double top, double width, double ratio)
{
    BotKeyboardLayout out;
    out.top = top;
    double y = top;
    const int lines = int(rows.size());
    const theme::TextStyle style = labelStyle();
    for (int r = 0; r < lines; ++r) {
        const QList<InlineButton> &line = rows[r];
        y += kGap;
        const int count = int(line.size());
        if (count == 0)
            continue;
        // Tiles share the line equally whatever their labels: three in a width of 303 get (303 -
        // 6) / 3 = 99 each. The check above keeps an empty line away from this division.
        const double tileW = (width - kGap * (count - 1)) / count;
        // Measured from a fixed sample, so lines are equally high whatever their labels say; a
        // text height of 30 gives 50, one of 18 the minimum of 44.
        const double lineHeight = std::max(kMinHeight, std::ceil(ui::textSize(style, QStringLiteral("Ag")).height()) + 2 * kVertical);
        for (int i = 0; i < count; ++i) {
            BotTile tile;
            tile.row = r;
            tile.index = i;
            tile.button = line[i];
            tile.rect = QRectF(left + i * (tileW + kGap), y, tileW, lineHeight);
            tile.radii = botTileRadii(r, i, lines, count);
            tile.shape = roundedTile(tile.rect, tile.radii);
            tile.marker = botButtonMarker(tile.button);
            const double inset = sideInset(tile.button);
            tile.labelRect = tile.rect.adjusted(inset, kVertical, -inset, -kVertical);
            // One layout per label, the same one its width was measured with: placed centred
            // in the tile when it fits.
            const std::shared_ptr<const ui::LaidText> whole = ui::layText(style, tile.button.text, 0, 1);
            const double natural = whole->naturalWidth();
            if (natural <= tile.labelRect.width() + 0.5) {
                tile.label = whole;
            } else if (tile.labelRect.width() > 1) {
                // Too long for its tile: drawn once here, its end faded out.
                const QSize size(int(std::ceil(tile.labelRect.width() * ratio)), int(std::ceil(tile.labelRect.height() * ratio)));
                tile.faded = QImage(size, QImage::Format_ARGB32_Premultiplied);
                // Set before the painter is opened, so drawing below is in logical units while the
                // pixels match the screen's ratio.
                tile.faded.setDevicePixelRatio(ratio);
                tile.faded.fill(Qt::transparent);
                QPainter painter(&tile.faded);
                whole->draw(painter, QRectF(0, 0, natural + 2, tile.labelRect.height()), Qt::AlignLeft, Qt::white);
                // DestinationIn multiplies what is already drawn by the gradient's alpha, so the
                // last 20 px of the label run out to nothing. Pixels left of the filled rectangle
                // stay as they are.
                painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                const double w = tile.labelRect.width();
                QLinearGradient gradient(w - kFade, 0, w, 0);
                gradient.setColorAt(0, Qt::black);
                gradient.setColorAt(1, Qt::transparent);
                painter.fillRect(QRectF(w - kFade, 0, kFade, tile.labelRect.height()), gradient);
            }
            out.tiles.push_back(std::move(tile));
        }
        y += lineHeight;
    }
    out.bottom = y + 2;
    return out;
}

// ---- presses -------------------------------------------------------------------------------------

BotKeyboardPresses::BotKeyboardPresses(QObject *parent) : QObject(parent), m_spin(new QTimer(this))
{
    m_spin->setInterval(16);
    connect(m_spin, &QTimer::timeout, this, [this] {
        QSet<QString> keys;
        // Dropping the last two parts, row and index, leaves the message key even if it contains
        // slashes itself: "a/b/1/2" gives "a/b". The set repaints a message once however many of
        // its tiles are busy, and keeps m_busy out of the loop that emits.
        for (const QString &id : std::as_const(m_busy))
            keys.insert(id.section(QLatin1Char('/'), 0, -3));
        for (const QString &key : std::as_const(keys))
            emit repaint(key);
    });
}

bool BotKeyboardPresses::busy(const QString &messageKey, int row, int index) const
{
    return m_busy.contains(tileId(messageKey, row, index));
}

bool BotKeyboardPresses::anyBusy(const QString &messageKey) const
{
    // The slash ends the key, so "12" does not match a busy tile of message "123".
    const QString prefix = messageKey + QLatin1Char('/');
    return std::any_of(m_busy.begin(), m_busy.end(), [&](const QString &id) { return id.startsWith(prefix); });
}

void BotKeyboardPresses::tap(MessagePtr message, const BotTile &tile)
{
    if (!message || !m_press)
        return;
    const QString key = messageKey(*message);
    const QString id = tileId(key, tile.row, tile.index);
    if (m_busy.contains(id))
        return; // a press of this tile still runs
    // Marked before the press starts, because the coroutine runs at once up to its first
    // suspension. A press that finishes straight away must find its id here to remove, or the tile
    // would stay busy.
    m_busy.insert(id);
    m_spin->start();
    emit repaint(key);
    startDetached(run(std::move(message), id, tile.button), QStringLiteral("BotKeyboard.press"));
}

// Parameters are taken by value because the coroutine can outlive the layout that held the tile.
// The QPointer covers the keyboard's own object being destroyed during the wait: settle then
// touches no member. The last press to settle stops the timer.
QCoro::Task<> BotKeyboardPresses::run(MessagePtr message, QString id, InlineButton button)
{
    QPointer<BotKeyboardPresses> self(this);
    const QString key = messageKey(*message);
    auto settle = [&] {
        if (!self)
            return;
        m_busy.remove(id);
        if (m_busy.isEmpty())
            m_spin->stop();
        emit repaint(key);
    };
    try {
        co_await m_press(std::move(message), std::move(button));
    } catch (...) {
        settle();
        throw; // passed on unchanged
    }
    settle();
}

double BotKeyboardPresses::spinnerPhase() const
{
    // Taken from the clock rather than kept per tile, so busy tiles turn in step, once a second:
    // 250 ms into a second gives 0.25.
    return double(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
}

void paintBotKeyboard(QPainter &painter, const BotKeyboardLayout &layout, const QColor &fill,
                      const BotKeyboardPresses *presses, const QString &messageKey)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor markerColour(255, 255, 255, int(0.75 * 255));
    for (const BotTile &tile : layout.tiles) {
        painter.fillPath(tile.shape, fill);
        const bool busy = presses && presses->busy(messageKey, tile.row, tile.index);
        painter.setOpacity(busy ? 0.25 : 1.0);
        if (tile.label)
            tile.label->draw(painter, tile.labelRect, Qt::AlignCenter, Qt::white);
        else if (!tile.faded.isNull())
            painter.drawImage(tile.labelRect.topLeft(), tile.faded);
        painter.setOpacity(1.0);
        if (!tile.marker.isEmpty())
            ui::drawIcon(painter, QRectF(tile.rect.right() - 6 - 11, tile.rect.top() + 5, 11, 11), tile.marker,
                         markerColour, 11);
        if (busy) {
            const QRectF spinner(tile.rect.center() - QPointF(8, 8), QSizeF(16, 16));
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // drawArc counts in sixteenths of a degree, anticlockwise, so the minus makes the
            // three-quarter arc turn clockwise: phase 0.25 starts it at -1440, that is -90
            // degrees.
            const int start = int(-presses->spinnerPhase() * 360 * 16);
            painter.drawArc(spinner.adjusted(1, 1, -1, -1), start, 270 * 16);
        }
    }
    painter.restore();
}

} // namespace quillmar::chat
