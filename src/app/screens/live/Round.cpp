/*
 * Draws a round button with a label and animates its fill when its description changes. The static
 * functions derive the wanted colours from a RoundOptions; setOptions applies the icon and text
 * directly and leaves the fill to a QVariantAnimation. That animation writes m_fill, which the
 * circle reads through a pointer each time it paints, so one field holds the colour on screen.
 */
#include "screens/live/Round.h"

#include "platform/Haptics.h"
#include "ui/Accessible.h"
#include "ui/Icon.h"
#include "ui/Text.h"
#include "widgets/Motion.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillmar::live {

namespace {

QColor white(int alpha = 255)
{
    QColor c(Qt::white);
    c.setAlpha(alpha);
    return c;
}

// The circle: its fill comes from the button, its icon is a child in the middle.
class Circle : public QWidget {
public:
    // `fill` is borrowed, not copied: it points at the button's m_fill, so a new colour needs only
    // an update() of the circle.
    explicit Circle(const QColor *fill, QWidget *parent = nullptr) : QWidget(parent), m_fill(fill)
    {
        setFixedSize(Round::kCircle, Round::kCircle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_fill);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    const QColor *m_fill;
};

} // namespace

// A given colour wins over `active`. Without one, on is opaque white and off is white at alpha
// 0x1F, 31 of 255 or about 12%.
QColor Round::fillFor(const RoundOptions &options)
{
    if (options.color)
        return *options.color;
    return options.active ? white() : white(0x1F);
}

QColor Round::iconColourFor(const RoundOptions &options)
{
    return !options.color && options.active ? QColor(Qt::black) : white();
}

// m_options is declared before m_fill and so is initialised first; fillFor reads it here, and
// swapping the two fields would hand it an unbuilt object.
Round::Round(RoundOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_fill(fillFor(m_options)), m_blend(new QVariantAnimation(this))
{
    auto *content = new QWidget;
    content->setAccessibleName(m_options.label);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    m_circle = new Circle(&m_fill, content);
    m_icon = new ui::Icon(m_options.icon, kIcon, m_circle);
    m_icon->setColor(iconColourFor(m_options));
    const QSize iconSize = m_icon->sizeHint();
    // Centres the icon by hand, as the circle has no layout: a 26 × 26 hint gives (56 - 26) / 2 =
    // 15 on both axes.
    m_icon->move((kCircle - iconSize.width()) / 2, (kCircle - iconSize.height()) / 2);
    column->addWidget(m_circle, 0, Qt::AlignHCenter);
    m_label = new ui::Text(m_options.label, ui::Text::Role::bodySmall, content);
    m_label->setColor(white(0xB3));
    m_label->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_label, 0, Qt::AlignHCenter);

    m_pressable = new widgets::Pressable(content, [this] { tapped(); }, kPressedScale, this);
    auto *holder = new QHBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(m_pressable, 0, Qt::AlignHCenter | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    m_blend->setDuration(kBlendMs);
    m_blend->setEasingCurve(QEasingCurve::Linear);
    connect(m_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fill = value.value<QColor>();
        m_circle->update();
    });
}

QRect Round::circleRect() const
{
    return QRect(m_circle->mapTo(this, QPoint(0, 0)), m_circle->size());
}

void Round::setOptions(RoundOptions options)
{
    const QColor target = fillFor(options);
    m_options = std::move(options);
    // The icon and its colour change at once; the fill blends from what is drawn now.
    m_icon->setName(m_options.icon);
    m_icon->setColor(iconColourFor(m_options));
    m_label->setText(m_options.label);
    m_pressable->setAccessibleName(m_options.label);
    // Compares with where the fill is heading, not with the colour of this instant. The same
    // description given again in mid-blend therefore lets the blend run on instead of starting its
    // 180 ms anew.
    if (target == (m_blend->state() == QAbstractAnimation::Running ? m_blend->endValue().value<QColor>() : m_fill))
        return;
    // The running blend is stopped before its ends change. The new one starts from m_fill, the
    // colour last drawn, so turning back halfway shows no jump.
    m_blend->stop();
    m_blend->setStartValue(m_fill);
    m_blend->setEndValue(target);
    m_blend->start();
}

void Round::tapped()
{
    haptics().selectionClick(); // feedback only: nothing waits for it
    if (m_options.onTap)
        m_options.onTap();
}

} // namespace quillmar::live
