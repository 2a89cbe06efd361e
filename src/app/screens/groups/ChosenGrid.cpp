/*
 * A wrapping grid of emoji cells that reports what the user wants and leaves the list alone: it
 * emits removeAsked, addAsked and moveAsked, and m_chosen changes only in setChosen(). Cells are
 * painted by the grid, while the crosses and the add cell are child widgets laid over it by
 * place(); both take their positions from cellRectIn(). A drag goes from press through the hold
 * timer to lift(), then moves and release, and endDrag() is the one way out of it.
 */
#include "screens/groups/ChosenGrid.h"

#include "platform/Haptics.h"
#include "theme/Theme.h"
#include "ui/Control.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmar::groups {

namespace {

// The cross on a cell's top right: a 22 × 22 disc in the inverse surface colour, outlined in the
// surface colour, with a close glyph; its tap area reaches 10 further to the left and below.
class Cross : public ui::Control {
public:
    static constexpr int kDisc = 22;
    static constexpr int kReach = 10;

    explicit Cross(const QString &emoji, QWidget *parent) : ui::Control(parent)
    {
        setAccessibleName(QStringLiteral("Take out ") + emoji);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // Bigger than the disc so that it is easier to hit. The disc sits at the top right of this
        // 32 by 32 square, and place() counts on that.
        setFixedSize(kDisc + kReach, kDisc + kReach);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        // Inset by 1 on each side because the outline is 2 wide and centred on the edge: the 20
        // wide ellipse plus 1 all round gives the full 22 without clipping.
        const QRectF disc(kReach + 1, 1, kDisc - 2, kDisc - 2);
        painter.setPen(QPen(scheme.surface, 2));
        painter.setBrush(scheme.inverseSurface);
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, QStringLiteral("close"), scheme.onInverseSurface, 13);
        if (hasVisibleFocus()) {
            QPainterPath ring;
            ring.addEllipse(disc.adjusted(-2, -2, 2, 2));
            ui::drawFocusRing(painter, ring, scheme.primary);
        }
    }
};

// The add cell: an outlined rounded square with a plus.
class AddCell : public ui::Control {
public:
    explicit AddCell(QWidget *parent) : ui::Control(parent)
    {
        setObjectName(QStringLiteral("reactions-add"));
        setAccessibleName(QStringLiteral("Add a reaction"));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        ui::Tooltip::attach(this, QStringLiteral("Add a reaction"));
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        // Inset by half of the 1.5 pen width, so the outline stays inside the widget.
        const QPainterPath shape = ui::roundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), ChosenGrid::kRadius);
        painter.fillPath(shape, ui::withOpacity(scheme.onSurface, overlayOpacity()));
        ink().paint(painter, shape, scheme.onSurface, 0.12);
        painter.setPen(QPen(scheme.outlineVariant, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        ui::drawIcon(painter, QRectF(rect()), QStringLiteral("add"), scheme.primary, 0.42 * width());
        if (hasVisibleFocus())
            ui::drawFocusRing(painter, shape, scheme.primary);
    }
};

} // namespace

