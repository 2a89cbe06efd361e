/*
 * Lays out text and icon names once, keeps the shaped results, and paints them many times. A
 * request is turned into a key of text, style values, width and line limit; a hit returns a
 * shared, immutable layout, and a miss builds one with emoji set in a colour font, digits in equal
 * cells where asked, and an ellipsis where it does not fit. The free functions go through one
 * process-wide cache, emptied when the theme changes, while icons have a cache of their own. The
 * remaining helpers build rounded paths and paint discs, shadows and focus rings.
 */
#include "ui/Paint.h"

#include "ui/Look.h"
#include "ui/TextCache.h"

#include "platform/FontFiles.h"

#include <QCache>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QGlyphRun>
#include <QStaticText>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

// ---- emoji

namespace {

// Both ends of a pair belong to the range, so a single code point is written with equal ends. The
// pairs are tried one after another until one matches; nothing here relies on their order.
bool emojiPresentation(char32_t c)
{
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
        {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F251},
        {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7FF}, {0x1F90C, 0x1F9FF},
        {0x1FA70, 0x1FAFF},
    };
    for (const auto &[from, to] : ranges)
        if (c >= from && c <= to)
            return true;
    return false;
}

// Pictographs whose default presentation is text but that the app always shows as emoji: the
// symbols and dingbats people send as emoji (a heart, a frowning face, a snowflake), with or
// without U+FE0F. Typographic ones (digits, ©, ™, arrows, media controls, squares) stay text
// unless U+FE0F asks for the emoji.
bool shownAsEmoji(char32_t c)
{
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2618, 0x2618}, {0x261D, 0x261D},
        {0x2620, 0x2620}, {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F},
        {0x2638, 0x263A}, {0x2640, 0x2640}, {0x2642, 0x2642}, {0x265F, 0x2660}, {0x2663, 0x2663},
        {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267E, 0x267E}, {0x2692, 0x2692},
        {0x2694, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A0}, {0x26A7, 0x26A7},
        {0x26B0, 0x26B1}, {0x26C8, 0x26C8}, {0x26CF, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D3},
        {0x26E9, 0x26E9}, {0x26F0, 0x26F1}, {0x26F4, 0x26F4}, {0x26F7, 0x26F9}, {0x2702, 0x2702},
        {0x2708, 0x2709}, {0x270C, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714},
        {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2733, 0x2734}, {0x2744, 0x2744},
        {0x2747, 0x2747}, {0x2763, 0x2764}, {0x27A1, 0x27A1}, {0x2934, 0x2935}, {0x2B05, 0x2B07},
        {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299}, {0x1F170, 0x1F171},
        {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202}, {0x1F237, 0x1F237},
    };
    for (const auto &[from, to] : ranges)
        if (c >= from && c <= to)
            return true;
    return false;
}

// Decides for a whole grapheme cluster. One marking code point anywhere in it is enough; without
// one, the first code point alone is looked up in the two tables. U+2764 by itself is emoji
// through the second table, while U+2764 U+FE0E is text, because that selector returns at once
// whatever was marked before it.
bool emojiCluster(QStringView cluster)
{
    const QList<uint> points = cluster.toUcs4();
    if (points.isEmpty())
        return false;
    bool marked = false;
    for (uint c : points) {
        if (c == 0xFE0E)
            return false; // text presentation asked for
        if (c == 0xFE0F || c == 0x20E3 || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF)
            || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0xE0020 && c <= 0xE007F))
            marked = true;
    }
    return marked || emojiPresentation(points.front()) || shownAsEmoji(points.front());
}

} // namespace

