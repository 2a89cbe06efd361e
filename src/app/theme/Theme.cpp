/*
 * Builds themes, decides which theme a widget paints with, and computes the fonts, curves and
 * page-transition values that go with them. A theme grows in steps: fixed overrides are laid on
 * the seed scheme, the text styles take their colours from that scheme, and the component styles
 * draw on both. CurrentTheme holds the app-wide theme and signals a change of brightness. themeOf
 * prefers an override found on the widget or its nearest ancestor and falls back to the current
 * theme. Overrides are stored as bare addresses, so a theme set that way has to outlive its use.
 */
#include "theme/Theme.h"
#include "theme/MotionCurves.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QPointF>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace quillmar::theme {

namespace {

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }
QColor hex(QRgb argb) { return QColor::fromRgba(argb); }

// A colour with the given opacity, rounded to a whole alpha as the painter stores it.
QColor withOpacity(QColor color, double opacity)
{
    // Replaces the colour's own alpha instead of multiplying it. For example, 0.38 gives 96.9,
    // stored as 97.
    color.setAlpha(int(std::lround(255.0 * opacity)));
    return color;
}

// `fg` laid over an opaque `bg`, channel by channel in whole numbers.
QColor alphaBlend(const QColor &fg, const QColor &bg)
{
    // The result is opaque and the alpha of `bg` is ignored. With an alpha of 31, a red of 10 over
    // 255 gives (310 + 57120) / 255 = 225, as whole-number division drops the rest.
    const int a = fg.alpha();
    if (a == 0)
        return bg;
    const int inv = 255 - a;
    auto mix = [&](int f, int b) { return (a * f + inv * b) / 255; };
    return QColor(mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()));
}

// Invalid means never set. A transparent colour is valid and is kept.
QColor orFallback(const QColor &color, const QColor &fallback) { return color.isValid() ? color : fallback; }

ColorScheme schemeFor(Brightness brightness, bool chat)
{
    // Starts with every role filled, so roles not named below keep their seed values, such as
    // error and tertiary. The two branches override different roles: the light one also sets
    // onSurface and the outlines, while the dark one leaves them to the seed.
    ColorScheme s = seedScheme(brightness);
    auto pick = [chat](QColor normal, QColor inChat) { return chat ? inChat : normal; };
    if (brightness == Brightness::Dark) {
        s.primary = hex(0xFF5DCBFA);
        s.onPrimary = hex(0xFF002B44);
        s.primaryContainer = pick(rgb(14, 79, 122), rgb(12, 74, 114));
        s.onPrimaryContainer = hex(0xFFE6F6FF);
        s.secondaryContainer = pick(rgb(23, 58, 85), rgb(16, 49, 74));
        s.onSecondaryContainer = hex(0xFFE6F6FF);
        s.surface = pick(rgb(14, 21, 28), rgb(0, 0, 0));
        s.surfaceContainerLowest = pick(rgb(10, 16, 22), rgb(0, 0, 0));
        s.surfaceContainerLow = pick(rgb(19, 28, 37), rgb(10, 14, 18));
        s.surfaceContainer = pick(rgb(23, 33, 43), rgb(16, 21, 26));
        s.surfaceContainerHigh = pick(rgb(29, 40, 51), rgb(22, 28, 34));
        s.surfaceContainerHighest = pick(rgb(36, 48, 60), rgb(30, 37, 44));
    } else {
        s.primary = hex(0xFF0A7DC2);
        s.onPrimary = rgb(255, 255, 255);
        s.primaryContainer = pick(rgb(203, 227, 244), rgb(201, 228, 246));
        s.onPrimaryContainer = hex(0xFF07314D);
        s.secondaryContainer = pick(rgb(220, 226, 232), rgb(211, 228, 241));
        s.onSecondaryContainer = hex(0xFF0B3A5A);
        s.onSurface = hex(0xFF17212B);
        s.onSurfaceVariant = hex(0xFF4F5C68);
        s.outline = hex(0xFF7C8996);
        s.outlineVariant = pick(rgb(211, 215, 220), rgb(203, 211, 219));
        s.surface = pick(rgb(250, 251, 252), rgb(245, 247, 249));
        s.surfaceContainerLowest = rgb(255, 255, 255);
        s.surfaceContainerLow = pick(rgb(241, 243, 245), rgb(237, 240, 243));
        s.surfaceContainer = pick(rgb(235, 237, 240), rgb(230, 234, 238));
        s.surfaceContainerHigh = pick(rgb(228, 231, 234), rgb(223, 228, 233));
        s.surfaceContainerHighest = pick(rgb(220, 224, 228), rgb(216, 222, 228));
    }
    return s;
}

