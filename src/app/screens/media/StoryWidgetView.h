#pragma once
// A link or poll placed on a story, as a card: a white link chip with a blue link disc and the
// link's text in capitals, or a white poll card 280 wide with the question and one row per
// answer (results shown as shares and a total when asked). Drawn the same in light and dark.
// The viewer shows results (bars growing over 420 ms, gliding to new shares) and takes votes
// and link taps; the editor draws cards without either. The story sheets that make them
// (`askStoryLink`, `askStoryPoll`) rise from the bottom.

#include "models/Story.h"

#include <QCoro/QCoroTask>
#include <QPolygonF>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace quillmar::ui {
class Navigator;
}

namespace quillmar {

// Where a placed item lies on a media box: its centre at (x × width, y × height), its natural
// card scaled uniformly to w × width, turned by `angle` (clockwise on screen) about the centre.
// The viewer and the editor's stage both place cards with it.
struct StoryPlacement {
    QPointF centre;
    double scale = 1;
    double angle = 0; // radians, clockwise on screen
    QSizeF natural;

    // Card coordinates (the natural card, top left at the origin) to box coordinates.
    QTransform transform() const;
    // The turned card's outline in box coordinates.
    QPolygonF outline() const;
    // A box point in card coordinates; whether it falls on the turned card.
    QPointF toCard(QPointF boxPoint) const;
    bool hits(QPointF boxPoint) const;
};
// The uniform scale that makes the natural card `w` × the box's width wide.
double storyCardScale(const StoryWidget &item, double boxWidth);
StoryPlacement placementOf(const StoryWidget &item, QSizeF box);

class StoryWidgetView : public QWidget {
    Q_OBJECT
public:
    StoryWidgetView(StoryWidget item, bool showResults, std::function<void(int)> onVote = {},
                    std::function<void()> onOpenLink = {}, QWidget *parent = nullptr);
    const StoryWidget &item() const { return m_item; }
    // A new record of the same item (new counts glide their bars to the new shares).
    void setItem(StoryWidget item);
    void setShowResults(bool showResults);
    bool showResults() const { return m_showResults; }
    QSize sizeHint() const override;

    // The card's natural size, and painting it with its top left at the origin (bars at their
    // shares, or at `bars` when given: the animated ones of a view).
    static QSizeF naturalSize(const StoryWidget &item);
    static void paint(QPainter &painter, const StoryWidget &item, bool showResults, const QList<double> *bars = nullptr);
    static constexpr double kPollWidth = 280;
    static constexpr int kBarMs = 420;

    // The share of answer i (counts[i] / votes, 0 … 1) when results show and there are votes.
    static std::optional<double> fractionOf(const StoryWidget &item, int i, bool showResults);
    // "75%": the share × 100 rounded half away from zero; a missing share is 0 %.
    static QString percentText(std::optional<double> fraction);
    // "No votes yet", "1 vote", "<n> votes".
    static QString votesText(qint64 votes);
    // What the link chip reads: its text in capitals.
    static QString chipText(const StoryWidget &item);

    // This view's drawing and its taps in card coordinates (the placed card forwards to them).
    void paintCard(QPainter &painter) const;
    // What a tap at a card point does: the answer it votes for, or -1; links open on any point.
    int answerAt(QPointF cardPoint) const;
    void tapAt(QPointF cardPoint);
    // The bars as drawn now (animated), by answer.
    const QList<double> &bars() const { return m_bars; }

Q_SIGNALS:
    void repaintNeeded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void glideBars();

    StoryWidget m_item;
    bool m_showResults;
    std::function<void(int)> m_onVote;
    std::function<void()> m_onOpenLink;
    QList<double> m_bars;
    QList<double> m_barFrom;
    QVariantAnimation *m_glide;
};

// A view placed on a media box: it covers the box, takes presses only on the turned card and
// paints its view (a hidden child that keeps the card's state) under the placement's transform.
class PlacedStoryWidget : public QWidget {
    Q_OBJECT
public:
    PlacedStoryWidget(StoryWidgetView *child, QWidget *parent = nullptr);
    StoryWidgetView *view() const { return m_child; }
    // Places the card on a box of the widget's own size.
    StoryPlacement placement() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    StoryWidgetView *m_child;
};

// The link sheet: a web address (https:// put in front when it has no scheme) and an optional
// text; the new or edited link, or none when dismissed.
QCoro::Task<std::optional<StoryWidget>> askStoryLink(ui::Navigator &navigator, std::optional<StoryWidget> item = {});
// The poll sheet: a question and two to four answers; the new or edited poll, or none.
QCoro::Task<std::optional<StoryWidget>> askStoryPoll(ui::Navigator &navigator, std::optional<StoryWidget> item = {});

} // namespace quillmar
