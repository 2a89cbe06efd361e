// Text in the kit: laid out once and kept, emoji in the colour emoji font, and the Text widget's
// role, colour, elision, wrapping and alignment.
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Text.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

// Read afresh on each call, so the style is that of the theme current at that moment.
theme::TextStyle body()
{
    return theme::CurrentTheme::instance().theme().textTheme.bodyMedium;
}

// White has no saturation and full brightness, so any coloured or dark pixel found later was put
// there by the drawing. The fill is needed because a new QImage holds undefined pixels.
QImage canvas(QSize size = {240, 60})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The families of the glyph runs that draw the characters [from, from + length) of `layout`.
QStringList familiesAt(const QTextLayout &layout, int from, int length)
{
    // There is one entry per glyph run, not per character, so a family may appear more than once.
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns(from, length))
        families << run.rawFont().familyName();
    return families;
}

// Black text and its grey edges have a saturation of 0, so they stay under the threshold of 80
// (out of 255).
bool hasColour(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).hsvSaturation() > 80)
                return true;
    return false;
}

} // namespace

// textLayoutCount() is a running counter, so the checks compare two readings rather than expect a
// fixed number. Clearing the cache first keeps texts laid out by earlier tests from counting as
// hits.
TEST(TextCache, APaintedTextIsLaidOutOnceUntilItsTextWidthOrStyleChanges)
{
    clearTextCache();
    QImage image = canvas();
    QPainter painter(&image);
    const QString text = QStringLiteral("Lunch at noon? 🍜");
    // Height, alignment, line limit and colour are fixed here, so only the text, width and style
    // can account for a new layout.
    const auto draw = [&](const QString &what, double width, const theme::TextStyle &style) {
        drawText(painter, QRectF(0, 0, width, 40), style, what, Qt::AlignLeft | Qt::AlignVCenter, 1, Qt::black);
    };
    draw(text, 200, body());
    const quint64 first = textLayoutCount();
    for (int i = 0; i < 5; ++i)
        draw(text, 200, body());
    EXPECT_EQ(textLayoutCount(), first) << "a repaint lays out nothing";
    // Another colour is the pen, not a new layout.
    drawText(painter, QRectF(0, 0, 200, 40), body(), text, Qt::AlignLeft, 1, Qt::red);
    // The call above also drops AlignVCenter, so the vertical placement does not cost a layout
    // either.
    EXPECT_EQ(textLayoutCount(), first);
    // The size asked of the same text at the same width comes from the same kind of entry.
    textSize(body(), text, 200, 1);
    // Read after the first textSize, which is allowed to lay out; only the repeated request must
    // be free.
    const quint64 sized = textLayoutCount();
    textSize(body(), text, 200, 1);
    EXPECT_EQ(textLayoutCount(), sized);

    // Each row differs from the first draw in one respect, so a row that fails names the part the
    // cache overlooked.
    const struct {
        const char *what;
        QString text;
        double width;
        theme::TextStyle style;
    } changes[] = {
        {"text", QStringLiteral("Lunch at one?"), 200, body()},
        {"width", text, 120, body()},
        {"weight", text, 200, body().withWeight(700)},
        {"size", text, 200, body().withSize(18)},
    };
    for (const auto &change : changes) {
        // Read again for each row, and compared with "greater than", since one draw may take more
        // than one layout.
        const quint64 before = textLayoutCount();
        draw(change.text, change.width, change.style);
        EXPECT_GT(textLayoutCount(), before) << change.what;
    }
    // Icons are shaped once per name and size too.
    drawIcon(painter, QRectF(0, 0, 24, 24), QStringLiteral("search"), Qt::black, 24);
    // The first icon may be shaped, so the count is read after it; the second differs only in
    // place and colour.
    const quint64 icons = textLayoutCount();
    drawIcon(painter, QRectF(30, 0, 24, 24), QStringLiteral("search"), Qt::blue, 24);
    EXPECT_EQ(textLayoutCount(), icons);
}