// Returns (start, length) pairs in UTF-16 units, in text order and without overlap. In "a👍👍b" each
// thumb takes two units, so the two clusters at 1 and 3 merge into the single range (1, 4).
std::vector<std::pair<int, int>> emojiClusters(const QString &text)
{
    std::vector<std::pair<int, int>> clusters;
    // Plain Latin text has no emoji: skip the segmentation.
    bool wide = false;
    // The bound lies just below the first table entry, U+231A. Surrogates and U+FE0F are above it,
    // so emoji outside the basic plane and a character such as © followed by U+FE0F still reach
    // the segmentation.
    for (QChar c : text)
        if (c.unicode() >= 0x2300) {
            wide = true;
            break;
        }
    if (!wide)
        return clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (true) {
        // The finder answers -1 once it is past the end of the text, which is what ends the loop.
        const int next = int(finder.toNextBoundary());
        if (next < 0)
            break;
        if (emojiCluster(QStringView(text).mid(start, next - start))) {
            if (!clusters.empty() && clusters.back().first + clusters.back().second == start)
                clusters.back().second += next - start; // neighbours share one range
            else
                clusters.emplace_back(start, next - start);
        }
        start = next;
    }
    return clusters;
}

// ---- laid-out text

namespace {

// Grows by one for each text layout built and each icon shaped, and is not reset when a cache is
// cleared. A lookup that hits leaves it alone.
quint64 g_layouts = 0;

// Vertical flags are masked off here; LaidText::draw applies them when it places the block in its
// rectangle.
QTextOption plainOption(Qt::Alignment align, bool wrap = true)
{
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(align & Qt::AlignHorizontal_Mask);
    return option;
}

// A layout of `text` in `font`, its emoji in the colour emoji font; not yet laid out. Inside an
// emoji cluster U+FE0F is dropped: the emoji font has no glyph of its own for it, so Qt would take
// it from another font and split the cluster (a keycap would come apart into a digit and a box).
std::unique_ptr<QTextLayout> newLayout(const QString &text, const QFont &font, const QTextOption &option)
{
    ++g_layouts;
    const auto clusters = emojiClusters(text);
    QString shown;
    QList<QTextLayout::FormatRange> formats;
    if (clusters.empty()) {
        shown = text;
    } else {
        shown.reserve(text.size());
        int at = 0;
        for (const auto &[start, length] : clusters) {
            shown += QStringView(text).mid(at, start - at);
            QTextLayout::FormatRange range;
            // Format ranges refer to `shown`, not to `text`: each dropped U+FE0F shifts everything
            // after it, so both start and length are taken from the string built so far.
            range.start = int(shown.size());
            for (QChar c : QStringView(text).mid(start, length))
                if (c.unicode() != 0xFE0F)
                    shown += c;
            range.length = int(shown.size()) - range.start;
            range.format.setFontFamilies(QStringList{theme::fonts::kColorEmoji});
            formats.append(range);
            at = start + length;
        }
        shown += QStringView(text).mid(at);
    }
    auto layout = std::make_unique<QTextLayout>(shown, font);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (!formats.isEmpty())
        layout->setFormats(formats);
    return layout;
}

// The index in `text` of the character at `shown` in its layout (which lacks the U+FE0F of emoji).
int originalIndex(const QString &text, int shown)
{
    const auto clusters = emojiClusters(text);
    int index = 0, seen = 0;
    std::size_t next = 0;
    while (index < text.size() && seen < shown) {
        while (next < clusters.size() && clusters[next].first + clusters[next].second <= index)
            ++next;
        const bool inEmoji = next < clusters.size() && index >= clusters[next].first;
        if (!(inEmoji && text.at(index).unicode() == 0xFE0F))
            ++seen;
        ++index;
    }
    return index;
}

// One line, no wrapping.
std::unique_ptr<QTextLayout> lineLayout(const QString &text, const QFont &font)
{
    auto layout = newLayout(text, font, plainOption(Qt::AlignLeft, false));
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // The huge width stands for no limit; the real extent is read afterwards from the line's
    // natural width.
    if (line.isValid())
        line.setLineWidth(1e7);
    layout->endLayout();
    return layout;
}

double lineWidth(const QTextLayout &layout)
{
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

// QChar::isDigit also accepts the decimal digits of other scripts. Those stay in the ordinary
// runs, since digitCell measures just 0 to 9.
bool isAsciiDigit(QChar c)
{
    return c.isDigit() && c.unicode() < 128;
}

double digitCell(const QFontMetricsF &metrics)
{
    double cell = 0;
    for (char d = '0'; d <= '9'; ++d)
        cell = std::max(cell, metrics.horizontalAdvance(QChar(d)));
    return cell;
}

} // namespace

// One separately shaped stretch of a tabular line: a single digit or a run between digits. `x` is
// its offset from the start of the line, to which draw adds the aligned origin.
struct LaidText::Piece {
    std::unique_ptr<QTextLayout> layout;
    double x = 0;
};

// Takes one of two paths. A one-line style with tabular figures fills m_pieces and returns early,
// leaving m_layout null; everything else fills m_layout and, when cut, m_tail. Code that reads
// these members has to check which path was taken. A width of 0 means unlimited, and so does a
// maxLines of 0.
LaidText::LaidText(const theme::TextStyle &style, const QString &text, double width, int maxLines,
                   Qt::Alignment align)
    : m_width(width), m_lineHeight(style.lineHeightPx()), m_baseline(style.baselineInLine())
{
    const QFont font = style.font();
    if (style.tabularFigures && maxLines == 1) {
        // Every digit centred in a cell as wide as the widest digit (Qt 6.4 cannot switch the
        // font's tabular figures on), so figures that change keep their width.
        m_tabular = true;
        m_lines = text.isEmpty() ? 0 : 1;
        const double cell = digitCell(QFontMetricsF(font));
        // Replaces m_pieces with a fresh layout of `shown` and returns its width. With a cell of
        // 10, a "1" that is 6 wide and a ":" that is 4 wide, "1:5" puts the "1" at 2, the ":" at
        // 10 and the cell of the "5" at 14, 24 in total.
        const auto layPieces = [&](const QString &shown) {
            m_pieces.clear();
            double x = 0;
            QString run;
            auto flush = [&] {
                if (run.isEmpty())
                    return;
                // The piece takes the current `x` before the next line advances it, so the order
                // of the two matters.
                Piece piece{lineLayout(run, font), x};
                x += lineWidth(*piece.layout);
                m_pieces.push_back(std::move(piece));
                run.clear();
            };
            for (QChar c : shown) {
                if (isAsciiDigit(c)) {
                    // The pending run must be placed before the digit, as its width decides where
                    // the digit's cell begins.
                    flush();
                    Piece piece{lineLayout(QString(c), font), 0};
                    piece.x = x + (cell - lineWidth(*piece.layout)) / 2;
                    x += cell;
                    m_pieces.push_back(std::move(piece));
                } else {
                    run += c;
                }
            }
            flush();
            return x;
        };
        m_natural = layPieces(text);
        if (width > 0 && m_natural > width + 0.5) {
            // Too long for its width: the longest start that fits with an ellipsis after it.
            m_elided = true;
            // Cuts without splitting a surrogate pair, and trims spaces so that the ellipsis
            // follows a visible character.
            const auto cutAt = [&text](qsizetype keep) {
                if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate())
                    --keep;
                QString shown = text.left(keep);
                while (!shown.isEmpty() && shown.back().isSpace())
                    shown.chop(1);
                return shown + QChar(0x2026);
            };
            // Binary search: `over` is a length known to be too long, `fits` one taken to fit.
            // With 6 characters of which 3 fit, it tries 3, then 4, and stops at fits = 3. Length
            // 0 is not measured, so in a very narrow width the ellipsis alone is laid even if it
            // is wider.
            qsizetype fits = 0, over = text.size();
            while (over - fits > 1) {
                const qsizetype mid = (fits + over) / 2;
                (layPieces(cutAt(mid)) <= width + 0.5 ? fits : over) = mid;
            }
            // Lays the winner again, because each probe overwrites m_pieces and the last one tried
            // may have been too long, like the 4 in a search that ends at 3.
            m_natural = layPieces(cutAt(fits));
        }
        return;
    }
    QString plain = text;
    // QTextLayout breaks lines at the line separator, not at a newline. The swap is one character
    // for one, so indices stay the same.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = newLayout(plain, font, plainOption(align));
    m_layout->beginLayout();
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width > 0 ? width : 1e7);
        // The limit is tested after a further line has proved valid, which is how leftover text is
        // noticed. With maxLines 2 and text for three lines, the third is created, m_lines stays 2
        // and the text counts as elided.
        if (maxLines > 0 && m_lines == maxLines) {
            m_elided = true;
            break;
        }
        ++m_lines;
    }
    m_layout->endLayout();
    int drawn = m_layout->lineCount();
    if (m_elided)
        --drawn; // the line created past the limit is laid out but not drawn
    for (int i = 0; i < drawn; ++i)
        m_natural = std::max(m_natural, m_layout->lineAt(i).naturalTextWidth());
    if (m_lines == 0)
        return;
    const QTextLine last = m_layout->lineAt(m_lines - 1);
    // The second test catches a last line that is still too wide although no line was cut off. The
    // half pixel keeps rounding from causing an ellipsis.
    if (width > 0 && (m_elided || last.naturalTextWidth() > width + 0.5)) {
        m_elided = true;
        // Everything from the start of the last visible line to the end of the text is elided as
        // one line, so the ellipsis comes where the space runs out rather than where the wrap
        // fell. The index is mapped back because the layout's string lacks the emoji selectors,
        // and separators become spaces so that the tail cannot break.
        const QString rest =
            plain.mid(originalIndex(plain, last.textStart())).replace(QChar::LineSeparator, QLatin1Char(' '));
        m_tail = lineLayout(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width), font);
        m_tailWidth = lineWidth(*m_tail);
    }
}

