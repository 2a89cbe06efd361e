#pragma once
// Painter helpers shared by the kit: text in a theme text style (always plain text, even leading,
// elided to a line limit, tabular digits where the style asks, emoji in the colour emoji font),
// icons from the Material Design icon font by the toolkit's icon names, and rounded shapes.
//
// Text is shaped once: a laid-out text is kept in a cache keyed by the text, its style's font,
// the width and the line limit, so painting the same text again lays out nothing. Colour is not
// part of the key (it is the painter's pen when drawn). The cache is bounded and is emptied when
// the theme changes.

#include "theme/Theme.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace quillmar::ui {

// A text laid out to a width in at most a number of lines; the last line ends in an ellipsis when
// the text is cut. Emoji clusters take the colour emoji font.
class LaidText {
public:
    LaidText(const theme::TextStyle &style, const QString &text, double width, int maxLines, Qt::Alignment align);
    ~LaidText();
    LaidText(const LaidText &) = delete;
    LaidText &operator=(const LaidText &) = delete;

    int lineCount() const { return m_lines; }
    bool isElided() const { return m_elided; }
    // The widest line's natural width (before elision), and the block's height.
    double naturalWidth() const { return m_natural; }
    double height() const { return m_lines * m_lineHeight; }
    // The text of the line that is drawn last (elided when cut).
    QString lastLine() const;
    // Draws the block inside `rect` as drawText() places it, in the pen colour `colour`.
    void draw(QPainter &painter, const QRectF &rect, Qt::Alignment align, const QColor &colour) const;
    // The layouts that are drawn (the text, then the elided last line or the tabular pieces).
    std::vector<const QTextLayout *> layouts() const;

private:
    struct Piece;
    std::unique_ptr<QTextLayout> m_layout;
    std::unique_ptr<QTextLayout> m_tail; // the elided last line
    std::vector<Piece> m_pieces;         // tabular figures: one layout per run, at its x
    double m_width = 0;
    double m_tailWidth = 0;
    double m_lineHeight = 0;
    double m_baseline = 0;
    double m_natural = 0;
    int m_lines = 0;
    bool m_elided = false;
    bool m_tabular = false;
};

// The laid-out text for these arguments, from the cache (laid out now on a miss). `width` <= 0:
// no limit; `maxLines` 0: no limit.
std::shared_ptr<const LaidText> layText(const theme::TextStyle &style, const QString &text, double width,
                                        int maxLines = 1, Qt::Alignment align = Qt::AlignLeft);
// How many texts have been laid out since the process started (tests and benchmarks count it).
quint64 textLayoutCount();
void clearTextCache();

// The grapheme clusters of `text` that are emoji (start, length): a pictograph with emoji
// presentation, a symbol sent as emoji even without U+FE0F (a heart, a frowning face), or a
// cluster with U+FE0F, a keycap, a skin tone, a joiner or regional indicators. Every text the kit
// draws takes these clusters in the colour emoji font.
std::vector<std::pair<int, int>> emojiClusters(const QString &text);

// The size `text` takes in `style` when wrapped to `maxWidth` (no limit when <= 0) in at most
// `maxLines` lines (0: no limit).
QSizeF textSize(const theme::TextStyle &style, const QString &text, double maxWidth = 0, int maxLines = 1);

// Draws `text` inside `rect` in `style` (its colour unless `colour` is valid). Horizontal alignment
// comes from `align`; the block of lines is centred vertically unless Qt::AlignTop is given. The last
// line that fits ends in an ellipsis when the text is cut.
void drawText(QPainter &painter, const QRectF &rect, const theme::TextStyle &style, const QString &text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int maxLines = 1, QColor colour = {});

// The width of one line with every digit in a cell as wide as the widest digit (a style with
// tabular figures draws its digits so).
double tabularWidth(const QFont &font, const QString &text);

// The icon font and an icon drawn by name ("check_circle", "arrow_back", ...), centred in `rect`.
QFont iconFont(double pixelSize);
void drawIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour, double size = 24);
// A disc filling `rect` in `colour` at `fillOpacity`, with the icon `name` at `iconSize` on it in `colour`.
void drawIconDisc(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour, double fillOpacity,
                  double iconSize);

QPainterPath roundedRect(const QRectF &rect, double radius);
// A rectangle with only its top corners rounded (bottom sheets).
QPainterPath topRoundedRect(const QRectF &rect, double radius);

// A soft shadow under a rounded rectangle: `blur` px of rings fading out from `opacity` (black),
// shifted down by a third of the blur. Painted before the shape it lies under.
void paintSoftShadow(QPainter &painter, const QRectF &rect, double radius, double blur, double opacity);

// The focus ring the kit draws around a control that has keyboard focus from the keyboard.
void drawFocusRing(QPainter &painter, const QPainterPath &shape, const QColor &colour);

} // namespace quillmar::ui
