#pragma once
// How the kit's widgets read the theme. Colours come from `schemeOf(widget)`: the theme of the
// widget's subtree (theme::themeOf), and for the app's current theme the scheme of the moment
// while a light/dark change animates (320 ms, ease-out cubic). `followTheme(widget)` repaints a
// widget on every frame of that change.

#include "theme/Theme.h"

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace quillmar::ui {

class ThemeAnimator : public QObject {
    Q_OBJECT
public:
    static ThemeAnimator &instance();
    // The current theme's scheme as it is drawn now (mid-change: a blend of old and new).
    const theme::ColorScheme &scheme() const { return m_scheme; }
    bool isAnimating() const;

signals:
    void frame();

private:
    ThemeAnimator();
    void onChanged();

    theme::ColorScheme m_from;
    theme::ColorScheme m_to;
    theme::ColorScheme m_scheme;
    QVariantAnimation *m_animation;
};

const theme::Theme &lookOf(const QWidget *widget);
theme::ColorScheme schemeOf(const QWidget *widget);
void followTheme(QWidget *widget);

// A colour at an opacity (multiplied with its own alpha).
QColor withOpacity(QColor colour, double opacity);
// `top` at `opacity` composited over the opaque `bottom`.
QColor blend(const QColor &bottom, const QColor &top, double opacity);

} // namespace quillmar::ui
