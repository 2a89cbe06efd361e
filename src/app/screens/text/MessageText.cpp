/*
 * Turns a text and its entities into laid-out blocks that can be painted and tapped. The
 * constructor settles the entities and the quotes; layout() calls build() when there is no build
 * yet or the spoilers were switched, then breaks the blocks into lines and stacks them. Painting
 * and hit testing only read that result, so they do nothing before the first layout(). Displayed
 * characters can differ from the source, since addresses are shortened and custom emoji become one
 * placeholder. Taps therefore go through runs in displayed positions, while quotes are known by
 * their source offset.
 */
#include "screens/text/MessageText.h"

#include "screens/text/CustomEmojiView.h"
#include "screens/text/QuoteFrame.h"
#include "screens/text/TextLinks.h"
#include "theme/TextRoles.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::text {

namespace {

// The emoji placeholder: a no-break space widened by letter spacing to the picture's size.
constexpr QChar kEmojiPlace = QChar(0x00A0);

bool isType(const TextEntity &e, std::initializer_list<const char *> types)
{
    for (const char *type : types)
        if (e.type == QLatin1String(type))
            return true;
    return false;
}

// Ranges are half open, so neighbours do not overlap: 5..8 and 8..10 are apart, 5..8 and 7..10 are
// not. `counts` picks the entities that matter.
bool overlapsAny(const QList<TextEntity> &list, qsizetype start, qsizetype end,
                 const std::function<bool(const TextEntity &)> &counts)
{
    for (const TextEntity &e : list)
        if (counts(e) && e.offset < end && start < e.offset + e.length)
            return true;
    return false;
}

// Appends what the pattern matches to `found`, the same list it tests for overlaps, so the order
// of the calls decides which kind wins a contested range.
void detect(const QString &text, QList<TextEntity> &found, const QRegularExpression &pattern, const char *type,
            const std::function<bool(const TextEntity &)> &blocks, bool cut = false)
{
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        // An address may be shortened at its end after matching. If nothing is left of it, the
        // `end <= start` test below drops the match.
        const qsizetype end = cut ? cutAddressEnd(text, start, match.capturedEnd()) : match.capturedEnd();
        if (overlapsAny(found, start, end, blocks) || end <= start)
            continue;
        found.append(TextEntity{.type = QString::fromLatin1(type), .offset = start, .length = end - start});
    }
}

// Code is one unit smaller than the text around it. A base without a size gives 15, one below the
// 16 that the emoji size falls back to.
theme::TextStyle codeStyleOf(const theme::TextStyle &base)
{
    theme::TextStyle code = base;
    code.families = QStringList{QStringLiteral("monospace")};
    code.size = base.size > 0 ? base.size - 1 : 15;
    return code;
}

// The style of one segment as the entities over it set it, in list order.
struct SegmentStyle {
    // An optional left empty means the base style decides, which is how a later entity can undo an
    // earlier one by resetting it.
    std::optional<theme::TextStyle> code; // the code style merged over everything set before
    std::optional<int> weight;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<QColor> color;
    std::optional<QColor> background;
};

} // namespace

// Gives the usable entities in their own order, followed by those detected in the text. Entities
// that start outside the text or have no length are dropped; one that runs past the end stays, and
// is clamped where it is used.
QList<TextEntity> foundEntities(const QString &text, const QList<TextEntity> &entities, bool commands)
{
    QList<TextEntity> found;
    for (const TextEntity &e : entities)
        if (e.offset >= 0 && e.length > 0 && e.offset < text.size())
            found.append(e);
    // Every web address holds a "." and every e-mail address and username an "@": a text without
    // them is not searched.
    const bool dot = text.contains(u'.');
    const bool at = text.contains(u'@');
    // Web addresses go first, so an e-mail address or username overlapping one is not detected
    // again. Bold or italic words do not block the search, but code and existing links do.
    if (dot)
        detect(text, found, urlPattern(), "url",
               [](const TextEntity &e) { return isType(e, {"text_link", "url", "code", "pre"}); }, true);
    const auto linkish = [](const TextEntity &e) {
        return isType(e, {"text_link", "url", "email", "code", "pre", "mention", "text_mention", "bot_command"});
    };
    if (at && dot)
        detect(text, found, emailPattern(), "email", linkish);
    if (at)
        detect(text, found, mentionPattern(), "mention", linkish);
    // Commands are the strictest: an entity of another type than bold or italic blocks them,
    // including the addresses and usernames just found.
    if (commands && text.contains(u'/'))
        detect(text, found, commandPattern(), "bot_command",
               [](const TextEntity &e) { return !isType(e, {"bold", "italic"}); });
    return found;
}

