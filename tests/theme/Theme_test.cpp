// The themes' colour roles and text styles, the buttons, the chat styles, the link colour and
// the glide transition's values.
#include "theme/Theme.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quillmar::theme;

namespace {
// Packs a colour into 0xAARRGGBB, eight bits a channel, so it compares with a literal and prints
// readably. QColor's own == also compares the colour spec and its sixteen-bit channels.
QRgb argb(const QColor &c) { return c.rgba(); }
} // namespace

TEST(Theme, ColourRolesReplaceTheGeneratedOnes)
{
    struct Case {
        Brightness brightness;
        bool chat;
        // A pointer to member lets one loop reach any role. Nothing ties it to the name beside it,
        // so the two must be kept in step by hand.
        QColor ColorScheme::*role;
        const char *name;
        QRgb expected;
    };
    const auto D = Brightness::Dark, L = Brightness::Light;
    using S = ColorScheme;
    // qRgb sets the alpha to 255, so qRgb(14, 79, 122) is the same value as 0xFF0E4F7A and both
    // notations can be mixed. Pairs of rows with the same role and brightness show where the chat
    // variant departs from the plain theme: the dark surface goes from 0xFF0E151C to black.
    const Case cases[] = {
        {D, false, &S::primary, "primary", 0xFF5DCBFA},
        {D, true, &S::primary, "primary", 0xFF5DCBFA},
        {D, false, &S::onPrimary, "onPrimary", 0xFF002B44},
        {D, false, &S::primaryContainer, "primaryContainer", qRgb(14, 79, 122)},
        {D, true, &S::primaryContainer, "primaryContainer", qRgb(12, 74, 114)},
        {D, false, &S::onPrimaryContainer, "onPrimaryContainer", 0xFFE6F6FF},
        {D, false, &S::secondaryContainer, "secondaryContainer", qRgb(23, 58, 85)},
        {D, true, &S::secondaryContainer, "secondaryContainer", qRgb(16, 49, 74)},
        {D, true, &S::onSecondaryContainer, "onSecondaryContainer", 0xFFE6F6FF},
        {D, false, &S::surface, "surface", 0xFF0E151C},
        {D, true, &S::surface, "surface", 0xFF000000},
        {D, false, &S::surfaceContainerLowest, "surfaceContainerLowest", qRgb(10, 16, 22)},
        {D, true, &S::surfaceContainerLowest, "surfaceContainerLowest", 0xFF000000},
        {D, false, &S::surfaceContainerLow, "surfaceContainerLow", qRgb(19, 28, 37)},
        {D, true, &S::surfaceContainerLow, "surfaceContainerLow", qRgb(10, 14, 18)},
        {D, false, &S::surfaceContainer, "surfaceContainer", qRgb(23, 33, 43)},
        {D, true, &S::surfaceContainer, "surfaceContainer", qRgb(16, 21, 26)},
        {D, false, &S::surfaceContainerHigh, "surfaceContainerHigh", qRgb(29, 40, 51)},
        {D, true, &S::surfaceContainerHigh, "surfaceContainerHigh", qRgb(22, 28, 34)},
        {D, false, &S::surfaceContainerHighest, "surfaceContainerHighest", qRgb(36, 48, 60)},
        {D, true, &S::surfaceContainerHighest, "surfaceContainerHighest", qRgb(30, 37, 44)},
        {L, false, &S::primary, "primary", 0xFF0A7DC2},
        {L, false, &S::onPrimary, "onPrimary", 0xFFFFFFFF},
        {L, false, &S::primaryContainer, "primaryContainer", qRgb(203, 227, 244)},
        {L, true, &S::primaryContainer, "primaryContainer", qRgb(201, 228, 246)},
        {L, false, &S::onPrimaryContainer, "onPrimaryContainer", 0xFF07314D},
        {L, false, &S::secondaryContainer, "secondaryContainer", qRgb(220, 226, 232)},
        {L, true, &S::secondaryContainer, "secondaryContainer", qRgb(211, 228, 241)},
        {L, false, &S::onSecondaryContainer, "onSecondaryContainer", 0xFF0B3A5A},
        {L, true, &S::onSurface, "onSurface", 0xFF17212B},
        {L, false, &S::onSurfaceVariant, "onSurfaceVariant", 0xFF4F5C68},
        {L, false, &S::outline, "outline", 0xFF7C8996},
        {L, false, &S::outlineVariant, "outlineVariant", qRgb(211, 215, 220)},
        {L, true, &S::outlineVariant, "outlineVariant", qRgb(203, 211, 219)},
        {L, false, &S::surface, "surface", qRgb(250, 251, 252)},
        {L, true, &S::surface, "surface", qRgb(245, 247, 249)},
        {L, true, &S::surfaceContainerLowest, "surfaceContainerLowest", 0xFFFFFFFF},
        {L, false, &S::surfaceContainerLow, "surfaceContainerLow", qRgb(241, 243, 245)},
        {L, true, &S::surfaceContainerLow, "surfaceContainerLow", qRgb(237, 240, 243)},
        {L, false, &S::surfaceContainer, "surfaceContainer", qRgb(235, 237, 240)},
        {L, true, &S::surfaceContainer, "surfaceContainer", qRgb(230, 234, 238)},
        {L, false, &S::surfaceContainerHigh, "surfaceContainerHigh", qRgb(228, 231, 234)},
        {L, true, &S::surfaceContainerHigh, "surfaceContainerHigh", qRgb(223, 228, 233)},
        {L, false, &S::surfaceContainerHighest, "surfaceContainerHighest", qRgb(220, 224, 228)},
        {L, true, &S::surfaceContainerHighest, "surfaceContainerHighest", qRgb(216, 222, 228)},
    };
    for (const auto &c : cases) {
        const Theme theme = buildTheme(c.brightness, c.chat);
        // The dot binds tighter than .*, so this reads (theme.scheme).*(c.role). The brightness
        // and chat words in the message tell apart rows that share a name.
        EXPECT_EQ(argb(theme.scheme.*c.role), c.expected)
            << c.name << (c.brightness == D ? " dark" : " light") << (c.chat ? " chat" : "");
    }

    // Roles left alone keep the generated values: in the dark scheme the on-surface roles and
    // outlines, in both the tertiary and error roles.
    for (const auto b : {D, L}) {
        // Serves as the reference twice below: the seed's table must equal it throughout, and the
        // built theme must equal it in the roles that are not replaced.
        const ColorScheme generated = generatedScheme(kSeedColor, b);
        // The start reads the seed's scheme from a table worked out beforehand: it must be the
        // generator's, role for role.
        const ColorScheme baked = seedScheme(b);
        // Compared by hand because the macro below calls rgba() on each name, which a brightness
        // does not have.
        EXPECT_EQ(baked.brightness, b);
// The role list expands this once per role, and #name puts the role's name in the failure message.
// The semicolon belongs to the macro because the list supplies none between its entries that the
// check could count on.
#define QUILLMAR_CHECK_BAKED(name) EXPECT_EQ(baked.name.rgba(), generated.name.rgba()) << #name;
        QUILLMAR_COLOR_ROLES(QUILLMAR_CHECK_BAKED)
#undef QUILLMAR_CHECK_BAKED
        const ColorScheme built = buildTheme(b).scheme;
        EXPECT_EQ(built.tertiary, generated.tertiary);
        EXPECT_EQ(built.error, generated.error);
        EXPECT_EQ(built.onInverseSurface, generated.onInverseSurface);
        EXPECT_EQ(built.surfaceTint, generated.surfaceTint);
        // Dark only: the light theme replaces both roles, as the table's 0xFF17212B for onSurface
        // and its two outlineVariant rows show.
        if (b == D) {
            EXPECT_EQ(built.onSurface, generated.onSurface);
            EXPECT_EQ(built.outlineVariant, generated.outlineVariant);
        }
    }
    // Every role is opaque and set.
    for (const auto b : {D, L})
        for (bool chat : {false, true}) {
            const ColorScheme s = buildTheme(b, chat).scheme;
// Both halves are needed. A default-constructed QColor is invalid yet reports an alpha of 255, so
// the alpha check alone would let a role that was never assigned pass.
#define QUILLMAR_CHECK_ROLE(name) EXPECT_TRUE(s.name.isValid() && s.name.alpha() == 255) << #name;
            QUILLMAR_COLOR_ROLES(QUILLMAR_CHECK_ROLE)
#undef QUILLMAR_CHECK_ROLE
        }
}

