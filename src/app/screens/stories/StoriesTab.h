#pragma once
// The home's stories page: the "My story" card (post one, or watch the own ones with their view
// total), then the people with stories not yet watched ("New") and those already watched
// ("Seen"), each section walking only its own people in the viewer. It follows the store's
// storiesChanged only, and a pull reloads the stories. Groups without stories are left out.

#include "models/Story.h"

#include <QWidget>

namespace quillmar {

class Services;
namespace ui {
class PullToRefresh;
class ScrollPage;
} // namespace ui

// "1 story  ·  0 views", "3 stories  ·  1 view".
QString myStoryLine(const StoryGroup &own);

class StoriesTab : public QWidget {
    Q_OBJECT
public:
    explicit StoriesTab(Services &services, QWidget *parent = nullptr);

    // What the page lists now, by section.
    struct Sections {
        std::optional<StoryGroup> own;
        QList<StoryGroup> unwatched;
        QList<StoryGroup> watched;
    };
    static Sections sectionsOf(const QList<StoryGroup> &groups);
    ui::PullToRefresh *refresher() const { return m_refresh; }

private:
    void rebuild();

    Services &m_services;
    ui::ScrollPage *m_page;
    QWidget *m_body;
    ui::PullToRefresh *m_refresh;
};

} // namespace quillmar