// ---- built blocks

namespace {

// A stretch of the displayed string, end excluded, and what tapping it does. Positions count
// displayed characters, not source ones.
struct Run {
    qsizetype shownFrom = 0, shownTo = 0;
    TextTap tap;
};

// A custom emoji's place in the displayed string. `fallback` holds the source characters it stands
// for, and `rect` stays null while its line is cut off.
struct Spot {
    qsizetype shownAt = 0;
    QString id;
    QString fallback;
    double size = 0;
    theme::TextStyle style;
    std::shared_ptr<CustomEmojiView> view;
    QRectF rect; // after layout, relative to the block's text origin
};

// One block from build() to paint(): build() fills the text, formats, runs and spots, and layout()
// refills the layouts, line tops and box, so a new width needs no new build.
struct BuiltBlock {
    MessageText::Block info;
    theme::TextStyle style;
    QList<QTextLayout::FormatRange> formats;
    std::vector<Run> runs;
    std::vector<Spot> spots;
    std::unique_ptr<QTextLayout> layout;
    std::unique_ptr<QTextLayout> tail; // the elided last line
    std::vector<double> lineY;         // top of each visible line, relative to the text origin
    QPointF textAt;                    // the text origin inside the block's box
    bool arrow = false;                // an expandable quote found cut: arrow and toggle
};

} // namespace

struct MessageText::Built {
    std::vector<BuiltBlock> blocks;
};