TEST(Theme, TextStylesOfTheTextTheme)
{
    struct Case {
        TextStyle TextTheme::*role;
        const char *name;
        double size;
        int weight;
        double spacing, height;
    };
    using T = TextTheme;
    const Case cases[] = {
        {&T::displayLarge, "displayLarge", 48, 700, -1.4, 1.1},
        {&T::displayMedium, "displayMedium", 40, 700, -1.1, 1.12},
        {&T::displaySmall, "displaySmall", 34, 700, -0.9, 1.15},
        {&T::headlineLarge, "headlineLarge", 30, 700, -0.7, 1.2},
        {&T::headlineMedium, "headlineMedium", 26, 700, -0.55, 1.22},
        {&T::headlineSmall, "headlineSmall", 22, 700, -0.4, 1.25},
        {&T::titleLarge, "titleLarge", 20, 600, -0.3, 1.25},
        {&T::titleMedium, "titleMedium", 16, 600, -0.15, 1.3},
        {&T::titleSmall, "titleSmall", 14, 600, -0.05, 1.3},
        {&T::bodyLarge, "bodyLarge", 16, 400, -0.1, 1.4},
        {&T::bodyMedium, "bodyMedium", 14, 400, -0.05, 1.4},
        {&T::bodySmall, "bodySmall", 12, 400, 0, 1.35},
        {&T::labelLarge, "labelLarge", 14, 600, -0.05, 1.25},
        {&T::labelMedium, "labelMedium", 12, 500, 0, 1.25},
        {&T::labelSmall, "labelSmall", 11, 500, 0.1, 1.25},
    };
    // QStringList equality includes the order, and the order matters: a font is tried family by
    // family, so the text face has to come before the emoji ones.
    const QStringList families = {"Inter", "Quillmar Emoji", "Noto Color Emoji"};
    // The table has no brightness column: sizes, weights and spacings must come out the same in
    // both themes, and the colour alone is worked out from the theme under test.
    for (const auto b : {Brightness::Light, Brightness::Dark}) {
        const Theme theme = buildTheme(b);
        for (const auto &c : cases) {
            const TextStyle &t = theme.textTheme.*c.role;
            SCOPED_TRACE(c.name);
            EXPECT_EQ(t.families, families);
            EXPECT_DOUBLE_EQ(t.size, c.size);
            EXPECT_EQ(t.weight, c.weight);
            EXPECT_DOUBLE_EQ(t.letterSpacing, c.spacing);
            EXPECT_DOUBLE_EQ(t.lineHeight, c.height);
            EXPECT_TRUE(t.evenLeading);
            // Pointers to members compare equal when they name the same member, so this singles
            // out bodySmall, the one style in the muted colour. The other fourteen use onSurface.
            const QColor expected = c.role == &T::bodySmall ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
            EXPECT_EQ(t.color, expected);
        }
        EXPECT_EQ(theme.primaryTextTheme, theme.textTheme);
    }
}

