// Message text: what is found, what a tap under each kind of entity gives, spoilers, quotes,
// custom emoji placement, links and short addresses, the widget's callbacks, and sample pictures.
#include "screens/text/MessageText.h"
#include "screens/text/MessageTextView.h"
#include "screens/text/QuoteFrame.h"
#include "screens/text/TextLinks.h"
#include "theme/Theme.h"
#include "ui/SnackBar.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::text;

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

TextEntity ent(const char *type, qint64 offset, qint64 length)
{
    return TextEntity{.type = QString::fromLatin1(type), .offset = offset, .length = length};
}

TextEntity link(qint64 offset, qint64 length, const char *url)
{
    TextEntity e = ent("text_link", offset, length);
    e.url = QString::fromUtf8(url);
    return e;
}

TextEntity emoji(qint64 offset, qint64 length, const char *id)
{
    TextEntity e = ent("custom_emoji", offset, length);
    e.customEmojiId = QString::fromLatin1(id);
    return e;
}

MessageTextOptions options(bool commands = false, Brightness brightness = Brightness::Light)
{
    const theme::Theme look = theme::buildTheme(brightness);
    MessageTextOptions o;
    o.style = look.textTheme.bodyLarge.withColor(look.scheme.onSurface);
    o.linkColor = look.scheme.primary;
    o.commands = commands;
    return o;
}

QString describe(const TextTap &tap)
{
    static const char *const kinds[] = {"none", "link", "command", "copy", "reveal", "toggle", "refused"};
    QString out = QString::fromLatin1(kinds[int(tap.kind)]);
    if (!tap.text.isEmpty())
        out += u' ' + tap.text;
    return out;
}

// Every distinct tap over the laid-out text, in reading order of a scan every 2 pixels.
QStringList tapsIn(const MessageText &text)
{
    QStringList taps;
    for (double y = 1; y < text.height(); y += 2)
        for (double x = 0; x < 480; x += 2) {
            const TextTap tap = text.tapAt({x, y});
            if (tap.kind != TextTap::Kind::none && !taps.contains(describe(tap)))
                taps << describe(tap);
        }
    return taps;
}

// A point whose tap is `wanted`, or (-1, -1).
QPointF pointOf(const MessageText &text, const QString &wanted)
{
    for (double y = 1; y < text.height(); y += 2)
        for (double x = 0; x < 480; x += 2)
            if (describe(text.tapAt({x, y})) == wanted)
                return {x, y};
    return {-1, -1};
}

std::unique_ptr<MessageText> laid(const QString &text, QList<TextEntity> entities, MessageTextOptions o,
                                  MessageTextState &state, double width = 480)
{
    auto laidOut = std::make_unique<MessageText>(text, std::move(entities), std::move(o));
    laidOut->layout(width, state);
    return laidOut;
}

QStringList foundTypes(const MessageText &text)
{
    QStringList out;
    for (const TextEntity &e : text.found())
        out << QStringLiteral("%1@%2+%3").arg(e.type).arg(e.offset).arg(e.length);
    return out;
}

} // namespace