// Defined here because Piece is an incomplete type outside this file, and destroying the pieces
// needs its full definition. The destructor of TextCache sits below Entries for the same reason.
LaidText::~LaidText() = default;

// Returns the text as drawn: with its ellipsis when elided, and without the U+FE0F that newLayout
// drops. For tabular text this is the whole line, joined from its pieces.
QString LaidText::lastLine() const
{
    if (m_tail)
        return m_tail->text();
    if (m_tabular) {
        QString all;
        for (const Piece &piece : m_pieces)
            all += piece.layout->text();
        return all;
    }
    if (m_lines == 0)
        return {};
    const QTextLine last = m_layout->lineAt(m_lines - 1);
    return m_layout->text().mid(last.textStart(), last.textLength());
}

// The pointers are borrowed and die with this object. After an elision the main layout still holds
// the line that the tail replaces, and possibly one past the limit, so this is more than what draw
// paints.
std::vector<const QTextLayout *> LaidText::layouts() const
{
    std::vector<const QTextLayout *> all;
    if (m_layout)
        all.push_back(m_layout.get());
    if (m_tail)
        all.push_back(m_tail.get());
    for (const Piece &piece : m_pieces)
        all.push_back(piece.layout.get());
    return all;
}

// `align` places the block vertically, and also horizontally where the layout has no width of its
// own. The painter's pen is put back on both paths.
void LaidText::draw(QPainter &painter, const QRectF &rect, Qt::Alignment align, const QColor &colour) const
{
    if (m_lines == 0)
        return;
    const QPen pen = painter.pen();
    painter.setPen(colour);
    const auto xFor = [&](double width) {
        if (align & Qt::AlignRight)
            return rect.right() - width;
        if (align & Qt::AlignHCenter)
            return rect.center().x() - width / 2;
        return rect.left();
    };
    if (m_tabular) {
        const double top = (align & Qt::AlignTop) ? rect.top() : rect.center().y() - m_lineHeight / 2;
        const double x = xFor(m_natural);
        for (const Piece &piece : m_pieces) {
            const QTextLine line = piece.layout->lineAt(0);
            // QTextLine::draw takes the top of the line, so the ascent is subtracted to bring the
            // baseline to the wanted height.
            line.draw(&painter, QPointF(x + piece.x, top + m_baseline - line.ascent()));
        }
        painter.setPen(pen);
        return;
    }
    const double block = height();
    double top = rect.top();
    if (!(align & Qt::AlignTop))
        top = (align & Qt::AlignBottom) ? rect.bottom() - block : rect.center().y() - block / 2;
    for (int i = 0; i < m_lines; ++i) {
        // Lines are stacked by the style's line height, not by the font's own spacing. With top
        // 100, line height 20 and baseline 15, the second line's baseline is at 135; an ascent of
        // 12 makes it draw from 123.
        const double y = top + i * m_lineHeight + m_baseline;
        if (m_tail && i + 1 == m_lines) {
            const QTextLine line = m_tail->lineAt(0);
            line.draw(&painter, QPointF(xFor(m_tailWidth), y - line.ascent()));
        } else {
            const QTextLine line = m_layout->lineAt(i);
            // Alignment inside the width is the layout's own; a layout without a width is placed here.
            const double x = m_width > 0 ? rect.left() : xFor(line.naturalTextWidth()) - line.x();
            line.draw(&painter, QPointF(x, y - line.ascent()));
        }
    }
    painter.setPen(pen);
}

