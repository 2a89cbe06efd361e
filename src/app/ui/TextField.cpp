/*
 * Draws an outlined box around a frameless QLineEdit: the edit handles typing, caret and
 * selection, while the widget paints the outline, label, hint, icon and the text below. Setters
 * store a value and call refresh(), which pushes palette, font and alignment into the edit, starts
 * the label's motion and ends in placeEdit(). What is painted is worked out afresh from the stored
 * texts, the edit's focus and text, the hover flag and the enabled flag, so a change in one of
 * these has to lead to a refresh or an update. Setters that can change the height also call
 * updateGeometry(), so that a layout asks heightForWidth() again.
 */
#include "ui/TextField.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::ui {

namespace {
// The side inset of the typed text, the supporting text and the counter, and the x at which the
// label ends up once it floats.
constexpr int kPadding = 16;
constexpr int kTop = 8; // room above the box for the floating label
constexpr int kSupportingGap = 4;
constexpr int kMaxSupportingLines = 3;
constexpr int kIcon = 24;        // a leading icon, 12 in from the box's edge
constexpr int kIconLeft = 12;
constexpr int kCounterGap = 16; // between the supporting text and the counter
} // namespace

TextField::TextField(QWidget *parent) : QWidget(parent)
{
    // Makes Qt send the HoverEnter and HoverLeave events that event() turns into m_hovered.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The text under the box wraps, so the height depends on the width the layout gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus goes to the edit, not to this widget, so its focus changes are seen through
    // eventFilter().
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    // The field is brought up to date before the signal goes out, so a listener already finds the
    // new alignment and label target. The signal also follows a setText() that changes the text.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        refresh();
        emit textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::submitted);
    m_floatMotion = new QVariantAnimation(this);
    m_floatMotion->setDuration(150);
    m_floatMotion->setEasingCurve(theme::motion::standard());
    connect(m_floatMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_float = v.toDouble();
        update();
    });
    // Colours and font are copied into the edit, so a repaint alone would not bring a theme change
    // to the typed text.
    connect(&ThemeAnimator::instance(), &ThemeAnimator::frame, this, &TextField::refresh);
    refresh();
    m_float = isLabelFloating() ? 1 : 0;
}

void TextField::setLabel(const QString &label)
{
    m_label = label;
    m_edit->setAccessibleName(label);
    refresh();
}

void TextField::setHint(const QString &hint)
{
    m_hint = hint;
    refresh();
}

void TextField::setHelperText(const QString &helper)
{
    m_helper = helper;
    updateGeometry();
    refresh();
}

void TextField::setErrorText(const QString &error)
{
    m_error = error;
    // The accessible description follows the same choice as supportingText(): the error, or the
    // helper when there is none.
    m_edit->setAccessibleDescription(error.isEmpty() ? m_helper : error);
    updateGeometry();
    refresh();
}

void TextField::setLeadingIcon(const QString &name)
{
    m_leading = name;
    refresh();
}

void TextField::setCounterShown(bool shown)
{
    m_counter = shown;
    updateGeometry();
    refresh();
}

// Gives for example "5/32" for five typed characters and a limit of 32. QString::size() counts
// UTF-16 units, so a character outside the basic plane, such as most emoji, counts as two.
QString TextField::counterText() const
{
    if (!m_counter)
        return {};
    return QString::number(m_edit->text().size()) + QLatin1Char('/') + QString::number(m_edit->maxLength());
}

// 16 without an icon; with one, 12 + 24 + 16 = 52, which leaves 16 between the icon and the text.
double TextField::textLeft() const
{
    return m_leading.isEmpty() ? kPadding : kIconLeft + kIcon + 16;
}