ChosenGrid::ChosenGrid(QWidget *parent)
    : QWidget(parent), m_add(new AddCell(this)), m_hold(new QTimer(this)), m_outline(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("reactions-grid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui::followTheme(this);
    // One shot for each press: it fires lift() if the press lasts kHoldMs, and is stopped by an
    // earlier release or by moving away.
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    connect(m_hold, &QTimer::timeout, this, &ChosenGrid::lift);
    m_outline->setDuration(120);
    // The animated value is the opacity of the target's outline, which paintEvent() reads on each
    // repaint.
    m_outline->setStartValue(0.0);
    m_outline->setEndValue(1.0);
    connect(m_outline, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(static_cast<ui::Control *>(m_add), &ui::Control::clicked, this, [this] {
        if (isEnabled())
            emit addAsked();
    });
    rebuild();
}

void ChosenGrid::setChosen(const QStringList &chosen)
{
    // An equal list changes nothing, so a drag in progress survives it.
    if (chosen == m_chosen)
        return;
    // Must come before the list changes: m_dragged and the crosses are indexes into the old list.
    endDrag();
    m_chosen = chosen;
    rebuild();
}

// Shares the width among five cells and four gaps, rounded down, then clamps. After clamping the
// line need not hold five, so cellRectIn() works out the number again.
int ChosenGrid::cellFor(int width)
{
    const int side = int(std::floor((width - 4.0 * kGap) / 5.0));
    return std::clamp(side, kMinCell, kMaxCell);
}

// The emoji ends up at index to of the result, because the insertion happens after the removal:
// moving 0 to 2 in a, b, c, d gives b, c, a, d. A target past the end means the end, and a bad
// from returns the list unchanged.
QStringList ChosenGrid::moved(QStringList list, int from, int to)
{
    if (from < 0 || from >= list.size())
        return list;
    const QString emoji = list.takeAt(from);
    list.insert(std::clamp<qsizetype>(to, 0, list.size()), emoji);
    return list;
}

int ChosenGrid::cell() const
{
    return cellFor(width() - kOverhang);
}

// The overhang is kept free above the first line and at the right, where the crosses stick out
// past their cells. A line of n cells has n - 1 gaps, so one gap is added to the room before
// dividing; at least one cell goes on each line, however narrow the grid.
QRect ChosenGrid::cellRectIn(int index, int width) const
{
    const int room = width - kOverhang;
    const int side = cellFor(room);
    const int perLine = std::max(1, (room + kGap) / (side + kGap));
    return QRect((index % perLine) * (side + kGap), kOverhang + (index / perLine) * (side + kGap), side, side);
}

QRect ChosenGrid::cellRect(int index) const
{
    return cellRectIn(index, width());
}

// Only emoji cells count: a point in a gap or on the add cell gives nothing, so neither can be
// dragged or be a target.
std::optional<int> ChosenGrid::cellAt(const QPointF &point) const
{
    for (int i = 0; i < m_chosen.size(); ++i)
        if (QRectF(cellRect(i)).contains(point))
            return i;
    return std::nullopt;
}

QWidget *ChosenGrid::addCell() const
{
    // isHidden() looks at the cell's own state. isVisible() would also be false while the grid
    // itself is not on screen.
    return m_add->isHidden() ? nullptr : m_add;
}

QWidget *ChosenGrid::crossFor(int index) const
{
    return index >= 0 && index < m_crosses.size() ? m_crosses[index] : nullptr;
}

int ChosenGrid::heightForWidth(int width) const
{
    // The add cell takes a place of its own until the list reaches kLimit, so an empty list still
    // has one cell.
    const int cells = int(m_chosen.size()) + (m_chosen.size() < kLimit ? 1 : 0);
    if (cells == 0)
        return kOverhang;
    // QRect::bottom() is top + height - 1, so the 1 gives the height back: a cell of side 50 at
    // top 6 has its bottom at 55 and needs 56.
    return cellRectIn(cells - 1, width).bottom() + 1;
}

QSize ChosenGrid::sizeHint() const
{
    // At this width the cells come out at exactly kMinCell, five to a line.
    const int width = 5 * kMinCell + 4 * kGap + kOverhang;
    return {width, heightForWidth(width)};
}

void ChosenGrid::rebuild()
{
    // A cross may be the one whose press asked for this: it goes once its press is over.
    for (QWidget *cross : std::as_const(m_crosses)) {
        cross->hide();
        cross->deleteLater();
    }
    m_crosses.clear();
    for (int i = 0; i < m_chosen.size(); ++i) {
        auto *cross = new Cross(m_chosen[i], this);
        cross->setObjectName(QStringLiteral("reactions-take-out-%1").arg(i));
        // Copied into the handler, so the cross names its emoji itself and does not depend on an
        // index into a list that may have changed.
        const QString emoji = m_chosen[i];
        connect(cross, &ui::Control::clicked, this, [this, emoji] {
            if (isEnabled())
                emit removeAsked(emoji);
        });
        // Qt does not show a child that is added to an already visible parent until it is asked
        // to.
        cross->show();
        m_crosses << cross;
    }
    m_add->setVisible(m_chosen.size() < kLimit);
    place();
    updateGeometry();
    update();
}

void ChosenGrid::place()
{
    for (int i = 0; i < m_crosses.size(); ++i) {
        const QRect box = cellRect(i);
        // The disc's top right stands 6 past the cell's top right corner.
        m_crosses[i]->move(box.right() + 1 + kOverhang - Cross::kDisc - Cross::kReach, box.top() - kOverhang);
        m_crosses[i]->raise();
    }
    // The first place after the last emoji. Its geometry is set even while it is hidden.
    m_add->setGeometry(cellRect(int(m_chosen.size())));
}

void ChosenGrid::resizeEvent(QResizeEvent *)
{
    place();
}

// A grid disabled in mid-drag drops the drag without asking for a move.
void ChosenGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endDrag();
    QWidget::changeEvent(event);
}

// Serves both the cells at rest and the lifted copy; the emoji is sized from the box, so it grows
// along with the lifted face.
void ChosenGrid::paintFace(QPainter &painter, const QRectF &box, const QString &emoji, bool lifted) const
{
    const theme::ColorScheme scheme = ui::schemeOf(this);
    painter.fillPath(ui::roundedRect(box, kRadius), lifted ? scheme.primaryContainer : scheme.surfaceContainerHighest);
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = box.width() / 2;
    style.lineHeight = 1.1;
    ui::drawText(painter, box, style, emoji, Qt::AlignCenter, 1, scheme.onSurface);
}

void ChosenGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    for (int i = 0; i < m_chosen.size(); ++i) {
        const QRectF box = cellRect(i);
        // The cell being dragged stays in its place, faded, while its copy follows the pointer.
        painter.setOpacity(m_dragged == i ? 0.25 : 1.0);
        paintFace(painter, box, m_chosen[i], false);
        painter.setOpacity(1.0);
        if (m_target == i) {
            painter.setOpacity(m_outline->currentValue().toDouble());
            painter.setPen(QPen(scheme.primary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ui::roundedRect(box.adjusted(1, 1, -1, -1), kRadius));
            painter.setOpacity(1.0);
        }
    }
    if (m_dragged) {
        // The lifted face, 1.12 times its size, held where the pointer took it.
        const double side = cell() * 1.12;
        // Scaled like the face so that the same spot stays under the pointer: taken 10 from the
        // cell's left edge, it is held 11.2 from the edge of the larger copy.
        const QPointF grab = m_grab * 1.12;
        paintFace(painter, QRectF(m_pointer - grab, QSizeF(side, side)), m_chosen[*m_dragged], true);
    }
}

void ChosenGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled() || m_dragged) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Only remembers the cell; nothing is lifted until the hold timer fires.
    m_pressed = cellAt(event->position());
    if (!m_pressed) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_hold->start();
    event->accept();
}