namespace {

// All that tells one layout from another. Colour is absent because it is chosen when drawing, so
// differently coloured texts share an entry. A new style value that affects the layout must be
// added here, or texts would be served a layout made for another style.
struct TextKey {
    QString text;
    QStringList families;
    double size, letterSpacing, lineHeight;
    int weight, width, maxLines, align;
    bool evenLeading, tabular, italic;
    bool operator==(const TextKey &) const = default;
};

// Equality compares every field, so a field left out of the hash can cost a collision but not a
// wrong match.
size_t qHash(const TextKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.families, key.size, key.weight, key.width, key.maxLines, key.align,
                      key.letterSpacing, key.lineHeight, key.tabular, key.italic);
}

using Entry = std::shared_ptr<const LaidText>;

// Built on first use, with the theme connection made once in the same initialiser.
TextCache &processCache()
{
    static TextCache *entries = [] {
        auto *made = new TextCache(4000); // lives for the process
        QObject::connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, [] { clearTextCache(); });
        return made;
    }();
    return *entries;
}

} // namespace

// Entries go in at QCache's default cost of 1, so the capacity counts layouts, not bytes, and the
// least recently used go first.
struct TextCache::Entries {
    explicit Entries(int capacity) : kept(capacity) {}
    QCache<TextKey, Entry> kept;
};

