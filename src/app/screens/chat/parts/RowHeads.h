#pragma once
// What a bubble shows of where its message comes from, at the top of its column under the
// sender's name and above the reply quote: the line "Forwarded from " and the forward's name
// (a curved arrow before it, primary colour, italic, one line), and for a reply to a story the
// story's quote (a small preview, "Story" or "Expired story" and whose story it was). Made with
// the row's layout and painted from it: the preview is decoded and scaled when it is made. The
// list hit-tests their boxes: a tap on the line opens the forward's source, one on the quote the
// story.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/Story.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace quillmar::chat {

// "Your story" for the user's own story, else the first word of the owner's name and "'s story";
// the owner's name is the peer's in a private chat with them, else `nameOf` the owner's id.
QString storyLabel(const StoryRef &story, qint64 myId, const Chat &chat, const std::function<QString(qint64)> &nameOf);

class StoryQuoteView {
public:
    static constexpr double kHeight = 52; // the preview 42 with 5 above and below
    StoryQuoteView(StoryRef story, QString label, QColor accent, QColor textColour, double maxWidth, qreal pixelRatio);
    const StoryRef &story() const { return m_story; }
    bool expired() const { return m_expired; }
    QString heading() const { return m_expired ? QStringLiteral("Expired story") : QStringLiteral("Story"); }
    const QString &label() const { return m_label; }
    bool hasPreview() const { return !m_preview.isNull(); }
    // As narrow as its content, at most the width it was made for.
    double width() const { return m_width; }
    void paint(QPainter &painter, const QPointF &topLeft) const;

private:
    StoryRef m_story;
    QString m_label;
    QColor m_accent, m_text;
    bool m_expired = false;
    double m_width = 0;
    QImage m_preview; // scaled to cover the 30 × 42 box at the pixel ratio, corners rounded
};

class RowHeads {
public:
    static constexpr double kForwardBelow = 4, kStoryBelow = 6;

    struct Inputs {
        const ChatMessage *message = nullptr;
        QColor accent;     // the theme's primary colour
        QColor textColour; // the bubble's
        QString storyLabel; // for a story reply
        double maxWidth = 0;
        qreal pixelRatio = 1;
    };
    // Nothing for a deleted message; the forward line when forwarded, the quote for a story reply.
    static RowHeads make(const Inputs &inputs);

    explicit operator bool() const { return m_forward || m_story; }
    // The widest the parts want, and the height they take in the column with the gaps under them.
    double width() const;
    double space() const;
    void place(const QPointF &topLeft, double columnWidth);
    // In the row; empty without the part.
    QRectF forwardBox() const { return m_forward ? m_forwardBox : QRectF(); }
    QRectF storyBox() const { return m_story ? m_storyBox : QRectF(); }
    const std::optional<QString> &forwardText() const { return m_forward; }
    const StoryQuoteView *story() const { return m_story ? &*m_story : nullptr; }
    void paint(QPainter &painter) const;
    // The press on the forward line or the story quote, within the part's own shape.
    enum class Part { none, forward, story };
    void paintPressed(QPainter &painter, Part part, const QColor &textColour) const;

private:
    std::optional<QString> m_forward; // "Forwarded from " and the name
    QColor m_accent;
    double m_forwardWidth = 0, m_forwardHeight = 0;
    std::optional<StoryQuoteView> m_story;
    QRectF m_forwardBox, m_storyBox;
};

} // namespace quillmar::chat