TEST(Theme, ControlLooks)
{
    for (const auto b : {Brightness::Light, Brightness::Dark}) {
        const Theme th = buildTheme(b);
        const ColorScheme &s = th.scheme;
        SCOPED_TRACE(b == Brightness::Dark ? "dark" : "light");
        // Colours here are compared with roles of the same scheme and not with literals, so a
        // changed role value does not break this test while a control bound to the wrong role
        // does.
        EXPECT_EQ(th.pageBackground, s.surface);
        EXPECT_EQ(th.appBar.title.size, 19);
        EXPECT_EQ(th.appBar.title.weight, 600);
        EXPECT_EQ(th.listRow.title.weight, 500);
        EXPECT_DOUBLE_EQ(th.listRow.title.lineHeight, 1.3);
        EXPECT_DOUBLE_EQ(th.listRow.title.letterSpacing, -0.15);
        EXPECT_EQ(th.listRow.subtitle.color, s.onSurfaceVariant);
        EXPECT_DOUBLE_EQ(th.listRow.subtitle.lineHeight, 1.35);
        EXPECT_EQ(th.tabBar.unselectedLabel.weight, 500);
        EXPECT_EQ(th.tabBar.selectedLabel.weight, 600);
        EXPECT_EQ(th.navigationBar.selectedLabel.weight, 600);
        EXPECT_EQ(th.navigationBar.unselectedLabel.color, s.onSurfaceVariant);
        EXPECT_EQ(th.dialog.content.size, 15);
        EXPECT_EQ(th.snackBar.content.color, s.onInverseSurface);
        EXPECT_EQ(th.divider.color.alpha(), b == Brightness::Dark ? 26 : 20); // 0.1 and 0.08 of 255
        // rgb() reports an alpha of 255 whatever the colour holds, so the translucent divider can
        // equal the opaque onSurface. The line above covers the alpha: 0.1 * 255 = 25.5 gives 26,
        // and 0.08 * 255 = 20.4 gives 20.
        EXPECT_EQ(th.divider.color.rgb(), s.onSurface.rgb());
        EXPECT_EQ(th.bottomSheet.background, s.surfaceContainerLow);
        EXPECT_EQ(th.bottomSheet.topRadius, 24);
        EXPECT_EQ(th.textField.hint.color.alpha(), 204); // 0.8
        EXPECT_EQ(th.textField.borderRadius, 4);
        EXPECT_EQ(th.textField.gapPadding, 4);
        EXPECT_EQ(th.textField.helperMaxLines, 3);
    }
}