TextCache::TextCache(int capacity) : m_entries(std::make_unique<Entries>(capacity)) {}

TextCache::~TextCache() = default;

// The caller gets a share in the layout, so it stays valid after the entry is evicted or the cache
// is cleared.
std::shared_ptr<const LaidText> TextCache::lay(const theme::TextStyle &style, const QString &text, double width,
                                               int maxLines, Qt::Alignment align)
{
    // Widths are rounded to quarter pixels so that tiny differences share an entry: 100.1 becomes
    // 400, the same as 100.0.
    const int quarterWidth = width > 0 ? int(std::lround(width * 4)) : 0;
    const int horizontal = int(align & Qt::AlignHorizontal_Mask);
    // The tabular flag repeats the constructor's own condition. With any other line limit the
    // style's setting has no effect, and the key does not tell the two apart.
    TextKey key{text,           style.families, style.size,        style.letterSpacing, style.lineHeight,
                style.weight,   quarterWidth,   maxLines,          horizontal,          style.evenLeading,
                style.tabularFigures && maxLines == 1, style.italic};
    if (Entry *found = m_entries->kept.object(key))
        return *found;
    // Laid with the rounded width rather than the caller's, so the entry does not depend on who
    // asked first.
    auto laid = std::make_shared<const LaidText>(style, text, quarterWidth / 4.0, maxLines, Qt::Alignment(horizontal));
    m_entries->kept.insert(std::move(key), new Entry(laid));
    return laid;
}