void TextField::setObscured(bool obscured)
{
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setTextStyle(std::optional<theme::TextStyle> style)
{
    m_textStyle = std::move(style);
    refresh();
}

void TextField::setCentred(bool centred)
{
    m_centred = centred;
    refresh();
}

// Centred, the rectangle is only as wide as the hint, capped at the edit's width. With the edit at
// x 16 and 200 wide, a hint of 60 starts at 116 - 30 = 86. placeEdit() reads this to put the caret
// there, so the edit's geometry has to be set before the call.
QRectF TextField::hintRect() const
{
    const QRectF edit(m_edit->geometry());
    if (!m_centred)
        return edit;
    const theme::TextStyle hint = m_textStyle ? *m_textStyle : lookOf(this).textField.hint;
    const double width = std::min(edit.width(), textSize(hint, m_hint).width());
    return {edit.center().x() - width / 2, edit.top(), width, edit.height()};
}

// The order of the tests is the precedence: disabled beats an error, an error beats plain focus,
// and focus beats hover. An error keeps its own focused form so that outlineWidth() can still
// thicken the line.
TextField::State TextField::state() const
{
    if (!isEnabled())
        return State::Disabled;
    const bool focused = m_edit->hasFocus();
    if (!m_error.isEmpty())
        return focused ? State::FocusedError : State::Error;
    if (focused)
        return State::Focused;
    return m_hovered ? State::Hovered : State::Idle;
}

// Read from the edit's live focus and text; m_float follows later as the animation runs.
bool TextField::isLabelFloating() const
{
    return !m_label.isEmpty() && (m_edit->hasFocus() || !m_edit->text().isEmpty());
}

// A resting label occupies the place of the hint, so with a label the hint waits for focus, which
// sends the label up.
bool TextField::isHintVisible() const
{
    if (m_hint.isEmpty() || !m_edit->text().isEmpty())
        return false;
    return m_label.isEmpty() || m_edit->hasFocus();
}

QString TextField::supportingText() const
{
    return m_error.isEmpty() ? m_helper : m_error;
}

QColor TextField::outlineColour() const
{
    const auto s = schemeOf(this);
    switch (state()) {
    case State::Disabled:
        return withOpacity(s.onSurface, 0.12);
    case State::Error:
    case State::FocusedError:
        return s.error;
    case State::Focused:
        return s.primary;
    case State::Hovered:
        return s.onSurface;
    case State::Idle:
        break;
    }
    return s.outline;
}

double TextField::outlineWidth() const
{
    const State st = state();
    const double base = lookOf(this).textField.borderWidth;
    return st == State::Focused || st == State::FocusedError ? base + 1 : base;
}

// The counter takes its width plus a gap from the room for the text: at 280 wide with a 40 wide
// counter, the text wraps within 280 - 32 - 56 = 192. Without a text the counter is measured
// instead, and the height of a "0" is the least that is reserved. Returns 0 when nothing stands
// under the box.
int TextField::supportingHeight(int width) const
{
    const QString text = supportingText();
    const QString counter = counterText();
    if (text.isEmpty() && counter.isEmpty())
        return 0;
    const auto &look = lookOf(this);
    const double counterWidth = counter.isEmpty() ? 0 : textSize(look.textTheme.bodySmall, counter).width() + kCounterGap;
    const double lines = std::max(textSize(look.textTheme.bodySmall, text.isEmpty() ? counter : text,
                                           width - 2 * kPadding - counterWidth, kMaxSupportingLines)
                                      .height(),
                                  textSize(look.textTheme.bodySmall, QStringLiteral("0")).height());
    return kSupportingGap + int(std::ceil(lines));
}

// 8 + 56 = 64 when nothing stands under the box; supporting text adds its gap and its lines.
int TextField::heightForWidth(int width) const
{
    return kTop + boxHeight + supportingHeight(width);
}

QSize TextField::sizeHint() const
{
    return {280, heightForWidth(280)};
}

// Counts the label's room and the box, not the text below, whose height depends on the width.
QSize TextField::minimumSizeHint() const
{
    return {120, kTop + boxHeight};
}

// Runs on keystrokes, focus changes and theme frames, so it must be harmless to repeat. It needs
// m_edit and m_floatMotion, which is why the constructor calls it after creating both.
void TextField::refresh()
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    // Starts from the edit's present palette, so roles not set here keep their colours. The
    // transparent base lets the painted box and hint show through.
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, isEnabled() ? s.onSurface : withOpacity(s.onSurface, 0.38));
    palette.setColor(QPalette::Highlight, withOpacity(s.primary, 0.4));
    palette.setColor(QPalette::HighlightedText, s.onSurface);
    m_edit->setPalette(palette);
    m_edit->setFont((m_textStyle ? *m_textStyle : look.textTheme.bodyLarge).font());
    m_edit->setAutoFillBackground(false);
    if (m_centred) {
        // Empty, the caret stands where the hint begins; with text, the text is centred.
        const bool empty = m_edit->text().isEmpty() && !m_hint.isEmpty();
        m_edit->setAlignment(empty ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }
    const double target = isLabelFloating() ? 1 : 0;
    // A motion already running to the same target is left alone; restarting it on each keystroke
    // or theme frame would keep putting off its end. A turn starts from the present position:
    // focus lost at 0.6 runs from 0.6 back to 0. A hidden field takes the end position at once.
    if (m_floatMotion->endValue().toDouble() != target || m_floatMotion->state() != QAbstractAnimation::Running) {
        if (m_float != target) {
            m_floatMotion->stop();
            m_floatMotion->setStartValue(m_float);
            m_floatMotion->setEndValue(target);
            if (isVisible())
                m_floatMotion->start();
            else
                m_float = target;
        }
    }
    placeEdit();
    update();
}