// Colour is part of the style, so a text theme belongs to the scheme it was built from.
// chatStyle() below is the counterpart with even leading off.
TextStyle style(double size, int weight, double letterSpacing, double lineHeight, const QColor &color)
{
    TextStyle t;
    t.families = fonts::textFamilies();
    t.size = size;
    t.weight = weight;
    t.letterSpacing = letterSpacing;
    t.lineHeight = lineHeight;
    t.evenLeading = true;
    t.color = color;
    return t;
}

// The shared base of the button kinds, which differ in ink, fill, corner, size, padding and
// outline. disabledSide and sideWidth are set even when `side` is empty, so they do not tell
// whether a button has an outline.
ButtonStyle baseButton(const ColorScheme &scheme, const TextTheme &text, const QColor &foreground,
                       std::optional<QColor> fill, double corner = 14, QSizeF minimumSize = QSizeF(-1, 48),
                       QMarginsF padding = QMarginsF(20, 0, 20, 0), std::optional<QColor> side = std::nullopt)
{
    ButtonStyle b;
    b.label = Buttons::words(text);
    b.fill = fill;
    b.disabledFill = withOpacity(scheme.onSurface, 0.08);
    b.foreground = foreground;
    b.disabledForeground = withOpacity(scheme.onSurface, 0.38);
    b.padding = padding;
    b.minimumSize = minimumSize;
    b.cornerRadius = corner;
    b.side = side;
    b.disabledSide = withOpacity(scheme.onSurface, 0.12);
    b.sideWidth = 1;
    b.stateAnimation = std::chrono::milliseconds(140);
    return b;
}

} // namespace

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    // Rounds each channel: from 10 to 20 at t = 0.25 gives 12.5, stored as 13. t is not clamped
    // and has to stay within 0..1, because a channel outside 0..255 makes the QColor invalid. A
    // curve that overshoots, such as easeOutBack, must be clamped before it is used here.
    auto ch = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

ColorScheme ColorScheme::lerp(const ColorScheme &a, const ColorScheme &b, double t)
{
    auto mix = [t](const QColor &x, const QColor &y) { return lerpColor(x, y, t); };
    ColorScheme r;
    // Brightness cannot be blended, so it flips halfway; at exactly 0.5 it is already b's.
    r.brightness = t < 0.5 ? a.brightness : b.brightness;
// Goes through the role list, so a role added there is blended without a change here.
#define QUILLMAR_LERP_ROLE(name) r.name = mix(a.name, b.name);
    QUILLMAR_COLOR_ROLES(QUILLMAR_LERP_ROLE)
#undef QUILLMAR_LERP_ROLE
    return r;
}

// ---- fonts

namespace fonts {

// The order is the fallback order: a glyph is looked for in the text family first and in the emoji
// families after it.
QStringList textFamilies() { return {kText, kAppEmoji, kColorEmoji}; }
QStringList nameFamilies() { return {kName, kText, kAppEmoji, kColorEmoji}; }

void registerAliases()
{
    // Each alias stands for the installed family, with the emoji font behind it.
    QFont::insertSubstitutions(kName, {kText, kColorEmoji});
    QFont::insertSubstitutions(kAppEmoji, {kColorEmoji});
}

} // namespace fonts

// ---- text styles

