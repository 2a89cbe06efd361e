#pragma once
// The app's look: the Material 3 colour roles, the text styles, the looks of the standard
// controls, the `Buttons` kit, the `ChatType` styles of chat surfaces and the link colour.
//
// How widgets reach the theme:
// - `CurrentTheme::instance()` is the process-wide current theme. The app root sets its
//   brightness from the theme mode of Appearance; every painted widget reads
//   `CurrentTheme::instance().theme()` (or `themeOf(widget)`, below) when it paints and
//   connects to `CurrentTheme::changed` to repaint.
// - A subtree can paint with another theme (the chat variant over chat backgrounds and media):
//   `setThemeOverride(widget, theme)` marks the subtree's root and `themeOf(widget)` finds the
//   nearest marked ancestor, else the current theme.
//
// All values are plain data; nothing here paints. Sizes are logical pixels.

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "util/Brightness.h"

#include <chrono>
#include <memory>
#include <optional>

class QWidget;

namespace quillmar::theme {

using quillmar::Brightness;

// The Material 3 colour roles. QUILLMAR_COLOR_ROLES(X) lists them all, for code that walks
// every role (blending, tests).
// Component-wise blend of red, green, blue and alpha from a (t = 0) to b (t = 1).
QColor lerpColor(const QColor &a, const QColor &b, double t);

struct ColorScheme {
    Brightness brightness = Brightness::Light;

#define QUILLMAR_COLOR_ROLES(X)                                                                \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer)                          \
    X(secondary) X(onSecondary) X(secondaryContainer) X(onSecondaryContainer)                  \
    X(tertiary) X(onTertiary) X(tertiaryContainer) X(onTertiaryContainer)                      \
    X(error) X(onError) X(errorContainer) X(onErrorContainer)                                  \
    X(surface) X(onSurface) X(onSurfaceVariant) X(surfaceDim) X(surfaceBright)                 \
    X(surfaceContainerLowest) X(surfaceContainerLow) X(surfaceContainer)                       \
    X(surfaceContainerHigh) X(surfaceContainerHighest)                                         \
    X(outline) X(outlineVariant) X(inverseSurface) X(onInverseSurface) X(inversePrimary)       \
    X(shadow) X(scrim) X(surfaceTint)
#define QUILLMAR_DECLARE_ROLE(name) QColor name;
    QUILLMAR_COLOR_ROLES(QUILLMAR_DECLARE_ROLE)
#undef QUILLMAR_DECLARE_ROLE

    bool isDark() const { return brightness == Brightness::Dark; }
    // Component-wise blend from a (t = 0) to b (t = 1); the brightness is b's from t >= 0.5.
    static ColorScheme lerp(const ColorScheme &a, const ColorScheme &b, double t);
    bool operator==(const ColorScheme &) const = default;
};

// The scheme that the Material 3 colour science generates from a seed colour with the fidelity
// variant (standard contrast).
ColorScheme generatedScheme(QRgb seed, Brightness brightness);

// The app's seed colour.
inline constexpr QRgb kSeedColor = 0xFF1A9BE6;
// generatedScheme(kSeedColor, brightness), without working it out again.
ColorScheme seedScheme(Brightness brightness);

// The text families and their fallbacks.
namespace fonts {
inline const QString kText = QStringLiteral("Inter");
inline const QString kName = QStringLiteral("Inter Name");
inline const QString kAppEmoji = QStringLiteral("Quillmar Emoji");
inline const QString kColorEmoji = QStringLiteral("Noto Color Emoji");
inline const QString kDevanagari = QStringLiteral("Noto Sans Devanagari");
// "Inter", "Quillmar Emoji", "Noto Color Emoji".
QStringList textFamilies();
// "Inter Name", "Inter", "Quillmar Emoji", "Noto Color Emoji".
QStringList nameFamilies();
// Registers "Inter Name" and "Quillmar Emoji" as aliases of what is installed ("Inter" and
// "Noto Color Emoji"). The current theme calls it when first used; calling again is harmless.
void registerAliases();
} // namespace fonts

// One text style. `lineHeight` is a multiple of the size; with `evenLeading` the extra height
// of a line is split equally above and below the glyphs.
struct TextStyle {
    QStringList families; // first the family, then its fallbacks in order
    double size = 14;     // logical pixels
    int weight = 400;     // 100..900
    double letterSpacing = 0; // logical pixels
    double lineHeight = 1.0;
    bool evenLeading = true;
    bool tabularFigures = false; // digits drawn in cells of equal width (the painter's job)
    bool italic = false;
    QColor color;