TEST(MessageText, EachEntityKindTapsWithItsText)
{
    struct Case {
        QString text;
        QList<TextEntity> entities;
        bool commands;
        QStringList taps;
    };
    TextEntity phone = ent("phone_number", 5, 6);
    const Case cases[] = {
        // A "www." address before a full stop: the stop is left out, the tap adds "https://".
        {"see www.example.com.", {}, false, {"link https://www.example.com"}},
        {"go to https://a.example/x?y=1, now", {}, false, {"link https://a.example/x?y=1"}},
        {"bare docs.example.io/a/b ok", {}, false, {"link https://docs.example.io/a/b"}},
        // A scheme in capitals is a scheme all the same; a host that starts with "http" is no scheme.
        {"at HTTP://Example.com now", {}, false, {"link HTTP://Example.com"}},
        {"at Https://Example.com now", {}, false, {"link Https://Example.com"}},
        {"at httpbin.org/get now", {}, false, {"link https://httpbin.org/get"}},
        {"mail a.b@c.io now", {}, false, {"link mailto:a.b@c.io"}},
        {"hi @alice and @al", {}, false, {"link mention:alice"}},
        {"me@alice.io", {}, false, {"link mailto:me@alice.io"}},
        {"/start@my_bot go /help", {}, true, {"command /start@my_bot", "command /help"}},
        {"/start go", {}, false, {}},
        {"a/b x/y https://h.io/p/q", {}, true, {"link https://h.io/p/q"}},
        {"site here", {link(0, 4, "https://s.example")}, false, {"link https://s.example"}},
        {"ring +1 555 0100", {phone}, false, {"link tel:+1555"}},
        {"#tag $TAG", {ent("hashtag", 0, 4), ent("cashtag", 5, 4)}, false, {}},
        // Code copies its whole entity even where bold splits it; a url inside is not detected.
        {"run a www.b.io c", {ent("code", 4, 12), ent("bold", 6, 10)}, false, {"copy a www.b.io c"}},
        // A username inside a text link is the link; a command inside bold is detected, inside a
        // link not.
        {"ask @bob", {link(0, 8, "https://x.example")}, false, {"link https://x.example"}},
        {"do /go now", {ent("bold", 0, 10)}, true, {"command /go"}},
        {"do /go", {link(3, 3, "https://y.example")}, true, {"link https://y.example"}},
        // A command entity from the service without onCommand: coloured, not tappable.
        {"/start", {ent("bot_command", 0, 6)}, false, {}},
        // A sender's "command:" link is never handed on.
        {"tap", {link(0, 3, "COMMAND:/pay")}, false, {"refused COMMAND:/pay"}},
        // A spoiler over a link: the first tap only reveals.
        {"secret", {link(0, 6, "https://z.example"), ent("spoiler", 0, 6)}, false, {"reveal"}},
        // Right to left.
        {"שלום @alice עולם", {}, false, {"link mention:alice"}},
        {"مرحبا www.example.com", {}, false, {"link https://www.example.com"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MessageTextState state;
        const auto text = laid(c.text, c.entities, options(c.commands), state);
        EXPECT_EQ(tapsIn(*text), c.taps);
    }
}

TEST(MessageText, DetectionLeavesTheExcludedTypesAlone)
{
    MessageTextState state;
    const auto text = laid("`x@y.io` @bob www.a.com /cmd",
                           {ent("code", 0, 8), ent("text_mention", 9, 4), ent("pre", 14, 9)}, options(true), state);
    EXPECT_EQ(foundTypes(*text), (QStringList{"code@0+8", "text_mention@9+4", "pre@14+9", "bot_command@24+4"}));
    // Bad entities are left out; one running past the end is kept and clamped when drawn.
    const auto bad = laid("abc", {ent("bold", -1, 2), ent("bold", 1, 0), ent("bold", 3, 1), ent("italic", 1, 9)},
                          options(), state);
    EXPECT_EQ(foundTypes(*bad), (QStringList{"italic@1+9"}));
    EXPECT_EQ(bad->blocks().at(0).shown, "abc");
}

TEST(MessageText, ShownTextShortensAddresses)
{
    MessageTextState state;
    const auto text = laid("see www.example.com/. and https://a.example/" + QString(50, u'p'), {}, options(), state);
    ASSERT_EQ(text->blocks().size(), 1u);
    EXPECT_EQ(text->blocks()[0].shown, "see example.com. and a.example/" + QString(39 - 10, u'p') + QChar(0x2026));
}

TEST(MessageText, SpoilersHideTogetherAndRevealTogether)
{
    MessageTextState state;
    QList<TextEntity> entities{ent("spoiler", 0, 3), ent("spoiler", 8, 3), emoji(12, 2, "55"), ent("spoiler", 12, 2)};
    auto text = laid("one and two 😀", entities, options(), state);
    EXPECT_EQ(tapsIn(*text), QStringList{"reveal"});
    EXPECT_TRUE(text->emojiSpots().empty()); // the hidden emoji shows its fallback, hidden
    const QPointF second = pointOf(*text, "reveal");
    ASSERT_GE(second.x(), 0);

    state.revealed = true;
    ASSERT_TRUE(text->needsLayout(480, state));
    text->layout(480, state);
    EXPECT_TRUE(tapsIn(*text).isEmpty());
    ASSERT_EQ(text->emojiSpots().size(), 1u);
    EXPECT_EQ(text->emojiSpots()[0].fallback, "😀");
}

TEST(MessageText, CustomEmojiSplitByBoldIsOnePicture)
{
    MessageTextState state;
    // Two emoji characters under one custom emoji; bold starts in the middle.
    const auto text = laid("a 😀😀 b", {emoji(2, 4, "77"), ent("bold", 4, 4)}, options(), state);
    const auto spots = text->emojiSpots();
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0].id, "77");
    EXPECT_EQ(spots[0].fallback, "😀😀");
    const double size = 1.25 * options().style.size;
    EXPECT_DOUBLE_EQ(spots[0].rect.width(), size);
    EXPECT_GT(spots[0].rect.left(), 0);

    // An id that could not be a path keeps its fallback text: no picture.
    const auto unsafe = laid("a 😀", {emoji(2, 2, "../x")}, options(), state);
    EXPECT_TRUE(unsafe->emojiSpots().empty());
    EXPECT_EQ(unsafe->blocks()[0].shown, "a 😀");
}