QFont TextStyle::font() const
{
    // Line height, colour, leading and tabular figures are not part of the QFont made here, so
    // code that draws the text needs the TextStyle as well.
    QFont f;
    f.setFamilies(families);
    double dpi = 96;
    if (auto *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    // Sizes are in pixels but set as points, because setPixelSize takes whole numbers and would
    // lose sizes like 14.5. At 96 dpi, 16 pixels become 12 points; at 120 dpi they become 9.6,
    // which comes out as 16 pixels again. Without a screen 96 is assumed. The size has to be above
    // 0, as QFont rejects other point sizes.
    f.setPointSizeF(size * 72.0 / dpi);
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setItalic(italic);
    return f;
}

double TextStyle::baselineInLine() const
{
    const QFontMetricsF m(font());
    const double content = m.ascent() + m.descent();
    const double line = lineHeightPx();
    // Guards the division below against a font without metrics.
    if (content <= 0)
        return 0;
    // Even leading splits the spare height equally above and below the text; otherwise the line is
    // shared out in the ratio of ascent to descent. With ascent 15, descent 4 and a line of 22,
    // the baseline lies at 16.5 in the first case and at about 17.4 in the second.
    if (evenLeading)
        return (line - content) / 2 + m.ascent();
    return m.ascent() * line / content;
}

TextStyle TextStyle::withSize(double value) const { auto t = *this; t.size = value; return t; }
TextStyle TextStyle::withWeight(int value) const { auto t = *this; t.weight = value; return t; }
TextStyle TextStyle::withColor(const QColor &value) const { auto t = *this; t.color = value; return t; }
TextStyle TextStyle::withLetterSpacing(double value) const { auto t = *this; t.letterSpacing = value; return t; }
TextStyle TextStyle::withLineHeight(double value) const { auto t = *this; t.lineHeight = value; return t; }
TextStyle TextStyle::withItalic(bool value) const { auto t = *this; t.italic = value; return t; }

TextTheme buildTextTheme(const ColorScheme &scheme)
{
    const QColor on = scheme.onSurface;
    TextTheme t;
    t.displayLarge = style(48, 700, -1.4, 1.1, on);
    t.displayMedium = style(40, 700, -1.1, 1.12, on);
    t.displaySmall = style(34, 700, -0.9, 1.15, on);
    t.headlineLarge = style(30, 700, -0.7, 1.2, on);
    t.headlineMedium = style(26, 700, -0.55, 1.22, on);
    t.headlineSmall = style(22, 700, -0.4, 1.25, on);
    t.titleLarge = style(20, 600, -0.3, 1.25, on);
    t.titleMedium = style(16, 600, -0.15, 1.3, on);
    t.titleSmall = style(14, 600, -0.05, 1.3, on);
    t.bodyLarge = style(16, 400, -0.1, 1.4, on);
    t.bodyMedium = style(14, 400, -0.05, 1.4, on);
    // The one style in the secondary text colour; the others use onSurface.
    t.bodySmall = style(12, 400, 0, 1.35, orFallback(scheme.onSurfaceVariant, on));
    t.labelLarge = style(14, 600, -0.05, 1.25, on);
    t.labelMedium = style(12, 500, 0, 1.25, on);
    t.labelSmall = style(11, 500, 0.1, 1.25, on);
    return t;
}

// ---- buttons

QColor ButtonStyle::overlay(bool pressed, bool focused, bool hovered) const
{
    // The states do not add up: pressed wins over focused, and focused over hovered. The overlay
    // is the button's own foreground colour made translucent, so it suits light and dark buttons
    // alike.
    if (pressed)
        return withOpacity(foreground, pressedOverlay);
    if (focused)
        return withOpacity(foreground, focusedOverlay);
    if (hovered)
        return withOpacity(foreground, hoveredOverlay);
    return Qt::transparent;
}

QColor Buttons::ink(const ColorScheme &s) { return s.isDark() ? QColor(Qt::white) : hex(0xFF111A22); }
QColor Buttons::edge(const ColorScheme &s)
{
    return s.isDark() ? withOpacity(Qt::white, 0.16) : withOpacity(Qt::black, 0.14);
}
// filled() puts white labels on this in both brightnesses. The dark scheme's primary is a light
// blue on which white would be hard to read, hence the deeper blue of its own.
QColor Buttons::mainFill(const ColorScheme &s) { return s.isDark() ? hex(0xFF1690DD) : s.primary; }
QColor Buttons::tonalFill(const ColorScheme &s)
{
    // Blended to an opaque colour beforehand, so the button looks the same whatever lies behind
    // it.
    return s.isDark() ? alphaBlend(withOpacity(s.primary, 0.16), hex(0xFF17212B))
                      : alphaBlend(withOpacity(s.primary, 0.12), QColor(Qt::white));
}
QColor Buttons::inlineFill(const ColorScheme &s) { return s.isDark() ? hex(0xFF243140) : QColor(Qt::white); }
TextStyle Buttons::words(const TextTheme &text)
{
    return text.labelLarge.withSize(15).withWeight(600).withLetterSpacing(-0.1);
}
ButtonStyle Buttons::filled(const ColorScheme &s, const TextTheme &t)
{
    return baseButton(s, t, Qt::white, mainFill(s));
}
ButtonStyle Buttons::outlined(const ColorScheme &s, const TextTheme &t)
{
    // The fill is a transparent colour here, while text() passes no fill at all; ButtonStyle keeps
    // these two cases apart.
    return baseButton(s, t, ink(s), QColor(Qt::transparent), 14, QSizeF(-1, 48), QMarginsF(20, 0, 20, 0), edge(s));
}
ButtonStyle Buttons::tonalStyle(const ColorScheme &s, const TextTheme &t)
{
    return baseButton(s, t, ink(s), tonalFill(s));
}
ButtonStyle Buttons::tonal(const QWidget *context)
{
    const Theme &theme = themeOf(context);
    return tonalStyle(theme.scheme, theme.textTheme);
}
ButtonStyle Buttons::text(const ColorScheme &s, const TextTheme &t)
{
    return baseButton(s, t, ink(s), std::nullopt, 12, QSizeF(48, 40), QMarginsF(14, 0, 14, 0));
}

// ---- themes

Theme buildTheme(Brightness brightness, bool chat)
{
    Theme th;
    th.brightness = brightness;
    th.chat = chat;
    // The scheme has to be in place first, as the text theme and all component styles below read
    // it through `s` and `t`, which refer to members of `th` itself.
    th.scheme = schemeFor(brightness, chat);
    const ColorScheme &s = th.scheme;
    th.textTheme = buildTextTheme(s);
    th.primaryTextTheme = th.textTheme;
    const TextTheme &t = th.textTheme;
    const QColor variant = orFallback(s.onSurfaceVariant, s.onSurface);

    th.pageBackground = s.surface;
    // The braces fill the component styles by position, so the order of their fields in Theme.h
    // matters here.
    th.appBar = {s.surface, t.titleLarge.withSize(19)};
    th.listRow = {t.bodyLarge.withWeight(500).withLineHeight(1.3).withLetterSpacing(-0.15),
                  t.bodyMedium.withColor(variant).withLineHeight(1.35), t.bodySmall, t.bodySmall};
    th.tabBar = {t.labelLarge, t.labelLarge.withWeight(500)};
    th.navigationBar = {t.labelMedium.withWeight(600).withColor(s.onSurface),
                        t.labelMedium.withWeight(500).withColor(variant)};
    th.dialog = {t.titleLarge.withSize(20), t.bodyMedium.withSize(15).withColor(variant)};
    th.snackBar = {t.bodyMedium.withColor(s.onInverseSurface)};
    th.popupMenu = {t.bodyLarge};
    th.divider = {withOpacity(s.onSurface, s.isDark() ? 0.1 : 0.08), 1};
    th.chip = {t.labelLarge.withWeight(500)};
    th.bottomSheet = {s.surfaceContainerLow, 24};
    th.textField.hint = t.bodyLarge.withColor(withOpacity(variant, 0.8));
    th.textButton = Buttons::text(s, t);
    th.filledButton = Buttons::filled(s, t);
    th.outlinedButton = Buttons::outlined(s, t);
    // Raised buttons share the tonal look.
    th.raisedButton = Buttons::tonalStyle(s, t);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    th.glidePageTransition = false; // these keep the toolkit's default transition
#else
    th.glidePageTransition = true;
#endif
    return th;
}

const Theme &chatThemeOf(const Theme &theme)
{
    // One chat theme per brightness, built on first use and then kept. The address stays the same,
    // which setThemeOverride() relies on when it stores it. Nothing but the brightness of the
    // argument counts; other changes made to that theme do not carry over. The slots are filled
    // without a lock, so call this from the GUI thread.
    static std::unique_ptr<Theme> dark, light;
    auto &slot = theme.isDark() ? dark : light;
    if (!slot)
        slot = std::make_unique<Theme>(buildTheme(theme.brightness, true));
    return *slot;
}

const Theme &viewerTheme()
{
    // A bare Theme is enough, since chatThemeOf() reads nothing but its brightness. The viewer
    // thus stays dark whatever the app's theme is.
    Theme probe;
    probe.brightness = Brightness::Dark;
    return chatThemeOf(probe);
}

QColor linkColorOf(const Theme &theme, bool onMine)
{
    // On light themes both sides of a chat share one link colour; `onMine` matters in dark themes
    // alone.
    if (!theme.isDark())
        return hex(0xFF2481CC);
    return onMine ? hex(0xFF9AD8FF) : hex(0xFF6AB3F3);
}

// ---- chat text styles

namespace {
TextStyle chatStyle(QStringList families, double size, int weight, double spacing, double height,
                    const QColor &color)
{
    TextStyle t;
    t.families = std::move(families);
    t.size = size;
    t.weight = weight;
    t.letterSpacing = spacing;
    t.lineHeight = height;
    // Chat styles place the baseline in proportion to ascent and descent, unless the caller turns
    // even leading back on as message() does.
    t.evenLeading = false;
    t.color = color;
    return t;
}
// Appended last, so this family serves just the characters that the ones before it lack.
QStringList withDevanagari() { return fonts::textFamilies() << fonts::kDevanagari; }
} // namespace

TextStyle ChatType::message(const QColor &c)
{
    auto t = chatStyle(withDevanagari(), 16, 400, 0, 1.38, c);
    t.evenLeading = true;
    return t;
}
TextStyle ChatType::sender(const QColor &c) { return chatStyle(withDevanagari(), 13.5, 600, -0.05, 1.25, c); }
TextStyle ChatType::meta(const QColor &c)
{
    auto t = chatStyle(fonts::textFamilies(), 11.5, 400, 0, 1.2, c);
    t.tabularFigures = true;
    return t;
}
TextStyle ChatType::headerTitle(const QColor &c) { return chatStyle(fonts::nameFamilies(), 17, 400, -0.2, 1.2, c); }
TextStyle ChatType::headerSubtitle(const QColor &c)
{
    return chatStyle(fonts::textFamilies(), 13, 400, -0.05, 1.25, c);
}
TextStyle ChatType::listName(const QColor &c) { return chatStyle(fonts::nameFamilies(), 16, 400, -0.15, 1.3, c); }

// ---- motion

namespace motion {
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) by itself and has to end at (1, 1) for QEasingCurve. A control
    // point's y may exceed 1: the 1.275 in easeOutBack makes the value run past its target before
    // it settles.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}
QEasingCurve easeOut() { return cubicBezier(0, 0, 0.58, 1); }
QEasingCurve easeIn() { return cubicBezier(0.42, 0, 1, 1); }
QEasingCurve easeOutCubic() { return cubicBezier(0.215, 0.61, 0.355, 1); }
QEasingCurve easeInCubic() { return cubicBezier(0.55, 0.055, 0.675, 0.19); }
QEasingCurve easeInOutCubic() { return cubicBezier(0.645, 0.045, 0.355, 1); }
QEasingCurve easeOutBack() { return cubicBezier(0.175, 0.885, 0.32, 1.275); }
QEasingCurve standard() { return cubicBezier(0.2, 0, 0, 1); }
QEasingCurve emphasizedDecelerate() { return cubicBezier(0.05, 0.7, 0.1, 1); }
QEasingCurve emphasizedAccelerate() { return cubicBezier(0.3, 0, 0.8, 0.15); }
QEasingCurve ease() { return cubicBezier(0.25, 0.1, 0.25, 1); }
double interval(const QEasingCurve &curve, double a, double b, double t)
{
    // With a = 0.2 and b = 0.6, t = 0.3 asks the curve for 0.25. These two checks also cover a ==
    // b, where one of them returns before the division by zero.
    if (t <= a)
        return 0;
    if (t >= b)
        return 1;
    return curve.valueForProgress((t - a) / (b - a));
}
} // namespace motion