namespace {

struct SpanContext {
    const QString &text;
    const QList<TextEntity> &entities;
    const MessageTextOptions &options;
    bool revealed;
    bool quotesAsBlocks;
};

// The segments of from..to as runs of `block`, styled per segment.
void spansInto(const SpanContext &c, qsizetype from, qsizetype to, const theme::TextStyle &base, BuiltBlock &block)
{
    // Cutting at each entity's start and end makes segments that lie wholly inside or wholly
    // outside an entity. For 0..10 with bold 2..6 and italic 4..8 the bounds are 0, 2, 4, 6, 8,
    // 10, and segment 4..6 is both. An empty range leaves a single bound and so no segment.
    std::vector<qsizetype> bounds{from, to};
    for (const TextEntity &e : c.entities) {
        const qsizetype end = e.offset + e.length;
        if (e.offset < to && from < end) {
            bounds.push_back(std::clamp<qsizetype>(e.offset, from, to));
            bounds.push_back(std::clamp<qsizetype>(end, from, to));
        }
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    const theme::TextStyle code = codeStyleOf(base);
    const QColor baseColor = base.color;
    // The picture is a quarter larger than the text: 20 for a size of 16.
    const double emojiSize = 1.25 * (base.size > 0 ? base.size : 16);
    const qsizetype n = c.text.size();
    const auto entityText = [&](const TextEntity &e) {
        const qsizetype a = std::clamp<qsizetype>(e.offset, 0, n);
        const qsizetype b = std::clamp<qsizetype>(e.offset + e.length, 0, n);
        return c.text.mid(a, b - a);
    };

    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        const qsizetype m = bounds[k];
        const qsizetype o = bounds[k + 1];
        QString shown = c.text.mid(m, o - m);
        SegmentStyle s;
        TextTap tap;
        bool hidden = false;
        const TextEntity *emoji = nullptr;
        // Entities are applied in list order, so for a property that two of them set, such as the
        // colour or a link, the later one wins.
        for (const TextEntity &e : c.entities) {
            if (!(e.offset <= m && e.offset + e.length >= o))
                continue;
            const QString &t = e.type;
            if (t == QLatin1String("bold")) {
                s.weight = 600;
            } else if (t == QLatin1String("italic")) {
                s.italic = true;
            } else if (t == QLatin1String("underline")) {
                s.underline = true;
            } else if (t == QLatin1String("strikethrough")) {
                s.strike = true;
            } else if (t == QLatin1String("code") || t == QLatin1String("pre")) {
                // Code clears the weight and colour set so far but leaves italic, underline and
                // strike. Bold listed after the code still applies.
                s.code = code;
                s.weight.reset();
                s.color.reset();
                if (baseColor.isValid())
                    s.background = ui::withOpacity(baseColor, 0.08);
                // Copying gives way to a tap that is already set, and the link branches overwrite
                // it, so a link over code opens whichever comes first in the list.
                if (tap.kind == TextTap::Kind::none)
                    tap = {TextTap::Kind::copy, entityText(e)};
            } else if (e.isQuote()) {
                // A quote drawn as its own block gets its look from the block's style and frame.
                // Inline, it is told apart by italics and a fainter colour.
                if (!c.quotesAsBlocks) {
                    s.italic = true;
                    if (baseColor.isValid())
                        s.color = ui::withOpacity(baseColor, 0.75);
                }
            } else if (t == QLatin1String("custom_emoji")) {
                // An id that could not be a path segment or a file name keeps its fallback text.
                if (e.hasUsableCustomEmojiId())
                    emoji = &e;
            } else if (t == QLatin1String("spoiler")) {
                hidden = !c.revealed;
            } else if (t == QLatin1String("text_link")) {
                if (e.url) {
                    s.color = c.options.linkColor;
                    // Owners read "command:" texts as tapped bot commands: a sender's link of
                    // that scheme is never handed on.
                    const bool command = e.url->startsWith(QLatin1String("command:"), Qt::CaseInsensitive);
                    tap = {command ? TextTap::Kind::refused : TextTap::Kind::link, *e.url};
                }
            } else if (t == QLatin1String("url")) {
                s.color = c.options.linkColor;
                const QString address = entityText(e);
                // Shortened only when one segment covers the whole address. If bold splits it in
                // two, shortening would put the short form in twice, so the pieces are displayed
                // as written. The tap carries the full address in both cases.
                if (e.offset == m && e.offset + e.length == o)
                    shown = shortAddress(address);
                tap = {TextTap::Kind::link, tappedAddress(address)};
            } else if (t == QLatin1String("email")) {
                s.color = c.options.linkColor;
                tap = {TextTap::Kind::link, QStringLiteral("mailto:") + entityText(e)};
            } else if (t == QLatin1String("phone_number")) {
                s.color = c.options.linkColor;
                tap = {TextTap::Kind::link, QStringLiteral("tel:") + entityText(e).remove(u' ')};
            } else if (t == QLatin1String("bot_command")) {
                s.color = c.options.linkColor;
                s.weight = 600;
                // Without the commands option the text keeps the command look but gets no command
                // tap.
                if (c.options.commands)
                    tap = {TextTap::Kind::command, entityText(e)};
            } else if (t == QLatin1String("mention")) {
                s.color = c.options.linkColor;
                s.weight = 500;
                // "@name" becomes "mention:name", the form in which the tap is reported.
                QString name = entityText(e);
                if (name.startsWith(u'@'))
                    name.remove(0, 1);
                tap = {TextTap::Kind::link, QStringLiteral("mention:") + name};
            } else if (t == QLatin1String("hashtag") || t == QLatin1String("cashtag")
                       || t == QLatin1String("text_mention")) {
                s.color = c.options.linkColor;
            }
        }

        // The block's string grows segment by segment, so its present size is this segment's
        // displayed start.
        const qsizetype shownFrom = block.info.shown.size();
        if (emoji && !hidden) {
            // One picture for the whole entity, at its first segment in this range.
            if (m != std::max<qsizetype>(emoji->offset, from))
                continue;
            // The picture replaces the entity up to the end of this range, even where other
            // entities split it; the later segments are skipped by the test above.
            const qsizetype end = std::min<qsizetype>(emoji->offset + emoji->length, to);
            Spot spot;
            spot.shownAt = shownFrom;
            spot.id = *emoji->customEmojiId;
            spot.fallback = c.text.mid(m, end - m);
            spot.size = emojiSize;
            spot.style = base;
            block.spots.push_back(std::move(spot));
            block.info.shown += kEmojiPlace;
            QTextLayout::FormatRange range;
            range.start = int(shownFrom);
            range.length = 1;
            QFont font = base.font();
            const double advance = QFontMetricsF(font).horizontalAdvance(kEmojiPlace);
            // Letter spacing is added to the character's own advance, so the sum is the picture's
            // width: with an advance of 4 and a size of 20 the spacing is 16. Line breaking then
            // leaves the right room without knowing about pictures.
            font.setLetterSpacing(QFont::AbsoluteSpacing, emojiSize - advance);
            range.format.setFont(font, QTextCharFormat::FontPropertiesAll);
            block.formats.append(range);
            block.runs.push_back({shownFrom, shownFrom + 1, tap});
            continue;
        }

        theme::TextStyle segment = s.code ? *s.code : base;
        if (s.weight)
            segment.weight = *s.weight;
        QFont font = segment.font();
        font.setItalic(s.italic);
        font.setUnderline(s.underline);
        font.setStrikeOut(s.strike);
        const QColor segmentColor = segment.color;
        QTextLayout::FormatRange range;
        range.start = int(shownFrom);
        range.length = int(shown.size());
        range.format.setFont(font, QTextCharFormat::FontPropertiesAll);
        QColor color = s.color ? *s.color : segmentColor;
        std::optional<QColor> background = s.background;
        // A hidden spoiler keeps its characters, so revealing it moves little. Its tap replaces
        // the one underneath, which means a link inside cannot be opened before it is revealed. A
        // custom emoji in it takes this path as well, as hidden fallback text.
        if (hidden) {
            color = Qt::transparent;
            background = baseColor.isValid() ? ui::withOpacity(baseColor, 0.35) : QColor(158, 158, 158);
            tap = {TextTap::Kind::reveal, {}};
        }
        if (color.isValid())
            range.format.setForeground(color);
        if (background)
            range.format.setBackground(*background);
        block.info.shown += shown;
        // A segment may display nothing; it gets no format, and its empty run can match no index
        // in tapAt().
        if (range.length > 0)
            block.formats.append(range);
        block.runs.push_back({shownFrom, block.info.shown.size(), tap});
    }
}

// Emoji clusters of the laid-out text take the colour emoji font (merged over the run formats).
void colourEmoji(BuiltBlock &block)
{
    // Runs after the segments are formatted, because later ranges are merged over earlier ones.
    // These set just the font families, so size, weight and colour remain.
    for (const auto &[start, length] : ui::emojiClusters(block.info.shown)) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFontFamilies(QStringList{theme::fonts::kColorEmoji});
        block.formats.append(range);
    }
}

} // namespace