// Centres the edit vertically in the box. By default it is 24 high and starts at 8 + (56 - 24) / 2
// = 24. A text style with a 40 pixel line gives min(48, 44) = 44 and a top of 14, so large text
// never outgrows the box.
void TextField::placeEdit()
{
    const int editHeight = m_textStyle ? std::min(boxHeight - 8, int(std::ceil(m_textStyle->lineHeightPx())) + 4) : 24;
    const int left = int(textLeft());
    // The width stops at 0 when the field is narrower than its insets.
    m_edit->setGeometry(left, kTop + (boxHeight - editHeight) / 2, std::max(0, width() - left - kPadding), editHeight);
    // The hint's left is in the field's coordinates and the margin in the edit's, hence the
    // subtraction of x(). A hint starting at 86 over an edit at 16 gives a margin of 86 - 16 - 1 =
    // 69. Once there is text the margin has to go, or the text would be centred in the remaining
    // width only.
    if (m_centred && m_edit->text().isEmpty() && !m_hint.isEmpty()) {
        // The edit's own left margin, then the hint's start.
        const int left = int(std::floor(hintRect().left())) - m_edit->x() - 1;
        m_edit->setTextMargins(std::max(0, left), 0, 0, 0);
    } else {
        m_edit->setTextMargins(0, 0, 0, 0);
    }
}

void TextField::resizeEvent(QResizeEvent *)
{
    placeEdit();
}

bool TextField::event(QEvent *event)
{
    // Hover changes nothing but the outline's colour, so a repaint is enough.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    return QWidget::event(event);
}

// Only watches: the base class returns false, so the edit still gets its focus event. Qt has
// already moved the focus by then, so hasFocus() gives the new answer inside refresh().
bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void TextField::changeEvent(QEvent *event)
{
    // The edit's text colour is chosen from isEnabled() in refresh() and has to be pushed again.
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QWidget::changeEvent(event);
}

// A press beside the edit, on the icon or the padding for instance, still starts typing.
void TextField::mousePressEvent(QMouseEvent *)
{
    m_edit->setFocus(Qt::MouseFocusReason);
}