// ---- glide transition

QEasingCurve GlideTransition::curve() { return motion::easeOutCubic(); }

namespace {
double eased(double t)
{
    // Built once, as this is called for every frame of a transition. The clamp keeps progress
    // beyond either end at the end value.
    static const QEasingCurve c = motion::easeOutCubic();
    return c.valueForProgress(std::clamp(t, 0.0, 1.0));
}
} // namespace

QPointF GlideTransition::incomingOffset(double primary, bool fullscreenDialog, bool fingerDriven)
{
    // The offset runs from 1 (fully away) to 0 (in place), vertically for a full-screen dialog and
    // sideways for other pages. Under a finger the progress is used unbent, so that the page keeps
    // pace with the finger; a dialog is eased in either case.
    if (fullscreenDialog)
        return {0, 1 - eased(primary)};
    return {1 - (fingerDriven ? std::clamp(primary, 0.0, 1.0) : eased(primary)), 0};
}

QPointF GlideTransition::coveredOffset(double secondary, bool fingerDriven)
{
    // The covered page moves by kCoveredShift at most, and must follow the same finger rule as the
    // incoming page to stay in step with it.
    return {kCoveredShift * (fingerDriven ? std::clamp(secondary, 0.0, 1.0) : eased(secondary)), 0};
}