TEST(MessageText, QuotesBecomeBlocks)
{
    MessageTextState state;
    // Quote at the start, words, a second quote overlapping the first is dropped.
    const QString body = "q1\nq2\nwords\nlast";
    const auto text = laid(body, {ent("blockquote", 0, 6), ent("blockquote", 3, 6)}, options(), state);
    const auto blocks = text->blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].quote);
    EXPECT_EQ(blocks[0].shown, "q1\nq2");
    EXPECT_FALSE(blocks[1].quote);
    EXPECT_EQ(blocks[1].shown, "words\nlast"); // no empty first line
    EXPECT_DOUBLE_EQ(blocks[1].box.top(), blocks[0].box.bottom() + MessageText::kBlockGap);

    // Words before a quote end before its line break.
    const auto middle = laid("a\nq\nb", {ent("blockquote", 2, 1)}, options(), state);
    ASSERT_EQ(middle->blocks().size(), 3u);
    EXPECT_EQ(middle->blocks()[0].shown, "a");
    EXPECT_EQ(middle->blocks()[2].shown, "b");

    // With a line limit quotes stay inline.
    MessageTextOptions oneLine = options();
    oneLine.maxLines = 1;
    oneLine.elide = true;
    const auto reply = laid("q1\nq2 and more", {ent("blockquote", 0, 6)}, oneLine, state);
    ASSERT_EQ(reply->blocks().size(), 1u);
    EXPECT_FALSE(reply->blocks()[0].quote);
    EXPECT_EQ(reply->lineCount(), 1);
    EXPECT_TRUE(reply->blocks()[0].cut);
}

TEST(MessageText, ExpandableQuoteCollapsesAndToggles)
{
    const QString three = "one\ntwo\nthree";
    const QString four = three + "\nfour";
    MessageTextState state;
    const auto fits = laid(three, {ent("expandable_blockquote", 0, int(three.size()))}, options(), state);
    EXPECT_EQ(fits->lineCount(), 3);
    EXPECT_TRUE(state.cut.isEmpty());
    EXPECT_TRUE(tapsIn(*fits).isEmpty()); // never reacts

    auto cut = laid(four, {ent("expandable_blockquote", 0, int(four.size()))}, options(), state);
    EXPECT_EQ(cut->lineCount(), 3); // cut in the same layout
    EXPECT_TRUE(state.cut.contains(0));
    EXPECT_TRUE(cut->blocks()[0].cut);
    const double collapsed = cut->height();
    EXPECT_EQ(tapsIn(*cut), QStringList{"toggle"});

    state.expanded.insert(0);
    ASSERT_TRUE(cut->needsLayout(480, state));
    cut->layout(480, state);
    EXPECT_EQ(cut->lineCount(), 4);
    EXPECT_GT(cut->height(), collapsed);
    EXPECT_EQ(tapsIn(*cut), QStringList{"toggle"}); // still toggles back
    state.expanded.remove(0);
    cut->layout(480, state);
    EXPECT_EQ(cut->height(), collapsed);
}