// Turns a held press into a drag. The checks are repeated because the timer fires later than the
// press.
void ChosenGrid::lift()
{
    if (!m_pressed || !isEnabled() || *m_pressed >= m_chosen.size())
        return;
    m_dragged = m_pressed;
    // Where in the cell it was taken, measured before enlarging; paintEvent() scales it.
    m_grab = m_pressAt - QPointF(cellRect(*m_dragged).topLeft());
    m_pointer = m_pressAt;
    if (QWidget *cross = crossFor(*m_dragged))
        cross->hide();
    haptics().mediumImpact();
    // Sends the mouse events here until endDrag(), so that the release arrives even when the
    // pointer has left the grid.
    grabMouse();
    update();
}

void ChosenGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragged) {
        // Moving away before the hold ends is not a hold.
        if (m_pressed && (event->position() - m_pressAt).manhattanLength() > QApplication::startDragDistance()) {
            m_hold->stop();
            m_pressed.reset();
        }
        return;
    }
    m_pointer = event->position();
    const std::optional<int> over = cellAt(m_pointer);
    // The dragged cell is no target for itself, so letting go over it, or over no cell, moves
    // nothing.
    setTarget(over && *over != *m_dragged ? over : std::nullopt);
    update();
}

void ChosenGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // A release before the hold ends is just a tap, and the cell does nothing with it. Releasing
    // another button during a drag leaves the drag going.
    m_hold->stop();
    m_pressed.reset();
    if (!m_dragged || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int from = *m_dragged;
    // Copied first because endDrag() clears both. The signal goes out only after the drag is over,
    // so a handler may call setChosen() straight away.
    const std::optional<int> to = m_target;
    endDrag();
    if (to && isEnabled())
        emit moveAsked(from, *to);
}

void ChosenGrid::setTarget(std::optional<int> index)
{
    // Moves within the same cell end here, so the outline does not start fading in again with each
    // of them.
    if (index == m_target)
        return;
    m_target = index;
    m_outline->stop();
    if (m_target)
        m_outline->start();
}

// Can be called at any time: it always cancels a pending hold, and undoes the rest only if
// something was lifted. The cross is brought back before m_dragged is cleared, since its index
// comes from there.
void ChosenGrid::endDrag()
{
    m_hold->stop();
    m_pressed.reset();
    if (!m_dragged)
        return;
    if (QWidget *cross = crossFor(*m_dragged))
        cross->show();
    m_dragged.reset();
    m_target.reset();
    m_outline->stop();
    // The grab may have passed to another widget meanwhile, and is released only if it is still
    // the grid's.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    update();
}

} // namespace quillmar::groups