double GlideTransition::shadeOpacity(double secondary) { return kShadeOpacity * eased(secondary); }

std::optional<QColor> GlideTransition::edgeShadow(double v, bool fullscreenDialog)
{
    // No shadow for dialogs or for a page at rest at either end. In between it fades from nearly
    // kShadowOpacity to nearly half of it; at v = 0.5 it is three quarters.
    if (fullscreenDialog || v <= 0 || v >= 1)
        return std::nullopt;
    QColor c(Qt::black);
    c.setAlphaF(float((1 - v * 0.5) * kShadowOpacity));
    return c;
}

// At both ends the page is drawn live, even if the animation still counts as running.
bool GlideTransition::drawFromPicture(bool running, double value) { return running && value > 0 && value < 1; }

// ---- current theme

CurrentTheme &CurrentTheme::instance()
{
    // Not destroyed at exit, so widgets and statics torn down late can still ask for the theme.
    static CurrentTheme *current = new CurrentTheme; // lives for the process
    return *current;
}

// The app starts light until setBrightness() is called. Building the theme before the aliases
// exist does no harm, because styles just store family names.
CurrentTheme::CurrentTheme() : m_theme(std::make_unique<Theme>(buildTheme(Brightness::Light)))
{
    // The alias families must exist before the first text is laid out.
    fonts::registerAliases();
}