MessageText::MessageText(QString text, QList<TextEntity> entities, MessageTextOptions options)
    : m_text(std::move(text)), m_entities(std::move(entities)), m_options(std::move(options))
{
    m_found = foundEntities(m_text, m_entities, m_options.commands);
    // Quotes become blocks of their own only in a text without a line limit. With one, the list
    // stays empty and build() makes a single block with inline quotes.
    if (m_options.maxLines == 0) {
        std::vector<TextEntity> quotes;
        for (const TextEntity &e : m_found)
            if (e.isQuote())
                quotes.push_back(e);
        // The sort is stable, so of two quotes that start together the one listed first is kept.
        std::stable_sort(quotes.begin(), quotes.end(),
                         [](const TextEntity &a, const TextEntity &b) { return a.offset < b.offset; });
        // Quotes must not overlap, since build() walks them once from front to back. Of 0..10 and
        // 5..12 the second is dropped; 10..12 would stay.
        for (TextEntity q : quotes) {
            if (!m_quotes.empty() && q.offset < m_quotes.back().offset + m_quotes.back().length)
                continue;
            q.length = std::min<qint64>(q.offset + q.length, m_text.size()) - q.offset;
            m_quotes.push_back(q);
        }
    }
}

MessageText::~MessageText() = default;

// Reaches the views that exist now; views of a later build take the stored callback from build().
void MessageText::setOnEmojiChanged(std::function<void()> changed)
{
    m_emojiChanged = std::move(changed);
    if (m_built)
        for (BuiltBlock &block : m_built->blocks)
            for (Spot &spot : block.spots)
                if (spot.view)
                    spot.view->setOnChanged(m_emojiChanged);
}