TEST(Theme, Buttons)
{
    // Both themes are named locals because the loop further down keeps pointers to them.
    const Theme dark = buildTheme(Brightness::Dark), light = buildTheme(Brightness::Light);
    // The tonal fill is the primary at 0.16 (alpha 41) over 0xFF17212B, or at 0.12 (alpha 31)
    // over white, blended channel by channel.
    EXPECT_EQ(argb(Buttons::tonalFill(dark.scheme)), 0xFF223C4Cu);
    // Red works out as 255 - 245 * 31 / 255 = 225.2, which is E1. Blue comes to 255 - 61 * 31 /
    // 255 = 247.6 and is expected as F7, 247, so the fraction is dropped and not rounded up.
    EXPECT_EQ(argb(Buttons::tonalFill(light.scheme)), 0xFFE1EFF7u);
    // The dark main fill is a deeper blue than the dark primary, 0xFF5DCBFA, whereas in the light
    // theme below the fill and the primary are the same colour.
    EXPECT_EQ(argb(Buttons::mainFill(dark.scheme)), 0xFF1690DDu);
    EXPECT_EQ(argb(Buttons::mainFill(light.scheme)), 0xFF0A7DC2u);
    EXPECT_EQ(argb(Buttons::ink(light.scheme)), 0xFF111A22u);
    EXPECT_EQ(argb(Buttons::inlineFill(dark.scheme)), 0xFF243140u);
    EXPECT_EQ(Buttons::edge(dark.scheme), QColor(255, 255, 255, 41));
    EXPECT_EQ(Buttons::edge(light.scheme), QColor(0, 0, 0, 36));

    for (const Theme *th : {&dark, &light}) {
        const ButtonStyle filled = th->filledButton;
        EXPECT_EQ(filled.foreground, QColor(Qt::white));
        // Built from the three channels with its own alpha because onSurface itself is opaque.
        // 0.08 * 255 = 20.4 gives the 20.
        EXPECT_EQ(filled.disabledFill, QColor(th->scheme.onSurface.red(), th->scheme.onSurface.green(),
                                              th->scheme.onSurface.blue(), 20)); // 0.08
        EXPECT_EQ(filled.disabledForeground.alpha(), 97);                        // 0.38
        EXPECT_EQ(filled.label.size, 15);
        EXPECT_EQ(filled.label.weight, 600);
        EXPECT_DOUBLE_EQ(filled.label.letterSpacing, -0.1);
        EXPECT_EQ(filled.cornerRadius, 14);
        EXPECT_EQ(filled.minimumSize, QSizeF(-1, 48));
        // QMarginsF takes left, top, right, bottom: 20 at each side and nothing above or below,
        // which leaves the height to the minimum size.
        EXPECT_EQ(filled.padding, QMarginsF(20, 0, 20, 0));
        EXPECT_EQ(filled.stateAnimation.count(), 140);
        // Overlays: pressed before focused before hovered.
        EXPECT_EQ(filled.overlay(true, true, true).alpha(), 36);
        // The strongest state decides alone and the alphas do not add up: with all three set the
        // result is 36, not 36 + 31 + 15 = 82. Each call drops one more flag to uncover the next
        // state.
        EXPECT_EQ(filled.overlay(false, true, true).alpha(), 31);
        EXPECT_EQ(filled.overlay(false, false, true).alpha(), 15);
        EXPECT_EQ(filled.overlay(false, false, false).alpha(), 0);

        const ButtonStyle text = th->textButton;
        EXPECT_FALSE(text.fill.has_value()); // no background in any state but its overlays
        EXPECT_EQ(text.minimumSize, QSizeF(48, 40));
        EXPECT_EQ(text.cornerRadius, 12);
        EXPECT_EQ(text.padding, QMarginsF(14, 0, 14, 0));

        const ButtonStyle outlined = th->outlinedButton;
        // An ASSERT and not an EXPECT, since the next line dereferences the optional and must not
        // run when it is empty.
        ASSERT_TRUE(outlined.side.has_value());
        EXPECT_EQ(*outlined.side, Buttons::edge(th->scheme));
        // Unlike the text button, whose fill is empty, this one has a fill that is fully
        // transparent. Code that asks only whether a fill exists will treat the two differently.
        EXPECT_EQ(outlined.fill->alpha(), 0);
        EXPECT_EQ(outlined.disabledSide.alpha(), 31); // 0.12
        // Comparing an optional with a plain colour is true only if the optional holds a value, so
        // this also proves that the fill is set.
        EXPECT_EQ(th->raisedButton.fill, Buttons::tonalFill(th->scheme));
    }
}