    QString family() const { return families.value(0); }
    // The QFont for this style (families, fractional size, weight, absolute letter spacing).
    QFont font() const;
    // Height of one line in logical pixels: size × lineHeight.
    double lineHeightPx() const { return size * lineHeight; }
    // Distance from the top of a line box to the baseline, with even leading.
    double baselineInLine() const;

    TextStyle withSize(double value) const;
    TextStyle withWeight(int value) const;
    TextStyle withColor(const QColor &value) const;
    TextStyle withLetterSpacing(double value) const;
    TextStyle withLineHeight(double value) const;
    TextStyle withItalic(bool value = true) const;
    bool operator==(const TextStyle &) const = default;
};

// The Material 3 text roles.
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;
    bool operator==(const TextTheme &) const = default;
};

TextTheme buildTextTheme(const ColorScheme &scheme);

// A button's look in every state. The overlay is the foreground at the given opacity, checked
// in the order pressed, focused, hovered.
struct ButtonStyle {
    TextStyle label;
    std::optional<QColor> fill; // none: no background at all
    QColor disabledFill;        // used only when `fill` is set
    QColor foreground;
    QColor disabledForeground;
    double pressedOverlay = 0.14, focusedOverlay = 0.12, hoveredOverlay = 0.06;
    QMarginsF padding;
    QSizeF minimumSize;  // width < 0: as wide as the space allows
    double cornerRadius = 14;
    std::optional<QColor> side; // outline colour, drawn inside the shape
    QColor disabledSide;
    double sideWidth = 1;
    std::chrono::milliseconds stateAnimation{140};

    QColor overlay(bool pressed, bool focused, bool hovered) const;
    bool operator==(const ButtonStyle &) const = default;
};

// The `Buttons` kit: styles and colours the screens use directly.
struct Buttons {
    static QColor ink(const ColorScheme &scheme);
    static QColor edge(const ColorScheme &scheme);
    static QColor mainFill(const ColorScheme &scheme);
    static QColor tonalFill(const ColorScheme &scheme);
    static QColor inlineFill(const ColorScheme &scheme);
    static TextStyle words(const TextTheme &text);
    static ButtonStyle filled(const ColorScheme &scheme, const TextTheme &text);
    static ButtonStyle outlined(const ColorScheme &scheme, const TextTheme &text);
    static ButtonStyle tonalStyle(const ColorScheme &scheme, const TextTheme &text);
    static ButtonStyle tonal(const QWidget *context);
    static ButtonStyle text(const ColorScheme &scheme, const TextTheme &text);
};

// The looks of the standard controls.
struct AppBarLook {
    QColor background;
    TextStyle title;
};
struct ListRowLook {
    TextStyle title, subtitle, leading, trailing;
};
struct TabBarLook {
    TextStyle selectedLabel, unselectedLabel;
};
struct NavigationBarLook {
    TextStyle selectedLabel, unselectedLabel;
};
struct DialogLook {
    TextStyle title, content;
};
struct SnackBarLook {
    TextStyle content;
};
struct PopupMenuLook {
    TextStyle text; // the menu's colours come from the app menu look of the menus
};
struct DividerLook {
    QColor color;
    double thickness = 1;
};
struct ChipLook {
    TextStyle label;
};
struct BottomSheetLook {
    QColor background;
    double topRadius = 24; // bottom corners square
};
struct TextFieldLook {
    int helperMaxLines = 3;
    int errorMaxLines = 3;
    TextStyle hint;
    bool floatingLabelAuto = true;
    bool labelAlignStart = true;
    bool dense = false, collapsed = false, filled = false;
    double borderWidth = 1;
    double borderRadius = 4;
    double gapPadding = 4;
};

// The spacing of pages: the margins around a page's column and the gaps between its sections.
struct PageLook {
    QMarginsF margins{24, 48, 24, 48};
    double gap = 16;      // between sections
    double tightGap = 8;  // between the lines of one group
    double wideGap = 24;  // before a section that starts something new
};

struct Theme {
    Brightness brightness = Brightness::Light;
    bool chat = false;
    ColorScheme scheme;
    TextTheme textTheme;
    TextTheme primaryTextTheme;
    QColor pageBackground;
    AppBarLook appBar;
    ListRowLook listRow;
    TabBarLook tabBar;
    NavigationBarLook navigationBar;
    DialogLook dialog;
    SnackBarLook snackBar;
    PopupMenuLook popupMenu;
    DividerLook divider;
    ChipLook chip;
    BottomSheetLook bottomSheet;
    TextFieldLook textField;
    PageLook page;
    ButtonStyle textButton, filledButton, outlinedButton, raisedButton;
    bool glidePageTransition = true; // this platform uses the glide transition (Linux does; Windows
                                     // and macOS keep the default one)

