#pragma once
// A link or poll placed on a story, as a card: a white link chip with a blue link disc and the
// link's text in capitals, or a white poll card 280 wide with the question and one row per
// answer (results shown as shares and a total when asked). Drawn the same in light and dark.
// The editor draws cards without results and without input; the story sheets that make them
// (`askStoryLink`, `askStoryPoll`) rise from the bottom.

#include "models/Story.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace quillmar::ui {
class Navigator;
}

namespace quillmar {

class StoryWidgetView : public QWidget {
    Q_OBJECT
public:
    StoryWidgetView(StoryWidget item, bool showResults, std::function<void(int)> onVote = {},
                    std::function<void()> onOpenLink = {}, QWidget *parent = nullptr);
    const StoryWidget &item() const { return m_item; }
    void setItem(StoryWidget item);
    QSize sizeHint() const override;

    // The card's natural size, and painting it with its top left at the origin.
    static QSizeF naturalSize(const StoryWidget &item);
    static void paint(QPainter &painter, const StoryWidget &item, bool showResults);
    static constexpr double kPollWidth = 280;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    StoryWidget m_item;
    bool m_showResults;
    std::function<void(int)> m_onVote;
    std::function<void()> m_onOpenLink;
};

// The link sheet: a web address (https:// put in front when it has no scheme) and an optional
// text; the new or edited link, or none when dismissed.
QCoro::Task<std::optional<StoryWidget>> askStoryLink(ui::Navigator &navigator, std::optional<StoryWidget> item = {});
// The poll sheet: a question and two to four answers; the new or edited poll, or none.
QCoro::Task<std::optional<StoryWidget>> askStoryPoll(ui::Navigator &navigator, std::optional<StoryWidget> item = {});

} // namespace quillmar