TEST(Theme, ChatTextStyles)
{
    struct Case {
        // These styles are functions of a colour, not members of a theme, so the caller supplies
        // the ink and the table needs no brightness.
        TextStyle (*make)(const QColor &);
        const char *name;
        QString family;
        double size;
        int weight;
        double spacing, height;
        bool evenLeading, devanagari, tabular;
    };
    const Case cases[] = {
        {&ChatType::message, "message", "Inter", 16, 400, 0, 1.38, true, true, false},
        {&ChatType::sender, "sender", "Inter", 13.5, 600, -0.05, 1.25, false, true, false},
        {&ChatType::meta, "meta", "Inter", 11.5, 400, 0, 1.2, false, false, true},
        {&ChatType::headerTitle, "headerTitle", "Inter Name", 17, 400, -0.2, 1.2, false, false, false},
        {&ChatType::headerSubtitle, "headerSubtitle", "Inter", 13, 400, -0.05, 1.25, false, false, false},
        {&ChatType::listName, "listName", "Inter Name", 16, 400, -0.15, 1.3, false, false, false},
    };
    // Passed in and expected back unchanged. It matches none of the roles listed in the colour
    // test, so a style that took its colour from a scheme would show up.
    const QColor red(200, 10, 10);
    for (const auto &c : cases) {
        const TextStyle t = c.make(red);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.family(), c.family);
        EXPECT_DOUBLE_EQ(t.size, c.size);
        EXPECT_EQ(t.weight, c.weight);
        EXPECT_DOUBLE_EQ(t.letterSpacing, c.spacing);
        EXPECT_DOUBLE_EQ(t.lineHeight, c.height);
        EXPECT_EQ(t.evenLeading, c.evenLeading);
        EXPECT_EQ(t.tabularFigures, c.tabular);
        EXPECT_EQ(t.color, red);
        // Compares two booleans, so a row with false also fails if the list does end in the
        // Devanagari face. last() needs a non-empty list.
        EXPECT_EQ(t.families.last() == "Noto Sans Devanagari", c.devanagari);
        EXPECT_TRUE(t.families.contains("Quillmar Emoji") && t.families.contains("Noto Color Emoji"));
    }
    // Order again counts: plain Inter stands behind "Inter Name", so the name styles still have a
    // text face to fall back on before the emoji fonts.
    EXPECT_EQ(ChatType::listName(red).families, QStringList({"Inter Name", "Inter", "Quillmar Emoji", "Noto Color Emoji"}));
}

TEST(Theme, FontsResolveToInstalledFamilies)
{
    // Has to run before the fonts below are resolved: "Inter Name" and "Quillmar Emoji" are
    // expected to lead to the installed Inter and Noto Color Emoji.
    fonts::registerAliases();
    const TextStyle body = buildTheme(Brightness::Light).textTheme.bodyLarge;
    const QFont font = body.font();
    // QFontInfo tells which font was really matched, while QFont only repeats the request. The
    // test therefore depends on these families being installed on the machine.
    EXPECT_EQ(QFontInfo(font).family(), "Inter");
    EXPECT_NEAR(QFontInfo(font).pixelSize(), 16, 1);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_EQ(QFontInfo(ChatType::listName(Qt::black).font()).family(), "Inter");
    EXPECT_EQ(QFontInfo(QFont("Quillmar Emoji")).family(), "Noto Color Emoji");
    // Even leading: the baseline sits half the extra line height below the line's top.
    const QFontMetricsF m(font);
    // Whatever the line has beyond ascent and descent is split evenly above and below. With a line
    // of 22 px, an ascent of 15 and a descent of 4, the baseline would lie at (22 - 19) / 2 + 15 =
    // 16.5.
    EXPECT_NEAR(body.baselineInLine(), (body.lineHeightPx() - m.ascent() - m.descent()) / 2 + m.ascent(), 1e-9);
}