// Makes the blocks and their emoji views from scratch. `revealed` is fixed here because it changes
// the displayed characters, the formats and the taps, not just colours.
void MessageText::build(bool revealed)
{
    auto built = std::make_unique<Built>();
    const theme::TextStyle &style = m_options.style;
    const qsizetype n = m_text.size();
    const auto words = [&](qsizetype from, qsizetype to, bool quotesAsBlocks) {
        BuiltBlock block;
        block.info.from = from;
        block.info.to = to;
        block.style = style;
        // Without entities the whole range is one run with no tap and no formats of its own.
        if (m_found.isEmpty()) {
            block.info.shown = m_text.mid(from, to - from);
            block.runs.push_back({0, block.info.shown.size(), {}});
        } else {
            spansInto({m_text, m_found, m_options, revealed, quotesAsBlocks}, from, to, style, block);
        }
        colourEmoji(block);
        built->blocks.push_back(std::move(block));
    };

    if (m_quotes.empty()) {
        words(0, n, false);
    } else {
        theme::TextStyle quoteStyle = theme::ChatRoles::blockQuote(style);
        // `i` is the first source position not yet in a block. The line breaks around a quote are
        // dropped, as the blocks are already apart: in "ab\ncd\nef" with the quote 3..5 the blocks
        // are 0..2, 3..5 and 6..8. A quote 3..6, which includes its break, gives the same three.
        qsizetype i = 0;
        for (const TextEntity &q : m_quotes) {
            // The test for `i < q.offset` keeps the look back inside the words before this quote,
            // and two quotes with one break between them leave no empty block.
            qsizetype f = q.offset;
            if (i < q.offset && m_text[q.offset - 1] == u'\n')
                --f;
            if (i < f)
                words(i, f, true);
            i = q.offset + q.length;
            // Breaks at the quote's own end are trimmed from what is drawn, while `i` still moves
            // past them.
            qsizetype g = i;
            while (g > q.offset && m_text[g - 1] == u'\n')
                --g;
            BuiltBlock block;
            block.info.quote = true;
            block.info.expandable = q.type == QLatin1String("expandable_blockquote");
            block.info.from = q.offset;
            block.info.to = g;
            block.style = quoteStyle;
            spansInto({m_text, m_found, m_options, revealed, true}, q.offset, g, quoteStyle, block);
            colourEmoji(block);
            built->blocks.push_back(std::move(block));
            if (i < n && m_text[i] == u'\n')
                ++i;
        }
        if (i < n)
            words(i, n, true);
    }

    for (BuiltBlock &block : built->blocks)
        for (Spot &spot : block.spots) {
            spot.view = std::make_shared<CustomEmojiView>(spot.id, spot.fallback, spot.size, spot.style);
            // The callback is set before start(), so it is in place for whatever starting brings.
            spot.view->setOnChanged(m_emojiChanged);
            spot.view->start(m_options.emojiClient);
        }
    m_built = std::move(built);
}

