#pragma once
// The reaction chips that stand with a message, painted with no widget per chip:
//
// - `ReactionChips::lay`: one stadium chip per reaction in the message's order ("emoji count",
//   13 px at weight 600, insets 8 × 3; 14.5 px and 10 × 4 below a sticker), wrapped onto as many
//   lines as they need with gaps of 4 (6 below a sticker).
// - `ChipAppear`: the grow-in of each chip of one row, keyed by emoji: a chip grows in once when
//   first shown (380 ms, ease-out-back: scale 0.35 + 0.65 t, opacity min(1, 2.5 t)); a chip whose
//   emoji stays keeps its state when its count, colours or place change.
// - `ReactionRows`: the appear state of every row of one list, with the frame clock that repaints
//   rows while chips grow in.

#include "models/ChatMessage.h"
#include "theme/Theme.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <vector>

class QPainter;

namespace quillmar::chat {

class ChipAppear {
public:
    static constexpr qint64 kDurationMs = 380;

    // Records the chips now shown at `nowMs`: an emoji not seen before starts growing in.
    void show(const QStringList &emojis, qint64 nowMs);
    // The grow-in's t (0 ... 1, 1 once done or for an emoji never shown).
    double progress(const QString &emoji, qint64 nowMs) const;
    bool running(qint64 nowMs) const;
    static double scaleAt(double t);
    static double opacityAt(double t);

private:
    QHash<QString, qint64> m_started;
};

struct ReactionChip {
    QString emoji;
    QString label;
    bool mine = false;
    QRectF rect; // relative to the chips' top left
};

struct ChipColours {
    QColor fill, outline, label; // an invalid outline draws none
    bool operator==(const ChipColours &) const = default;
};

class ReactionChips {
public:
    // Lays out `message`'s reactions within `maxWidth`.
    static ReactionChips lay(const ChatMessage &message, double maxWidth, bool onSticker);

    const std::vector<ReactionChip> &chips() const { return m_chips; }
    QSizeF size() const { return m_size; }
    // The width all chips take on one line.
    double oneLineWidth() const { return m_oneLine; }
    // Where the last line ends (the meta may stand beside it).
    double lastLineEnd() const { return m_lastEnd; }
    bool empty() const { return m_chips.empty(); }
    QStringList emojis() const;
    std::optional<QString> emojiAt(const QPointF &point) const;

    // The colours of a chip, "mine" or not, on a surface whose foreground is `foreground`.
    static ChipColours colours(bool mine, bool onSticker, bool dark, const QColor &foreground,
                               const theme::ColorScheme &scheme);
    void paint(QPainter &painter, const QPointF &topLeft, bool dark, const QColor &foreground,
               const theme::ColorScheme &scheme, const ChipAppear *appear = nullptr, qint64 nowMs = 0) const;
    bool onSticker() const { return m_onSticker; }

private:
    QPixmap chipPicture(const ReactionChip &chip, const QSizeF &size, const ChipColours &colours, double ratio) const;

    std::vector<ReactionChip> m_chips;
    QSizeF m_size;
    double m_oneLine = 0;
    double m_lastEnd = 0;
    bool m_onSticker = false;
    theme::TextStyle m_style;
    struct Picture {
        ChipColours colours;
        double ratio = 0;
        QPixmap picture;
    };
    mutable std::vector<Picture> m_pictures; // one per chip
};

class ReactionRows : public QObject {
    Q_OBJECT
public:
    explicit ReactionRows(QObject *parent = nullptr);

    // The row's appear state after it shows `emojis` now; starts the frame clock when a chip grows.
    const ChipAppear &shown(const QString &rowKey, const QStringList &emojis);
    qint64 now() const { return m_clock.elapsed(); }
    void keepOnly(const QSet<QString> &rowKeys);

Q_SIGNALS:
    void changed(const QString &rowKey);

private:
    void tick();

    QHash<QString, ChipAppear> m_rows;
    QSet<QString> m_growing;
    QElapsedTimer m_clock;
    QTimer m_frames;
};

} // namespace quillmar::chat