TEST(Theme, ChineseJapaneseAndKoreanTextFindsItsGlyphsInEveryFamilyList)
{
    // The families name no CJK font: the system's fallback (Noto Sans CJK, from install-deps.sh)
    // must still be reached behind them, or names and previews show boxes.
    fonts::registerAliases();
    // Holds the styles by value, so the temporary theme the first one is taken from may go away at
    // the end of the initialiser.
    const struct {
        const char *what;
        TextStyle style;
    } styles[] = {
        {"body", buildTheme(Brightness::Light).textTheme.bodyLarge},
        {"list name", ChatType::listName(Qt::black)},
        {"message", ChatType::message(Qt::black)},
    };
    // One text each for Han, kana and Hangul, then a mix of Latin, Han and emoji that needs
    // several fonts within a single line.
    const QStringList texts{"王小明", "さくら カタカナ", "김민준", "Ann 李 😀"};
    for (const auto &s : styles) {
        for (const QString &text : texts) {
            SCOPED_TRACE(std::string(s.what) + ": " + text.toStdString());
            QTextLayout layout(text, s.style.font());
            // createLine() is valid only between beginLayout() and endLayout(), and glyphRuns()
            // has nothing to return until a line has been laid out.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int glyphs = 0;
            // A run holds glyphs of one font, so text that falls back to other fonts comes in
            // several runs, and the run's raw font names the culprit in a failure.
            for (const QGlyphRun &run : layout.glyphRuns()) {
                for (quint32 index : run.glyphIndexes()) {
                    // Index 0 is the font's "missing glyph" entry, usually drawn as a box.
                    EXPECT_NE(index, 0u) << "a box in " << run.rawFont().familyName().toStdString();
                    ++glyphs;
                }
            }
            // Guards against passing on an empty layout. size() counts UTF-16 units, and the emoji
            // takes two: the mixed text has 8 units but 7 characters, so 6 glyphs are enough
            // there, and a three-character name needs 1.
            EXPECT_GE(glyphs, text.size() - 2);
        }
    }
}

TEST(Theme, ChatVariantsAreCachedAndLinkColours)
{
    const Theme dark = buildTheme(Brightness::Dark), light = buildTheme(Brightness::Light);
    // Addresses are compared, not contents. The second argument is a temporary, so the result must
    // come from a store keyed by the theme's properties and may not point into the argument.
    EXPECT_EQ(&chatThemeOf(dark), &chatThemeOf(buildTheme(Brightness::Dark)));
    EXPECT_EQ(&viewerTheme(), &chatThemeOf(dark));
    EXPECT_NE(&chatThemeOf(light), &chatThemeOf(dark));
    EXPECT_TRUE(chatThemeOf(light).chat);
    EXPECT_EQ(argb(viewerTheme().scheme.surface), 0xFF000000u);

    EXPECT_EQ(argb(linkColorOf(light)), 0xFF2481CCu);
    EXPECT_EQ(argb(linkColorOf(light, true)), 0xFF2481CCu);
    EXPECT_EQ(argb(linkColorOf(dark)), 0xFF6AB3F3u);
    // The second argument changes the link colour in the dark theme only; in the light one both
    // calls give 0xFF2481CC.
    EXPECT_EQ(argb(linkColorOf(dark, true)), 0xFF9AD8FFu);
}