// Tells whether layout() would give another result. Expansion is compared for expandable blocks
// alone, so other offsets in the state cause no new layout.
bool MessageText::needsLayout(double width, const MessageTextState &state) const
{
    if (!m_built || width != m_width || state.revealed != m_laidRevealed)
        return true;
    for (const BuiltBlock &block : m_built->blocks)
        if (block.info.expandable && state.expanded.contains(block.info.from) != m_laidExpanded.contains(block.info.from))
            return true;
    return false;
}

// Also writes to `state`: quotes found to be cut are recorded there.
void MessageText::layout(double width, MessageTextState &state)
{
    // A new width or an expanded quote reuses the blocks, and with them the running emoji views;
    // only revealing or hiding spoilers rebuilds.
    if (!m_built || state.revealed != m_laidRevealed)
        build(state.revealed);
    m_width = width;
    m_laidRevealed = state.revealed;
    m_laidExpanded.clear();

    const QuoteFrameLook frame{m_options.quoteColor.value_or(m_options.linkColor), true, kQuoteRadius};
    const QMarginsF spacing = frame.spacing();
    double y = 0;
    m_natural = 0;
    m_lastLineEnd = {};
    bool first = true;
    for (BuiltBlock &block : m_built->blocks) {
        if (!first)
            y += kBlockGap;
        first = false;
        const bool quote = block.info.quote;
        // A quote loses its frame's spacing on both sides. The floor of 1 keeps the line width
        // positive when the space is narrower than that.
        const double inner = std::max(1.0, quote ? width - spacing.left() - spacing.right() : width);
        int limit = m_options.maxLines;
        if (block.info.expandable) {
            const bool expanded = state.expanded.contains(block.info.from);
            if (expanded)
                m_laidExpanded.insert(block.info.from);
            // An expandable quote follows its own limit and not the option: none when expanded,
            // otherwise the collapsed count. A limit of 0 means no limit.
            limit = expanded ? 0 : kCollapsedLines;
        }
        const bool elide = block.info.expandable ? limit > 0 : m_options.elide;

        // QTextLayout breaks lines only at U+2028; the index of every character stays.
        QString laidText = block.info.shown;
        laidText.replace(u'\n', QChar::LineSeparator);
        block.layout = std::make_unique<QTextLayout>(laidText, block.style.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(m_options.align & Qt::AlignHorizontal_Mask);
        block.layout->setTextOption(option);
        block.layout->setCacheEnabled(true);
        block.layout->setFormats(block.formats);
        const double lineHeight = block.style.lineHeightPx();
        const double baseline = block.style.baselineInLine();
        block.layout->beginLayout();
        int all = 0;
        double natural = 0;
        // Lines beyond the limit are laid out too, because the total tells whether the block was
        // cut.
        while (true) {
            QTextLine line = block.layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(inner);
            // The baseline sits at a fixed height in its line, whatever font the line holds. With
            // a line height of 20, a baseline at 15 and an ascent of 12, the second line goes to
            // 23 and its baseline to 35, which is 20 + 15.
            line.setPosition(QPointF(0, all * lineHeight + baseline - line.ascent()));
            natural = std::max(natural, line.naturalTextWidth());
            ++all;
        }
        block.layout->endLayout();
        const int shown = limit > 0 ? std::min(all, limit) : all;
        block.info.lines = shown;
        block.info.cut = shown < all;
        // An expanded quote is no longer cut, so the fact is remembered in the state. Without that
        // the arrow would vanish on expanding and the quote could not be collapsed again.
        if (block.info.expandable && block.info.cut)
            state.cut.insert(block.info.from);
        block.arrow = block.info.expandable && state.cut.contains(block.info.from);
        block.lineY.clear();
        for (int k = 0; k < shown; ++k)
            block.lineY.push_back(k * lineHeight);
        block.tail.reset();
        if (block.info.cut && elide && shown > 0) {
            // The last shown line again, as one line that ends in "…".
            const QTextLine last = block.layout->lineAt(shown - 1);
            const qsizetype start = last.textStart();
            // Taken from the last shown line to the end of the block, so the elided text can fill
            // the line beyond the point where it was wrapped.
            const QString rest = laidText.mid(start);
            const QFontMetricsF metrics(block.style.font());
            QString cut = metrics.elidedText(rest, Qt::ElideRight, inner);
            if (!cut.endsWith(QChar(0x2026)))
                cut = rest.left(std::max<qsizetype>(0, rest.size() - 1)) + QChar(0x2026);
            QList<QTextLayout::FormatRange> formats;
            // Formats count from the block's start and the tail from its own, so they are clipped
            // to the kept characters and shifted. With a start of 40 and a tail of 11 characters,
            // "…" included, the range 45..60 becomes 45..50 and then start 5, length 5. The
            // ellipsis itself gets no range.
            for (QTextLayout::FormatRange range : block.formats) {
                const int a = std::max<int>(range.start, int(start));
                const int b = std::min<int>(range.start + range.length, int(start + cut.size() - 1));
                if (a < b) {
                    range.start = a - int(start);
                    range.length = b - a;
                    formats.append(range);
                }
            }
            block.tail = std::make_unique<QTextLayout>(cut, block.style.font());
            block.tail->setTextOption(option);
            block.tail->setFormats(formats);
            block.tail->beginLayout();
            QTextLine line = block.tail->createLine();
            line.setLineWidth(inner);
            // Placed where the line it replaces would be, so that paint() can draw both from the
            // same origin.
            line.setPosition(QPointF(0, (shown - 1) * lineHeight + baseline - line.ascent()));
            block.tail->endLayout();
        }

        const double textHeight = shown * lineHeight;
        block.textAt = quote ? QPointF(spacing.left(), spacing.top()) : QPointF();
        const double boxHeight = quote ? textHeight + spacing.top() + spacing.bottom() : textHeight;
        // A quote's frame takes the full width; other blocks are as wide as their longest line,
        // and taps beside that fall outside the box.
        const double boxWidth = quote ? width : std::min(width, natural);
        block.info.box = QRectF(0, y, boxWidth, boxHeight);
        m_natural = std::max(m_natural, quote ? natural + spacing.left() + spacing.right() : natural);

        for (Spot &spot : block.spots) {
            // Cleared first, so an emoji on a line that is not shown keeps a null rectangle and is
            // not painted.
            spot.rect = {};
            const int index = int(spot.shownAt);
            for (int k = 0; k < shown; ++k) {
                const QTextLine line = block.layout->lineAt(k);
                if (index < line.textStart() || index >= line.textStart() + line.textLength())
                    continue;
                // The tail's last character is the ellipsis: in a tail of 5 characters the
                // positions 0 to 3 are visible, and an emoji at 4 or later is gone.
                if (block.tail && k == shown - 1 && index - line.textStart() >= block.tail->text().size() - 1)
                    break; // cut off by the ellipsis
                const double x = line.cursorToX(index);
                // Centred in the line's height: a picture of 20 in a line of 24 starts 2 below its
                // top.
                spot.rect = QRectF(x, block.lineY[k] + (lineHeight - spot.size) / 2, spot.size, spot.size);
                break;
            }
        }

        if (shown > 0) {
            const QTextLine line = block.tail ? block.tail->lineAt(0) : block.layout->lineAt(shown - 1);
            // The right end and bottom of the last shown line. Each block with lines overwrites
            // it, so the last such block decides.
            m_lastLineEnd = QPointF(block.textAt.x() + line.x() + line.naturalTextWidth(),
                                    y + block.textAt.y() + shown * lineHeight);
        }
        y += boxHeight;
    }
    m_height = y;
}

// Counts the lines shown, not those cut off; 0 before the first layout.
int MessageText::lineCount() const
{
    int lines = 0;
    if (m_built)
        for (const BuiltBlock &block : m_built->blocks)
            lines += block.info.lines;
    return lines;
}

// Draws what the last layout() left, and does not lay out again for a changed state. In a block
// the frame goes first and the text, pictures and arrow on top.
void MessageText::paint(QPainter &painter, QPointF at) const
{
    if (!m_built)
        return;
    const QuoteFrameLook frame{m_options.quoteColor.value_or(m_options.linkColor), true, kQuoteRadius};
    for (const BuiltBlock &block : m_built->blocks) {
        const QRectF box = block.info.box.translated(at);
        if (block.info.quote)
            paintQuoteFrame(painter, box, frame);
        const QPointF origin = box.topLeft() + block.textAt;
        // Formats without a colour are drawn with the pen, and so is the ellipsis.
        painter.setPen(block.style.color);
        const int shown = block.info.lines;
        for (int k = 0; k < shown; ++k) {
            if (block.tail && k == shown - 1)
                block.tail->lineAt(0).draw(&painter, origin);
            else
                block.layout->lineAt(k).draw(&painter, origin);
        }
        for (const Spot &spot : block.spots)
            if (!spot.rect.isNull())
                spot.view->paint(painter, spot.rect.translated(origin));
        if (block.arrow) {
            // The arrow shows once the quote was found cut; it points up while expanded.
            {
                // An 18 by 18 square, 3 from the right edge and 2 from the bottom: in a box ending
                // at 300, 80 it starts at 279, 60.
                const QRectF arrow(box.right() - 3 - 18, box.bottom() - 2 - 18, 18, 18);
                ui::drawIcon(painter, arrow,
                             m_laidExpanded.contains(block.info.from) ? QStringLiteral("expand_less")
                                                                      : QStringLiteral("expand_more"),
                             frame.color, 18);
            }
        }
    }
}

// Finds the block, then the line, then the character, and reports the tap of the run holding it.
// Nothing is changed here: expanding or revealing is left to the caller, who updates the state and
// lays out again.
TextTap MessageText::tapAt(QPointF pos) const
{
    if (!m_built)
        return {};
    for (const BuiltBlock &block : m_built->blocks) {
        if (!block.info.box.contains(pos))
            continue;
        const QPointF local = pos - block.info.box.topLeft() - block.textAt;
        TextTap tap;
        const int shown = block.info.lines;
        const double lineHeight = block.style.lineHeightPx();
        const int k = int(std::floor(local.y() / lineHeight));
        if (k >= 0 && k < shown) {
            const bool onTail = block.tail && k == shown - 1;
            const QTextLine line = onTail ? block.tail->lineAt(0) : block.layout->lineAt(k);
            const double left = line.x();
            const double right = line.x() + line.naturalTextWidth();
            // The empty space beside a short line belongs to no character, so it does not trigger
            // the line's last link.
            if (local.x() >= left && local.x() < right) {
                int index = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
                // The tail counts from 0, the runs from the block's start.
                if (onTail)
                    index += block.layout->lineAt(k).textStart();
                for (const Run &run : block.runs)
                    if (index >= run.shownFrom && index < run.shownTo) {
                        tap = run.tap;
                        break;
                    }
            }
        }
        // The whole quote works as the toggle, not just the arrow, unless the tap hit something
        // with an action of its own. The source offset goes along because the state's `expanded`
        // set is keyed by it.
        if (tap.kind == TextTap::Kind::none && block.arrow)
            tap = {TextTap::Kind::toggleQuote, {}, block.info.from};
        return tap;
    }
    return {};
}

// Copies taken from the last layout; empty before it.
std::vector<MessageText::Block> MessageText::blocks() const
{
    std::vector<Block> out;
    if (m_built)
        for (const BuiltBlock &block : m_built->blocks)
            out.push_back(block.info);
    return out;
}

// The rectangles are moved from the block's text origin to the whole text's, the coordinates
// tapAt() takes.
std::vector<MessageText::EmojiSpot> MessageText::emojiSpots() const
{
    std::vector<EmojiSpot> out;
    if (m_built)
        for (const BuiltBlock &block : m_built->blocks)
            for (const Spot &spot : block.spots)
                out.push_back({spot.id, spot.fallback, spot.rect.translated(block.info.box.topLeft() + block.textAt)});
    return out;
}

} // namespace quillmar::text