void TextField::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineWidth = outlineWidth();
    // A pen is centred on its path, so the box is drawn in by half the line width; a 2 pixel
    // outline then stays inside the widget instead of being cut off at the sides.
    const QRectF box = QRectF(0, kTop, width(), boxHeight).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const QColor colour = outlineColour();
    const double t = m_float;

    // The label moves from inside the box (body large) onto its top edge (body small).
    const theme::TextStyle resting = look.textTheme.bodyLarge;
    const theme::TextStyle floating = look.textTheme.bodySmall;
    theme::TextStyle labelStyle = resting;
    labelStyle.size = resting.size + (floating.size - resting.size) * t;
    labelStyle.lineHeight = 1.2;
    const QSizeF labelSize = textSize(labelStyle, m_label, width() - textLeft() - kPadding);
    const double gap = look.textField.gapPadding;

    // The clip must be gone before the label is drawn, since the label stands in the very gap that
    // was cut out.
    painter.save();
    if (!m_label.isEmpty() && t > 0) {
        // Cut the gap for the floating label out of the outline.
        QRegion clip(rect());
        // The gap opens along with the motion. A label 40 wide with a padding of 4 needs 48 in the
        // end and 24 at t = 0.5. toAlignedRect() rounds outwards, because a QRegion holds whole
        // pixels.
        const double gapWidth = (labelSize.width() + 2 * gap) * t;
        clip -= QRegion(QRectF(kPadding - gap, kTop - 2, gapWidth, lineWidth + 4).toAlignedRect());
        painter.setClipRegion(clip);
    }
    painter.setPen(QPen(colour, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(box, look.textField.borderRadius));
    painter.restore();

    if (!m_label.isEmpty()) {
        // Resting, the label's middle lies at 8 + 28 = 36, the middle of the box; floating, it
        // lies at 8, on the top edge. A label 16 high thus ends at y = 0, just inside the widget.
        const double restingY = kTop + boxHeight / 2.0 - labelSize.height() / 2;
        const double floatingY = kTop - labelSize.height() / 2;
        const double y = restingY + (floatingY - restingY) * t;
        // In effect the label shares the outline's colour while focused or in error, is faded
        // while disabled, and is muted otherwise.
        QColor labelColour = state() == State::Idle || state() == State::Hovered ? s.onSurfaceVariant : colour;
        if (state() == State::Disabled)
            labelColour = withOpacity(s.onSurface, 0.38);
        if (!m_edit->hasFocus() && m_error.isEmpty() && isEnabled())
            labelColour = s.onSurfaceVariant;
        // Resting, the label stands where the text begins; floating, on the outline's gap.
        const double x = textLeft() + (kPadding - textLeft()) * t;
        drawText(painter, QRectF(x, y, width() - x - kPadding, labelSize.height()), labelStyle, m_label,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, labelColour);
    }
    if (!m_leading.isEmpty())
        drawIcon(painter, QRectF(kIconLeft, kTop + (boxHeight - kIcon) / 2.0, kIcon, kIcon), m_leading,
                 isEnabled() ? s.onSurfaceVariant : withOpacity(s.onSurface, 0.38), kIcon);
    if (isHintVisible()) {
        theme::TextStyle hint = look.textField.hint;
        if (m_textStyle)
            hint = m_textStyle->withColor(s.onSurfaceVariant);
        drawText(painter, hintRect(), hint, m_hint, Qt::AlignLeft | Qt::AlignVCenter, 1);
    }
    const QString supporting = supportingText();
    const QString counter = counterText();
    const double top = kTop + boxHeight + kSupportingGap;
    double counterWidth = 0;
    if (!counter.isEmpty()) {
        counterWidth = textSize(look.textTheme.bodySmall, counter).width() + 1;
        drawText(painter, QRectF(width() - kPadding - counterWidth, top, counterWidth, height() - top),
                 look.textTheme.bodySmall, counter, Qt::AlignRight | Qt::AlignTop, 1,
                 isEnabled() ? s.onSurfaceVariant : withOpacity(s.onSurface, 0.38));
        // Added after the counter is drawn, so the gap narrows only the supporting text.
        counterWidth += kCounterGap;
    }
    if (!supporting.isEmpty()) {
        const QColor fg = !m_error.isEmpty() ? s.error : isEnabled() ? s.onSurfaceVariant : withOpacity(s.onSurface, 0.38);
        drawText(painter, QRectF(kPadding, top, width() - 2 * kPadding - counterWidth, height() - top),
                 look.textTheme.bodySmall, supporting, Qt::AlignLeft | Qt::AlignTop, kMaxSupportingLines, fg);
    }
}

} // namespace quillmar::ui