TEST(Theme, GlideTransitionValues)
{
    EXPECT_EQ(GlideTransition::kDuration.count(), 320);
    // A back swipe moves linearly; otherwise the ease-out cubic curve runs ahead of linear.
    EXPECT_DOUBLE_EQ(GlideTransition::incomingOffset(0.5, false, true).x(), 0.5);
    // Offsets are fractions of the page, counting down to 0 as it arrives. The curve has covered
    // about 0.875 at half time, which leaves roughly 0.125 where the linear swipe still has 0.5.
    EXPECT_LT(GlideTransition::incomingOffset(0.5, false, false).x(), 0.5);
    // The covered page moves left by a quarter of its width in all, hence 0.25 * 0.5 = 0.125
    // halfway and 0.25 at the end.
    EXPECT_DOUBLE_EQ(GlideTransition::coveredOffset(0.5, true).x(), -0.125);
    EXPECT_DOUBLE_EQ(GlideTransition::coveredOffset(0, true).x(), 0);
    EXPECT_NEAR(GlideTransition::coveredOffset(1, false).x(), -0.25, 1e-9);
    EXPECT_NEAR(GlideTransition::shadeOpacity(1), 0.12, 1e-9);
    EXPECT_NEAR(GlideTransition::shadeOpacity(0), 0, 1e-9);
    // A full-screen dialog rises from below and casts no shadow.
    EXPECT_EQ(GlideTransition::incomingOffset(0, true, false), QPointF(0, 1));
    EXPECT_FALSE(GlideTransition::edgeShadow(0.5, true).has_value());
    // The edge shadow: (1 - v/2) * 0.28, gone exactly at the ends.
    EXPECT_FALSE(GlideTransition::edgeShadow(0).has_value());
    EXPECT_FALSE(GlideTransition::edgeShadow(1).has_value());
    ASSERT_TRUE(GlideTransition::edgeShadow(0.5).has_value());
    // (1 - 0.5 / 2) * 0.28 = 0.21. The tolerance leaves room for the colour storing its alpha in
    // discrete steps.
    EXPECT_NEAR(GlideTransition::edgeShadow(0.5)->alphaF(), 0.21, 0.005);
    // The picture is used only when the flag is set and the transition is still under way: at 1.0
    // the flag no longer helps, and without it the halfway value does not either.
    EXPECT_FALSE(GlideTransition::drawFromPicture(true, 1.0));
    EXPECT_FALSE(GlideTransition::drawFromPicture(false, 0.5));
    EXPECT_TRUE(GlideTransition::drawFromPicture(true, 0.5));
    // The curve is ease-out cubic: (0.215, 0.61, 0.355, 1) reaches about 0.875 at half time.
    EXPECT_NEAR(GlideTransition::curve().valueForProgress(0.5), 0.875, 0.01);
}

TEST(Theme, CurrentThemeNotifiesAndSubtreesOverride)
{
    CurrentTheme &current = CurrentTheme::instance();
    // The current theme is one object for the whole process and may carry state from elsewhere, so
    // the test first puts it in a known state. This comes before the spy exists, so a signal from
    // it is not counted.
    current.setBrightness(Brightness::Light);
    QSignalSpy spy(&current, &CurrentTheme::changed);
    current.setBrightness(Brightness::Light);
    EXPECT_EQ(spy.count(), 0);
    current.setBrightness(Brightness::Dark);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(current.theme().isDark());
    // previous() is a pointer that can be null, and the lines below dereference it.
    ASSERT_NE(current.previous(), nullptr);
    EXPECT_FALSE(current.previous()->isDark());
    // Halfway through the change every role lies between the two themes' values.
    const ColorScheme half = ColorScheme::lerp(current.previous()->scheme, current.theme().scheme, 0.5);
    // The light surface has red 250 and the dark one 14 (0x0E), so the middle is 132. One step
    // either way is allowed for rounding.
    EXPECT_NEAR(half.surface.red(), (250 + 14) / 2.0, 1);

    QWidget root;
    // Owned by root, which deletes it at the end of the test. It never gets an override itself, so
    // what themeOf() returns for it comes from its parent or the current theme.
    auto *child = new QWidget(&root);
    EXPECT_EQ(&themeOf(child), &current.theme());
    // The child then yields this very address, so the override refers to the theme passed in,
    // which must outlive it. viewerTheme() returns the cached one and not a temporary.
    setThemeOverride(&root, &viewerTheme());
    EXPECT_EQ(&themeOf(child), &viewerTheme());
    // A null override removes the entry, and the lookup falls through to the current theme again.
    setThemeOverride(&root, nullptr);
    EXPECT_EQ(&themeOf(child), &current.theme());
    // Leaves the shared theme light for whatever runs next in the process.
    current.setBrightness(Brightness::Light);
}