// Each range is a start and a length in UTF-16 units, not characters. In "ok 🍜" the bowl starts at
// 3 and is a surrogate pair, giving {3, 2}; a woman, a joiner and a laptop are 2 + 1 + 2, giving
// {0, 5}.
TEST(TextCache, EmojiClustersAreFoundWithTheirModifiersAndJoiners)
{
    using Ranges = std::vector<std::pair<int, int>>;
    const struct {
        const char *what;
        QString text;
        Ranges ranges;
    } cases[] = {
        {"plain text", QStringLiteral("Good morning"), {}},
        {"a text symbol with U+FE0F", QStringLiteral("Good morning \u2600\uFE0F"), {{13, 2}}},
        {"a text symbol asked as text", QStringLiteral("\u2600\uFE0E"), {}},
        {"a text symbol alone stays text", QStringLiteral("\u00A9 2026"), {}},
        {"typographic signs stay text", QStringLiteral("Quill\u2122 \u2194 \u25B6 #1"), {}},
        {"a heart without U+FE0F", QStringLiteral("I \u2764 it"), {{2, 1}}},
        {"a frowning face and a snowflake without U+FE0F", QStringLiteral("\u2639\u2744"), {{0, 2}}},
        {"a pictograph", QStringLiteral("ok \U0001F35C"), {{3, 2}}},
        {"a keycap", QStringLiteral("1\uFE0F\u20E3 first"), {{0, 3}}},
        {"a flag", QStringLiteral("\U0001F1E9\U0001F1EA"), {{0, 4}}},
        {"a skin tone", QStringLiteral("\U0001F44D\U0001F3FD!"), {{0, 4}}},
        {"a joined sequence", QStringLiteral("\U0001F469\u200D\U0001F4BB"), {{0, 5}}},
        {"neighbours share a range", QStringLiteral("\U0001F600\U0001F600 x"), {{0, 4}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(emojiClusters(c.text), c.ranges) << c.what;
}

TEST(TextCache, EmojiDrawInTheColourEmojiFont)
{
    const QString text = QStringLiteral("Good morning \u2600\uFE0F");
    const auto laid = layText(body(), text, 300, 1);
    const QTextLayout *layout = laid->layouts().front();
    // "Good morning " takes indices 0 to 12, so the sun is at 13. Asking for that one character
    // gives a single run, and so a list of one family.
    EXPECT_EQ(familiesAt(*layout, 13, 1), QStringList{theme::fonts::kColorEmoji}) << "the sun";
    EXPECT_FALSE(familiesAt(*layout, 0, 4).contains(theme::fonts::kColorEmoji));

    // Drawn in black, the sun still shows colour; the words alone do not.
    for (const auto &[what, words, colour] :
         {std::tuple{"with the sun", QStringLiteral("\u2600\uFE0F"), true}, std::tuple{"words", QStringLiteral("Good"), false}}) {
        QImage image = canvas({60, 40});
        QPainter painter(&image);
        drawText(painter, QRectF(0, 0, 60, 40), body().withSize(24), words, Qt::AlignCenter, 1, Qt::black);
        // Ending the painter finishes the drawing before the pixels are read.
        painter.end();
        EXPECT_EQ(hasColour(image), colour) << what;
    }

    // The elided last line keeps its emoji in colour.
    const auto cut = layText(body(), QStringLiteral("\U0001F600 ") + QString(80, QLatin1Char('w')), 120, 1);
    ASSERT_TRUE(cut->isElided());
    const QTextLayout *tail = cut->layouts().back();
    EXPECT_TRUE(familiesAt(*tail, 0, 2).contains(theme::fonts::kColorEmoji));
}

// The line is first laid out without a limit to learn its natural width, then again 30 pixels
// narrower, so the cut is forced whatever the font's metrics are.
TEST(TextCache, ALineWithTabularFiguresIsCutWithAnEllipsisToItsWidth)
{
    theme::TextStyle style = body();
    style.tabularFigures = true;
    const QString line = QStringLiteral("Incoming  \u00B7  Yesterday, 3:10 PM  \u00B7  62:05");
    // A width of 0 means no limit here: the line is not elided and comes back unchanged.
    const auto whole = layText(style, line, 0, 1);
    EXPECT_FALSE(whole->isElided());
    EXPECT_EQ(whole->lastLine(), line);

    const double narrow = whole->naturalWidth() - 30;
    const auto cut = layText(style, line, narrow, 1);
    EXPECT_TRUE(cut->isElided());
    EXPECT_LE(cut->naturalWidth(), narrow + 0.5) << "it ends inside its width";
    EXPECT_TRUE(cut->lastLine().endsWith(QChar(0x2026)));
    // chopped(1) takes off the ellipsis; what remains must be an unaltered beginning of the line.
    EXPECT_TRUE(line.startsWith(cut->lastLine().chopped(1))) << cut->lastLine().toStdString();
    EXPECT_GT(cut->lastLine().size(), line.size() / 2) << "as much as fits is kept";

    // Drawn, no ink passes the right edge of its box.
    QImage image = canvas({int(whole->naturalWidth()) + 40, 30});
    QPainter painter(&image);
    drawText(painter, QRectF(0, 0, narrow, 30), style, line, Qt::AlignLeft | Qt::AlignVCenter, 1, Qt::black);
    painter.end();
    // Starting one column past the rounded-up width leaves room for a softened glyph edge.
    for (int x = int(std::ceil(narrow)) + 1; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(image.pixelColor(x, y), Qt::white) << x << "," << y;
}

TEST(Text, ShowsItsRoleAndColourRoleAndIsLaidOutOnlyWhenSomethingChanges)
{
    QWidget window;
    window.resize(300, 200);
    auto *column = new QVBoxLayout(&window);
    auto *text = new Text(QStringLiteral("Scan with your phone"), Text::Role::titleLarge);
    // The layout hands the label to the window, which deletes it at the end of the test.
    column->addWidget(text);
    column->addStretch(1);
    window.show();
    const theme::Theme &look = lookOf(text);
    EXPECT_EQ(text->style().size, look.textTheme.titleLarge.size);
    EXPECT_EQ(text->color(), schemeOf(text).onSurface);
    text->setColorRole(&theme::ColorScheme::error);
    EXPECT_EQ(text->color(), schemeOf(text).error);
    // A fixed colour set after a colour role takes its place.
    text->setColor(QColor(Qt::white));
    EXPECT_EQ(text->color(), QColor(Qt::white));
    text->setWeight(800);
    EXPECT_EQ(text->style().weight, 800);
    text->setRole(Text::Role::labelSmall);
    EXPECT_EQ(text->style().size, look.textTheme.labelSmall.size);
    EXPECT_EQ(text->sizeHint().height(), int(std::ceil(look.textTheme.labelSmall.lineHeightPx())));

    // The changes above may still need a layout, so one paint settles them before the count is
    // read.
    window.grab();
    const quint64 painted = textLayoutCount();
    window.grab();
    text->update();
    window.grab();
    EXPECT_EQ(textLayoutCount(), painted) << "a repaint lays out no text";
    // Each change that can move a glyph lays the text out again on the next paint.
    const struct {
        // The rows build on each other, as all act on the same label. The theme row comes last and
        // leaves the dark theme set until the end of the test.
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"text", [&] { text->setText(QStringLiteral("Point your phone at this screen")); }},
        {"role", [&] { text->setRole(Text::Role::bodyLarge); }},
        {"width", [&] { window.resize(window.width() - 40, window.height()); }},
        {"theme", [&] { theme::CurrentTheme::instance().setBrightness(Brightness::Dark); }},
    };
    for (const auto &c : changes) {
        // Painting before the count is read absorbs layouts left from the previous row, so a rise
        // afterwards belongs to this change.
        window.grab();
        const quint64 before = textLayoutCount();
        c.change();
        // Lets posted events, such as layout requests, reach the label before it is painted again.
        QCoreApplication::processEvents();
        window.grab();
        EXPECT_GT(textLayoutCount(), before) << c.what;
    }
    // The theme is shared by the whole process, so light is put back for the tests that follow.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

TEST(Text, ElidesWrapsToItsLineLimitAndAligns)
{
    const QString line = QStringLiteral("Your chats, groups and channels on the computer, kept in step with your phone.");
    const struct {
        const char *what;
        int width, maxLines;
        bool elided;
        int lines; // 0: not checked
    } cases[] = {
        {"one line, wide enough", 900, 1, false, 1},
        {"one line, narrow", 120, 1, true, 1},
        {"two lines at most", 120, 2, true, 2},
        {"no limit", 120, 0, false, 0},
    };
    for (const auto &c : cases) {
        Text text(line, Text::Role::bodyMedium);
        text.setMaxLines(c.maxLines);
        // The label is never shown; resize alone gives it the width that elision is judged by, and
        // the height is the same in each row.
        text.resize(c.width, 400);
        EXPECT_EQ(text.isElided(), c.elided) << c.what;
        if (c.elided) {
            EXPECT_TRUE(text.shownLastLine().endsWith(QChar(0x2026))) << c.what;
        }
        // Only the two-line row gets past this condition: its height must be twice the line
        // height, rounded up once after multiplying rather than per line.
        if (c.lines > 0 && c.maxLines != 1) {
            EXPECT_EQ(text.heightForWidth(c.width), int(std::ceil(c.lines * text.style().lineHeightPx()))) << c.what;
        }
    }
    // Without a limit it takes more lines than two, and a narrower width takes more height.
    Text wrapped(line, Text::Role::bodyMedium);
    wrapped.setMaxLines(0);
    // A limit of 0 lets the height grow with the wrapping, so halving the width from 240 to 120
    // must make it taller.
    EXPECT_GT(wrapped.heightForWidth(120), wrapped.heightForWidth(240));
    EXPECT_GT(wrapped.heightForWidth(120), int(2 * wrapped.style().lineHeightPx()));

    // Alignment: the ink of a short centred or right-aligned text sits where it says.
    const auto inkLeft = [](Qt::Alignment align) {
        Text text(QStringLiteral("Hi"), Text::Role::titleLarge);
        text.setAlignment(align);
        text.setColor(QColor(Qt::black));
        text.resize(200, 40);
        QImage image = canvas({200, 40});
        text.render(&image);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return x;
        return -1;
    };
    EXPECT_LT(inkLeft(Qt::AlignLeft), 10);
    // The box is 200 wide with its middle at 100, so ink that starts between 80 and 100 belongs to
    // a short word lying across the middle.
    EXPECT_GT(inkLeft(Qt::AlignHCenter), 80);
    EXPECT_LT(inkLeft(Qt::AlignHCenter), 100);
    EXPECT_GT(inkLeft(Qt::AlignRight), 160);

    // Contents margins stay clear: the ink starts past the left margin, the sizes grow by them.
    Text plain(QStringLiteral("Hi"), Text::Role::titleLarge);
    Text padded(QStringLiteral("Hi"), Text::Role::titleLarge);
    padded.setContentsMargins(16, 8, 16, 8);
    // The margins count on both sides: 16 + 16 adds 32 to the width, and 8 + 8 adds 16 to the
    // height.
    EXPECT_EQ(padded.sizeHint(), plain.sizeHint() + QSize(32, 16));
    padded.setColor(QColor(Qt::black));
    padded.resize(200, 56);
    QImage image = canvas({200, 56});
    padded.render(&image);
    int left = -1;
    // The break leaves only the inner loop, so the outer one also stops once left has been set.
    for (int x = 0; x < image.width() && left < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                left = x;
                break;
            }
    EXPECT_GE(left, 16);
    // Less than 10 pixels past the margin, so the text starts at the margin and is not merely
    // somewhere to its right.
    EXPECT_LT(left, 26);
}

TEST(Icon, PaintsItsGlyphInItsColourRole)
{
    Icon icon(QStringLiteral("cloud_off"), 40);
    EXPECT_EQ(icon.size(), QSize(40, 40));
    EXPECT_EQ(icon.color(), schemeOf(&icon).onSurfaceVariant);
    icon.setColor(QColor(Qt::red));
    QImage image = canvas({40, 40});
    icon.render(&image);
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            red += image.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 40) << "the glyph is drawn, in its colour";
    // An unknown name draws nothing rather than its letters.
    Icon unknown(QStringLiteral("no_such_icon_name"), 40);
    unknown.setColor(QColor(Qt::red));
    QImage none = canvas({40, 40});
    unknown.render(&none);
    // Letters drawn in this pure red would be fully saturated, so hasColour would find them.
    EXPECT_FALSE(hasColour(none));
}