TEST(TextLinks, LinksInAndShortAddress)
{
    QList<TextEntity> entities{link(0, 1, "https://first.example"), link(1, 1, ""), link(2, 1, "https://first.example")};
    EXPECT_EQ(linksIn("abc www.x.io, https://y.example/p) `z.dev` https://first.example", entities),
              (QStringList{"https://first.example", "https://www.x.io", "https://y.example/p", "https://z.dev"}));

    const struct {
        QString address;
        QString shown;
    } cases[] = {
        {"https://www.example.com/", "example.com"},
        {"HTTP://WWW.Example.com/a/", "Example.com/a/"},
        {"example.com/a", "example.com/a"},
        {"https://", "https://"},
        {"https://" + QString(40, u'a'), QString(40, u'a')},
        {"https://" + QString(41, u'a'), QString(39, u'a') + QChar(0x2026)},
        // Code points, not code units.
        {"https://" + QString(20, u'a') + QString("😀").repeated(21), QString(20, u'a') + QString("😀").repeated(19) + QChar(0x2026)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortAddress(c.address), c.shown) << c.address.toStdString();
}

TEST(MessageTextView, TapsReachTheOwnersCallbacks)
{
    QWidget window;
    window.resize(480, 300);
    ui::SnackBarHost host(&window);
    auto *view = new MessageTextView(&window);
    QStringList links, commands;
    view->onLink = [&](const QString &l) { links << l; };
    view->onCommand = [&](const QString &c) { commands << c; };
    view->setText("one @alice /go a b x y", {ent("code", 15, 3), ent("spoiler", 19, 1), ent("spoiler", 21, 1)}, options());
    view->setGeometry(0, 0, 480, view->heightForWidth(480));
    window.show();
    const MessageText &text = *view->layout();

    const auto click = [&](const QString &tap) {
        const QPointF at = pointOf(text, tap);
        ASSERT_GE(at.x(), 0) << tap.toStdString();
        QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
    };
    click("link mention:alice");
    click("command /go");
    EXPECT_EQ(links, QStringList{"mention:alice"});
    EXPECT_EQ(commands, QStringList{"/go"});

    click("copy a b");
    EXPECT_EQ(QApplication::clipboard()->text(), "a b");
    EXPECT_EQ(host.currentText(), "Copied");

    click("reveal");
    EXPECT_TRUE(view->state().revealed);
    EXPECT_EQ(tapsIn(text).filter("reveal").size(), 0); // both spoilers at once
}

TEST(MessageTextView, AQuoteTogglesItsHeightOverAQuarterSecond)
{
    const QString four = "one\ntwo\nthree\nfour";
    MessageTextView view;
    view.setText(four, {ent("expandable_blockquote", 0, int(four.size()))}, options());
    view.resize(480, view.heightForWidth(480));
    view.show();
    const int collapsed = view.heightForWidth(480);
    const QPointF at = pointOf(*view.layout(), "toggle");
    ASSERT_GE(at.x(), 0);
    QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
    EXPECT_TRUE(view.state().expanded.contains(0));
    // The height grows through values between the two over about a quarter second. A busy
    // machine may skip frames, so the heights are sampled until the end and the steps between
    // are asked for only when the samples came close together.
    const int full = int(std::ceil(view.layout()->height()));
    QElapsedTimer clock;
    clock.start();
    bool between = false;
    qint64 widestGap = 0, last = 0;
    while (view.heightForWidth(480) != full && clock.elapsed() < 3000) {
        QTest::qWait(10);
        const int now = view.heightForWidth(480);
        between = between || (now > collapsed && now < full);
        widestGap = std::max(widestGap, clock.elapsed() - last);
        last = clock.elapsed();
    }
    EXPECT_EQ(view.heightForWidth(480), full);
    EXPECT_LT(clock.elapsed(), 3000);
    if (widestGap < 80) {
        EXPECT_TRUE(between) << "the height jumped to its end";
    }
}

TEST(QuoteFrame, BarFollowsTheCornersAndTheMarkStaysNearTheTopOfTallQuotes)
{
    const QuoteFrameLook look{QColor(255, 0, 0), true, 6};
    const auto inkRows = [&](int height) {
        QImage image(200, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintQuoteFrame(painter, QRectF(0, 0, 200, height), look);
        painter.end();
        // The bar: solid in the middle, cut by the corner at the very top.
        EXPECT_EQ(qAlpha(image.pixel(1, height / 2)), 255);
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 128);
        EXPECT_LT(qAlpha(image.pixel(100, height / 2)), 60); // the 12 % tint
        int top = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 150; x < 197; ++x)
                if (qAlpha(image.pixel(x, y)) > 200) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        // Nothing in the last 4 pixels.
        for (int y = 0; y < height; ++y)
            for (int x = 197; x < 200; ++x)
                EXPECT_LT(qAlpha(image.pixel(x, y)), 60);
        return std::pair(top, bottom);
    };
    const auto [shortTop, shortBottom] = inkRows(24);
    ASSERT_GE(shortTop, 0);
    EXPECT_NEAR((shortTop + shortBottom) / 2.0, 12, 3); // centred
    const auto [tallTop, tallBottom] = inkRows(90);
    ASSERT_GE(tallTop, 0);
    EXPECT_LT(tallBottom, 24); // near the top, not centred
    EXPECT_EQ(QuoteFrameLook{}.spacing(), QMarginsF(10, 4, 8, 4));
    EXPECT_EQ(look.spacing(), QMarginsF(10, 4, 22, 4));
}

