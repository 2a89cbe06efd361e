#pragma once
// The bubble's layout as functions of measured parts, with no widget per message:
//
// - `BubbleText`: a message text laid out to a width by plain QTextLayout (a seam the formatted
//   message text takes over): its height, its natural width (the longest line), its one-line
//   width and where its last visible line ends.
// - `placeTrailingMeta`: the meta row at the end of the text's last line when it fits there,
//   else right-aligned on a line of its own; it reports the natural width it needs.
// - `bubbleColumnWidth`: the bubble's column laid out at its widest intrinsic width, then, when
//   every part that knows its natural width fits in less, once more narrower (two passes at most).
// - `metaRowIn`: the items of the meta row (views, signature, bot, edit and import marks, time,
//   ticks) and their width with tabular digits.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "state/MessageLabels.h"
#include "theme/Theme.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace quillmar::chat {

class BubbleText {
public:
    BubbleText(QString text, const theme::TextStyle &style);
    ~BubbleText();
    BubbleText(const BubbleText &) = delete;
    BubbleText &operator=(const BubbleText &) = delete;

    // Lays the text out wrapped to `maxWidth` (no limit when <= 0); does nothing when already
    // laid out to that width.
    void layout(double maxWidth);
    double layoutWidth() const { return m_width; }
    double height() const { return m_height; }
    // The longest line: the text is sized by it.
    double naturalWidth() const { return m_natural; }
    // The width of the text on one line (its maximum intrinsic width).
    double maxIntrinsicWidth() const;
    // Where the last line that holds visible text ends (trailing blanks and line breaks do not
    // count); none for an empty or blank text and for a last line with right-to-left text.
    std::optional<double> lastLineEnd() const;
    void draw(QPainter &painter, const QPointF &topLeft, const QColor &colour) const;
    const QTextLayout &textLayout() const { return *m_layout; }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    theme::TextStyle m_style;
    std::unique_ptr<QTextLayout> m_layout;
    double m_width = -1;
    double m_height = 0;
    double m_natural = 0;
    mutable double m_oneLine = -1;
};

// A body as the meta placement sees it: its laid-out size and where its last line ends.
struct MeasuredBody {
    double width = 0;
    double height = 0;
    std::optional<double> lastLineEnd; // none: the meta cannot stand beside it
};

struct MetaPlacement {
    double width = 0;
    double height = 0;
    double natural = 0; // the width the content needs, at most the width offered
    QPointF metaOffset;
    bool beside = false;
};

inline constexpr double metaGap = 6;   // between the last line's end and the meta
inline constexpr double metaBelow = 2; // between the body and a meta under it

// The meta beside the last line when end + gap + meta width <= maxWidth + 1.5, else below.
MetaPlacement placeTrailingMeta(const MeasuredBody &body, const QSizeF &meta, double maxWidth,
                                double minWidth = 0);
// Measuring without laying out always gives the arrangement with the meta below.
QSizeF trailingMetaDryLayout(const QSizeF &body, const QSizeF &meta, double maxWidth, double minWidth = 0);
// A wrap of chips: its last line ends at its full width when all chips lie on one run.
std::optional<double> wrapLastLineEnd(const std::vector<double> &childTops, double width);

// One part of the bubble's column: its maximum intrinsic width and, for a text, how it lays out
// at a width: the natural width it reports and the maximum width it was offered (the difference to
// the column's width is the insets around it).
struct ColumnPart {
    double maxIntrinsicWidth = 0;
    struct Natural {
        double natural = 0;
        double maxWidth = 0;
    };
    std::function<std::optional<Natural>(double columnWidth)> layoutAt; // none: no natural width inside
};

struct ColumnWidth {
    double width = 0;
    int passes = 0;
};

// The bubble's column width for the width range [minWidth, maxWidth] (tight when equal).
ColumnWidth bubbleColumnWidth(const std::vector<ColumnPart> &parts, double minWidth, double maxWidth);

// The meta row's items, in order.
struct MetaItem {
    enum class Kind { Views, Text, Ticks };
    Kind kind = Kind::Text;
    QString text;        // Views: the compact count; Text: the text with its two trailing spaces
    bool shrinks = false; // signature and bot names: one line, elided when short of room
    Ticks ticks = Ticks::sent;
};

struct MetaInputs {
    const ChatMessage &message;
    const Chat &chat;
    bool mine = false;
    Ticks ticks = Ticks::sent;
    QString signature; // the sender's name for signed channel posts
};

std::vector<MetaItem> metaRowIn(const MetaInputs &inputs);
// The row's width in `style` (digits in equal cells), the eye icon 13 + 3 + count + 6 and the
// ticks 3 + 15.
double metaRowWidth(const std::vector<MetaItem> &items, const theme::TextStyle &style);
// Draws the row right-aligned in `rect`, vertically centred, texts and icons in `colour`.
void paintMetaRow(QPainter &painter, const QRectF &rect, const std::vector<MetaItem> &items,
                  const theme::TextStyle &style, const QColor &colour, const theme::ColorScheme &scheme);

} // namespace quillmar::chat
