/*
 * Animates the scheme that widgets paint with when the current theme changes, and offers small
 * colour helpers. One process-wide animator listens to CurrentTheme, blends from the scheme last
 * drawn to the new one and emits frame() after each step. Widgets registered through followTheme
 * then repaint, and their paint code fetches the blended colours again through schemeOf.
 */
#include "ui/Look.h"

#include <QVariantAnimation>
#include <QWidget>

namespace quillmar::ui {

ThemeAnimator &ThemeAnimator::instance()
{
    static ThemeAnimator *animator = new ThemeAnimator; // lives for the process
    return *animator;
}

ThemeAnimator::ThemeAnimator()
{
    const auto &scheme = theme::CurrentTheme::instance().theme().scheme;
    m_from = m_to = m_scheme = scheme;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(int(theme::motion::kThemeChange.count()));
    m_animation->setEasingCurve(theme::motion::easeOutCubic());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scheme = theme::ColorScheme::lerp(m_from, m_to, value.toDouble());
        emit frame();
    });
    // Ends on the exact target rather than on a blended value.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_scheme = m_to;
        emit frame();
    });
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &ThemeAnimator::onChanged);
}

bool ThemeAnimator::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ThemeAnimator::onChanged()
{
    m_from = m_scheme; // a change mid-change starts from what is on screen
    m_to = theme::CurrentTheme::instance().theme().scheme;
    m_animation->stop();
    m_animation->start();
}

const theme::Theme &lookOf(const QWidget *widget)
{
    return theme::themeOf(widget);
}

theme::ColorScheme schemeOf(const QWidget *widget)
{
    const theme::Theme &look = theme::themeOf(widget);
    // Themes are compared by address: a subtree with a theme object of its own gets that theme's
    // fixed scheme, even while the app's theme is mid-change.
    if (&look == &theme::CurrentTheme::instance().theme())
        return ThemeAnimator::instance().scheme();
    return look.scheme;
}

void followTheme(QWidget *widget)
{
    QObject::connect(&ThemeAnimator::instance(), &ThemeAnimator::frame, widget, qOverload<>(&QWidget::update));
}

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return colour;
}

// The result keeps the bottom's alpha. Black under opaque white at 0.25 gives 0.25 in each colour
// channel.
QColor blend(const QColor &bottom, const QColor &top, double opacity)
{
    const double a = std::clamp(opacity * top.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(float(bottom.redF() * (1 - a) + top.redF() * a),
                            float(bottom.greenF() * (1 - a) + top.greenF() * a),
                            float(bottom.blueF() * (1 - a) + top.blueF() * a), bottom.alphaF());
}

} // namespace quillmar::ui