// Pictures of a sample message set in the light and the dark theme, for a person to look at.
TEST(MessageTextView, SamplePictures)
{
    struct Sample {
        QString text;
        QList<TextEntity> entities;
    };
    const QString quoted = "A quote that runs over more than three lines once it wraps at this width, so it is cut "
                           "and shows its arrow, and the rest waits behind it until tapped: a fourth line and a fifth one "
                           "follow here.";
    const Sample samples[] = {
        {"Bold, italic, underline, struck, spoiler and code: run make.",
         {ent("bold", 0, 4), ent("italic", 6, 6), ent("underline", 14, 9), ent("strikethrough", 25, 6),
          ent("spoiler", 33, 7), ent("code", 55, 4)}},
        {"Links: www.example.com, mail me@example.io, ask @alice, or /start. 🎉👍🏽🇩🇪", {}},
        {"Custom 😀 and " + quoted + "\nAfter the quote.", {emoji(7, 2, "5001"), ent("expandable_blockquote", 14, int(quoted.size()))}},
        {"Quoted line\nprintf(\"hi\");", {ent("pre", 12, 13), ent("blockquote", 0, 11)}},
    };
    const QString dir = QStringLiteral(QUILLMAR_TEXT_SHOTS_DIR);
    QDir().mkpath(dir);
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const theme::Theme look = theme::buildTheme(brightness);
        QImage image(QSize(420, 520), QImage::Format_ARGB32_Premultiplied);
        image.fill(look.scheme.surface);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        double y = 12;
        for (const Sample &s : samples) {
            MessageTextState state;
            MessageText text(s.text, s.entities, options(true, brightness));
            text.layout(396, state);
            text.paint(painter, {12, y});
            y += text.height() + 16;
        }
        painter.end();
        EXPECT_LT(y, image.height());
        const QString name = brightness == Brightness::Light ? "message-text-light.png" : "message-text-dark.png";
        EXPECT_TRUE(image.save(QDir(dir).filePath(name)));
    }
}