void CurrentTheme::setBrightness(Brightness brightness)
{
    // No rebuild and no signal when nothing changes, so listeners may set the same brightness
    // again without a loop.
    if (brightness == m_theme->brightness)
        return;
    // Keeps the outgoing theme alive, so references from theme() still hold while listeners react
    // to changed(). It lasts for one switch only: after light, dark, light, the first light theme
    // is gone.
    m_previous = std::move(m_theme);
    m_theme = std::make_unique<Theme>(buildTheme(brightness));
    Q_EMIT changed();
}

namespace {
constexpr const char *kOverrideProperty = "quillmarThemeOverride";
}

const Theme &themeOf(const QWidget *widget)
{
    // Begins with the widget itself, so the nearest override wins. parentWidget() also crosses
    // window borders, which lets a dialog inherit from the widget it was opened on. A null widget
    // goes straight to the current theme.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kOverrideProperty);
        if (v.isValid()) {
            // A stored address of 0 counts as no override and the walk goes on upwards.
            if (auto *theme = reinterpret_cast<const Theme *>(v.value<quintptr>()))
                return *theme;
        }
    }
    return CurrentTheme::instance().theme();
}

void setThemeOverride(QWidget *widget, const Theme *theme)
{
    if (!widget)
        return;
    // An invalid QVariant removes the dynamic property, so a null theme lets the widget inherit
    // again. The address is stored without ownership.
    widget->setProperty(kOverrideProperty, theme ? QVariant::fromValue(quintptr(theme)) : QVariant());
    widget->update();
}

void useChatTheme(QWidget *widget)
{
    setThemeOverride(widget, &chatThemeOf(CurrentTheme::instance().theme()));
    // The other brightness has a chat theme at another address, so the override must be set again
    // on each change. With the widget as context the connection ends when the widget is destroyed,
    // and the captured pointer is not used after that. Each call adds a connection, so call this
    // once per widget. An override cleared by hand comes back at the next change.
    QObject::connect(&CurrentTheme::instance(), &CurrentTheme::changed, widget, [widget] {
        setThemeOverride(widget, &chatThemeOf(CurrentTheme::instance().theme()));
        widget->update();
    });
}

Brightness systemBrightness()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark: 240 is
    // light, 32 is dark.
    return window.lightness() < 128 ? Brightness::Dark : Brightness::Light;
}

} // namespace quillmar::theme
