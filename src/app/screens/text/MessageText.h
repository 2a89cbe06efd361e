#pragma once
// One message text with its entities, as a layout object (not a widget): split once into
// segments at entity borders, laid out per width into one QTextLayout per block of words or
// quote, painted at an offset, and asked what lies under a point. Web addresses, e-mail
// addresses, usernames and (when the owner takes commands) bot commands are found in the plain
// text by the same object. The text is always plain; formatting comes only from the entities.
//
// The spoiler reveal, a quote's expansion and whether a collapsed quote was cut are kept by the
// owner in a MessageTextState beside the layout, so a new layout of a changed record keeps them;
// the cut is found while laying out, so the arrow shows in the same frame.

#include "models/TextEntity.h"
#include "theme/Theme.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace quillmar {
class ApiClient;
}

namespace quillmar::text {

class CustomEmojiView;

struct MessageTextOptions {
    theme::TextStyle style;           // the base style; its colour is the text colour
    QColor linkColor;                 // every link kind, and quotes unless quoteColor is set
    std::optional<QColor> quoteColor; // the frame of quote blocks
    bool commands = false;            // the owner takes bot commands: find and tap them
    Qt::Alignment align = Qt::AlignLeft;
    int maxLines = 0;   // 0: no limit; with a limit quotes are drawn inline, not as blocks
    bool elide = false; // a cut last line ends in "…"
    ApiClient *emojiClient = nullptr; // where custom emoji are asked for; none: their fallback text
};

struct MessageTextState {
    bool revealed = false; // one flag for every spoiler of the text
    QSet<qsizetype> expanded; // expandable quotes (by offset) shown whole
    QSet<qsizetype> cut;      // expandable quotes found to overflow 3 lines; never cleared
};

// What a tap at a point does.
struct TextTap {
    enum class Kind { none, link, command, copy, reveal, toggleQuote, refused };
    Kind kind = Kind::none;
    // link: the link text for onLink; command: the command; copy: the text; refused: a link that
    // is never handed on
    QString text;
    qsizetype quote = -1; // toggleQuote: the quote's offset
    bool operator==(const TextTap &) const = default;
};

class MessageText {
public:
    static constexpr int kCollapsedLines = 3;
    static constexpr double kBlockGap = 4;
    static constexpr double kQuoteRadius = 5;

    MessageText(QString text, QList<TextEntity> entities, MessageTextOptions options);
    ~MessageText();
    MessageText(const MessageText &) = delete;
    MessageText &operator=(const MessageText &) = delete;

    const QString &text() const { return m_text; }
    const MessageTextOptions &options() const { return m_options; }

    // Lays the text out to `width` for the owner's state; an expandable quote that overflows
    // while collapsed is added to state.cut.
    void layout(double width, MessageTextState &state);
    bool needsLayout(double width, const MessageTextState &state) const;

    double height() const { return m_height; }
    // The widest line, quote frames included.
    double naturalWidth() const { return m_natural; }
    // The end of the last visible line: x after its last character, y its bottom.
    QPointF lastLineEnd() const { return m_lastLineEnd; }
    int lineCount() const; // visible lines over all blocks

    void paint(QPainter &painter, QPointF at) const;
    // `pos` relative to the text's top left.
    TextTap tapAt(QPointF pos) const;

    // Custom emoji pictures are drawn through views the owner may share or watch; `changed` is
    // called when one of them wants a repaint.
    void setOnEmojiChanged(std::function<void()> changed);

    // What was found and built, for the owner's menus and for tests.
    const QList<TextEntity> &found() const { return m_found; }
    struct Block {
        bool quote = false;
        bool expandable = false;
        qsizetype from = 0, to = 0; // range of the text
        QString shown;              // the text as laid out (short addresses, emoji placeholders)
        QRectF box;                 // relative to the text's top left
        int lines = 0;              // visible lines
        bool cut = false;           // more lines than shown
    };
    std::vector<Block> blocks() const;
    struct EmojiSpot {
        QString id;
        QString fallback;
        QRectF rect;
    };
    std::vector<EmojiSpot> emojiSpots() const;

private:
    struct Built;
    void build(bool revealed);

    QString m_text;
    QList<TextEntity> m_entities;
    MessageTextOptions m_options;
    QList<TextEntity> m_found;
    std::vector<TextEntity> m_quotes;
    std::unique_ptr<Built> m_built;
    std::function<void()> m_emojiChanged;
    double m_width = -1;
    bool m_laidRevealed = false;
    QSet<qsizetype> m_laidExpanded;
    double m_height = 0;
    double m_natural = 0;
    QPointF m_lastLineEnd;
};

// The entities `text` is drawn with: the usable given ones (offset >= 0, length > 0, offset
// inside the text) and what detection adds.
QList<TextEntity> foundEntities(const QString &text, const QList<TextEntity> &entities, bool commands);

} // namespace quillmar::text
