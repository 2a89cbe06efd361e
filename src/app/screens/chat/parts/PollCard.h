#pragma once
// A poll or quiz in its bubble: a header naming the kind, the question, one row per answer, a
// quiz's explanation once answered, the vote count, "Vote (n)" for the ticked answers of a
// multiple-choice poll, and a menu button ("See who voted", "Take back my vote", "Stop poll").
// An ordinary poll shows its result at once with the user's vote counted while the vote is sent;
// a quiz shows a spinner on the chosen answer until the service says which answer was right.
// The card keeps its ticks, its running vote and that vote's options while its row stays in the
// build-ahead; the vote's continuation touches it only while it lives.
// Shares grow to each new value (from 0 when results first show after a vote), marks change by a
// fade and a scale, borders and the count text cross-fade, and the quiz's explanation, the vote
// button and the shares' figures grow in and out; a card first shown stands still.

#include "models/PollData.h"
#include "screens/chat/parts/ContentTile.h"
#include "ui/Tween.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace quillmar::chat {

// What the card shows of a poll with the user's votes, a vote being sent and the ticks.
struct PollFigures {
    QList<qint64> counts;
    qint64 total = 0;
    qint64 top = 0;
    QList<qint64> mine;
    bool usePending = false;
    bool showResults = false;
    std::optional<qint64> right;
    QString explanation;
};
PollFigures pollFigures(const PollData &poll, const ChatMessage &message, const std::optional<QList<qint64>> &pending);
// "No votes yet", "1 vote", "12 votes".
QString voteCountText(qint64 total);
// An answer's share in whole percent, rounded on its own.
int percentOf(qint64 count, qint64 total);
// "Final results", "Quiz" or "Poll", then "Anonymous", then "Choose several", joined by " · ".
QString pollHeader(const PollData &poll);

class PollCard : public ContentTile {
    Q_OBJECT
public:
    static constexpr double kMinWidth = 232;

    explicit PollCard(ContentTileContext context, QObject *parent = nullptr);
    QSizeF size(double screenWidth) const override;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio) override;
    bool press(const QRectF &box, const QPointF &at) override;
    void release(const QRectF &box, const QPointF &at) override;
    QString toolTipAt(const QRectF &box, const QPointF &at) const override;

    // The parts of the card laid out in `box` (answers, the vote button, the menu button).
    struct Parts {
        QList<QRectF> options;
        QRectF voteButton; // empty without one
        QRectF menuButton; // empty without one
        double height = 0;
    };
    Parts partsIn(const QRectF &box) const;

    const QSet<qint64> &picked() const { return m_picked; }
    bool busy() const { return m_busy; }
    const std::optional<QList<qint64>> &pending() const { return m_pending; }
    bool canManage() const;
    // Sends `options` as the user's vote (empty takes it back).
    void vote(QList<qint64> options);
    // The poll menu and what its choice does.
    void openMenu();

    // The steady clock (milliseconds) the motion reads; tests step their own.
    void setClock(std::function<qint64()> clock);
    // An answer's share as painted now (0..1), and whether anything still moves.
    double shownShare(qsizetype option) const;
    // How far the explanation panel and the vote button have grown in (0..1).
    double shownExplanation() const;
    double shownVoteButton() const;
    bool moving() const;

    enum class Mark { none, ring, check, cross, spinner };
    // What an answer's border shows (its colour comes from the bubble's at paint time).
    struct Border {
        QColor tint;
        bool marked = false;
        bool results = false;
        bool operator==(const Border &) const = default;
    };

private:
    std::optional<PollData> poll() const;
    double width(double screenWidth) const;
    void tap(qint64 option);
    void snack(const QString &text) const;

    // What each answer shows, and the motion from what it showed before.
    struct Motion {
        ui::Tween share;
        Mark mark = Mark::none;
        Mark oldMark = Mark::none;
        ui::Tween markChange{1};
        Border border;
        Border oldBorder;
        ui::Tween borderChange{1};
        ui::Tween figure; // the share's figure, grown in while results show
    };
    qint64 now() const;
    // The explanation panel's share of its height at `t` (its target before the first paint).
    double explanationAt(const PollFigures &f, const PollData &poll, qint64 t) const;
    // Brings the motion to what the card now shows (at `now`).
    void follow(const PollFigures &f, const PollData &poll, qint64 now);
    void askFrames(qint64 now);

    QVector<Motion> m_motion;
    bool m_followed = false;
    QString m_countText;
    QString m_oldCountText;
    ui::Tween m_countChange{1};
    ui::Tween m_explanation; // the panel's height, as a part of its full height
    ui::Tween m_voteButton;  // the button's width, as a part of its full width
    QString m_voteText;      // the button's last label, kept while it shrinks away
    bool m_sizing = false;   // the card's height moves: its row is measured each frame
    std::function<qint64()> m_clock;
    QTimer *m_frames = nullptr;

    QSet<qint64> m_picked;
    bool m_busy = false;
    std::optional<QList<qint64>> m_pending;
    double m_lastWidth = kMinWidth;
};

} // namespace quillmar::chat