// Rounds up to whole pixels: a natural width of 83.2 and one line of 19.5 give 84 by 20. Empty
// text still measures one line high.
QSizeF TextCache::size(const theme::TextStyle &style, const QString &text, double maxWidth, int maxLines)
{
    const auto laid = lay(style, text, maxWidth, maxLines);
    double width = laid->naturalWidth();
    // The natural width can pass the limit slightly, through the quarter-pixel rounding and the
    // half-pixel tolerance.
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    const int lines = std::max(1, laid->lineCount());
    return {std::ceil(width), std::ceil(lines * style.lineHeightPx())};
}

void TextCache::draw(QPainter &painter, const QRectF &rect, const theme::TextStyle &style, const QString &text,
                     Qt::Alignment align, int maxLines, QColor colour)
{
    if (text.isEmpty())
        return;
    int limit = 1;
    if (!(style.tabularFigures && maxLines == 1)) {
        // As many whole lines as the height holds, at least one. Half a pixel of slack lets a
        // height of 39.6 take two lines of 20, while 50 also gives two.
        const int fit = std::max(1, int(std::floor((rect.height() + 0.5) / style.lineHeightPx())));
        limit = maxLines > 0 ? std::min(maxLines, fit) : fit;
    }
    const auto laid = lay(style, text, rect.width(), limit, align);
    laid->draw(painter, rect, align, colour.isValid() ? colour : style.color);
}

int TextCache::count() const
{
    return int(m_entries->kept.count());
}

void TextCache::clear()
{
    m_entries->kept.clear();
}

std::shared_ptr<const LaidText> layText(const theme::TextStyle &style, const QString &text, double width, int maxLines,
                                        Qt::Alignment align)
{
    return processCache().lay(style, text, width, maxLines, align);
}

quint64 textLayoutCount()
{
    return g_layouts;
}

void clearTextCache()
{
    processCache().clear();
}

QSizeF textSize(const theme::TextStyle &style, const QString &text, double maxWidth, int maxLines)
{
    return processCache().size(style, text, maxWidth, maxLines);
}

void drawText(QPainter &painter, const QRectF &rect, const theme::TextStyle &style, const QString &text,
              Qt::Alignment align, int maxLines, QColor colour)
{
    processCache().draw(painter, rect, style, text, align, maxLines, colour);
}

// Uses the same cell rule as LaidText's tabular path but adds up font metrics, so it builds no
// layout and touches no cache.
double tabularWidth(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const double cell = digitCell(metrics);
    double width = 0;
    QString run;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            width += metrics.horizontalAdvance(run) + cell;
            run.clear();
        } else {
            run += c;
        }
    }
    return width + metrics.horizontalAdvance(run);
}

// The family is resolved once per process; each call then sets the size, rounded to whole pixels
// and at least 1.
QFont iconFont(double pixelSize)
{
    static const QString family = [] {
        const QString installed = QStringLiteral("Material Icons");
        // The font configuration may list the family's WOFF2 file first, and the font database
        // keeps the first: that file is decompressed at every start. The TrueType file, where
        // there is one, is registered again so that it is the one used.
        const QString file = plainFontFileOf(installed);
        if (file.isEmpty())
            return installed;
        // A file that fails to register yields an empty list, and `value` then falls back to the
        // installed name.
        const QStringList registered = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
        return registered.contains(installed) ? installed : registered.value(0, installed);
    }();
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setStyleStrategy(QFont::NoFontMerging); // an unknown name must not fall back to letters
    return font;
}