    bool isDark() const { return brightness == Brightness::Dark; }
};

// A complete theme, built fresh on each call.
Theme buildTheme(Brightness brightness, bool chat = false);
// The chat variant for the brightness of `theme`: built on first use and kept for the life of
// the process, so every call for one brightness returns the same object.
const Theme &chatThemeOf(const Theme &theme);
// The dark chat variant (the media viewer's theme), from the same cache.
const Theme &viewerTheme();
QColor linkColorOf(const Theme &theme, bool onMine = false);

// The text styles of chat surfaces; each takes the text colour.
struct ChatType {
    static TextStyle message(const QColor &color);
    static TextStyle sender(const QColor &color);
    static TextStyle meta(const QColor &color);
    static TextStyle headerTitle(const QColor &color);
    static TextStyle headerSubtitle(const QColor &color);
    static TextStyle listName(const QColor &color);
};

// The named curves (cubic Bézier easings) and durations.
namespace motion {
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2);
QEasingCurve easeOut();
QEasingCurve easeIn();
QEasingCurve easeOutCubic();
QEasingCurve easeInCubic();
QEasingCurve easeInOutCubic();
QEasingCurve easeOutBack();
QEasingCurve standard();
QEasingCurve emphasizedDecelerate();
inline constexpr std::chrono::milliseconds kPageTransition{320};
inline constexpr std::chrono::milliseconds kThemeChange{320};
} // namespace motion

// The glide page transition as data: the widget kit animates pages from these values.
// `primary` runs 0 → 1 as a page comes in (and back as it leaves); `secondary` runs 0 → 1 as
// another page is pushed over it. Offsets are fractions of the page size.
struct GlideTransition {
    static constexpr std::chrono::milliseconds kDuration{320};
    static constexpr double kShadeOpacity = 0.12;   // black shade over a covered page
    static constexpr double kCoveredShift = -0.25;  // how far a covered page moves aside
    static constexpr double kShadowOpacity = 0.28;  // edge shadow at v = 0
    static constexpr double kShadowBlur = 18;
    static constexpr double kShadowOffsetX = -4;
    static QEasingCurve curve(); // ease-out cubic

    // Offset of a page coming in: a full-screen dialog rises from (0, 1), eased; any other page
    // slides from (1, 0), linear while a finger drives it (back swipe), eased otherwise.
    static QPointF incomingOffset(double primary, bool fullscreenDialog, bool fingerDriven);
    // Offset of a page being covered: (0, 0) → (-0.25, 0), linear under a finger, else eased.
    static QPointF coveredOffset(double secondary, bool fingerDriven);
    // Opacity of the black shade over a covered page (0 → 0.12, eased).
    static double shadeOpacity(double secondary);
    // The edge shadow's colour at animation value v, or none at v <= 0 or v >= 1 (and never for
    // a full-screen dialog).
    static std::optional<QColor> edgeShadow(double primary, bool fullscreenDialog = false);
    // Whether a moving page is drawn from a picture of itself: while its animation runs and
    // its value lies strictly between 0 and 1.
    static bool drawFromPicture(bool running, double value);
};

// The current theme of the process.
class CurrentTheme : public QObject {
    Q_OBJECT
public:
    static CurrentTheme &instance();

    const Theme &theme() const { return *m_theme; }
    Brightness brightness() const { return m_theme->brightness; }
    // Rebuilds the theme for the brightness and emits changed() when it differs.
    void setBrightness(Brightness brightness);
    // The theme in force before the latest change (none before the first), so that a change
    // can be animated: blend ColorScheme::lerp(previous, current, t) over motion::kThemeChange.
    const Theme *previous() const { return m_previous.get(); }

Q_SIGNALS:
    void changed();

private:
    CurrentTheme();
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<Theme> m_previous;
};

// The theme a widget paints with: that of its nearest ancestor (itself included) marked by
// setThemeOverride, else the current theme. `theme` must outlive the subtree (chatThemeOf and
// viewerTheme return themes that live for the process); nullptr removes the mark.
const Theme &themeOf(const QWidget *widget);
void setThemeOverride(QWidget *widget, const Theme *theme);
// Marks `widget` with the chat colours of the current theme, and again whenever the theme changes.
void useChatTheme(QWidget *widget);

// The platform's own preference where Qt can tell it (from the palette), else light.
Brightness systemBrightness();

} // namespace quillmar::theme