// Centres the icon in `rect`. Colour comes from the pen, so one shaped text serves every colour,
// and clearTextCache does not touch this cache.
void drawIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour, double size)
{
    if (name.isEmpty())
        return;
    // Each name at each size is shaped once (the font's ligatures) and kept.
    static QCache<QPair<QString, int>, QStaticText> shaped(2000);
    const int pixels = std::max(1, int(std::lround(size)));
    const QPair<QString, int> key(name, pixels);
    QStaticText *text = shaped.object(key);
    const QFont font = iconFont(pixels);
    if (!text) {
        ++g_layouts;
        // A name the font has no ligature for shapes letter by letter and draws nothing.
        QTextLayout probe(name, font);
        probe.beginLayout();
        probe.createLine();
        probe.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun &run : probe.glyphRuns())
            glyphs += run.glyphIndexes().size();
        // A known name collapses to one glyph through its ligature, so any other count means an
        // unknown name. It is cached all the same, which keeps the warning from repeating at every
        // paint.
        if (glyphs != 1)
            qWarning("ui: the icon font has no icon named \"%s\"", qPrintable(name));
        text = new QStaticText(name);
        text->setTextFormat(Qt::PlainText);
        text->setPerformanceHint(QStaticText::AggressiveCaching);
        // Prepared with the font that is set on the painter below; with a different one, Qt would
        // lay the text out again when drawing.
        text->prepare(QTransform(), font);
        shaped.insert(key, text);
    }
    const QSizeF box = text->size();
    const QPen pen = painter.pen();
    const QFont was = painter.font();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawStaticText(QPointF(rect.center().x() - box.width() / 2, rect.center().y() - box.height() / 2), *text);
    painter.setFont(was);
    painter.setPen(pen);
}

void drawIconDisc(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour, double fillOpacity,
                  double iconSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colour, fillOpacity));
    painter.drawEllipse(rect);
    drawIcon(painter, rect, name, colour, iconSize);
    painter.restore();
}

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    // The radius is limited to half the shorter side: 16 in a 30 by 20 rectangle becomes 10,
    // giving a pill.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

// Stacks translucent rounded rectangles from the largest to the smallest, so the overlap darkens
// inward. The middle is filled too, so the shape itself has to be painted afterwards, on top.
void paintSoftShadow(QPainter &painter, const QRectF &rect, double radius, double blur, double opacity)
{
    if (blur <= 0 || opacity <= 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = rect.translated(0, blur / 3);
    const int steps = std::max(2, int(blur / 2));
    for (int i = steps; i >= 1; --i) {
        const double grow = blur * i / steps;
        const double fade = 1.0 - double(i) / (steps + 1);
        // With blur 12 and opacity 0.3 there are 6 steps: the innermost grows by 2 and gets alpha
        // 18, while the outermost grows by 12 and its alpha truncates to 0.
        painter.setBrush(QColor(0, 0, 0, int(255 * opacity * fade * fade / steps * 2)));
        painter.drawRoundedRect(base.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2, radius + grow / 2);
    }
    painter.restore();
}

QPainterPath topRoundedRect(const QRectF &rect, double radius)
{
    // The full height is allowed here because no bottom corners compete for it: a radius of 16 in
    // a 30 by 20 rectangle becomes 15.
    const double r = std::min({radius, rect.width() / 2, rect.height()});
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + r);
    // A negative sweep runs clockwise in Qt, from the left edge up to the top edge, which keeps
    // the outline in one direction.
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(rect.right() - r, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

void drawFocusRing(QPainter &painter, const QPainterPath &shape, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so one pixel falls outside the shape; inset the path where
    // that pixel would be clipped.
    painter.setPen(QPen(colour, 2));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace quillmar::ui
