/*
 * Builds the stories page from the store's groups: the user's own group feeds the "My story" card,
 * and the other people are split into a card of unwatched and a card of watched stories. rebuild()
 * makes all of these widgets; it runs once from the constructor and again at each storiesChanged,
 * dropping the old body and reading store and session anew. Taps start newStory() or
 * watchStories() as detached coroutines with copies of the groups taken when the rows were built.
 * A pull only loads the stories, and the page changes through the store's signal.
 */
#include "screens/stories/StoriesTab.h"

#include "media/PhotoLoader.h"
#include "screens/media/EditorKit.h"
#include "screens/stories/NewStory.h"
#include "screens/stories/StoryRing.h"
#include "screens/stories/StoryTimes.h"
#include "screens/stories/StoryViewerScreen.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/SessionController.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Icon.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/SectionCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

QString storiesCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 story") : QString::number(n) + QStringLiteral(" stories");
}

// A tappable row of a section card: an avatar in its ring, two lines, and what comes at the end.
class StoryRow : public ui::Control {
public:
    StoryRow(QWidget *ring, QString title, int titleWeight, QString line, QWidget *trailing, QWidget *parent)
        : ui::Control(parent)
    {
        setAccessibleName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 9, 14, 9);
        row->setSpacing(12);
        // Taps on the ring and the avatar fall through to the row. The trailing widget is not
        // treated so, which lets the add button of "My story" take its own clicks.
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(ring);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = new ui::Text(title, ui::Text::Role::bodyLarge, this);
        name->setWeight(titleWeight);
        name->setObjectName(QStringLiteral("story-row-title"));
        texts->addWidget(name);
        auto *second = new ui::Text(line, ui::Text::Role::bodyMedium, this);
        second->setObjectName(QStringLiteral("story-row-line"));
        second->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        texts->addWidget(second);
        row->addLayout(texts, 1);
        if (trailing)
            row->addWidget(trailing);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The row paints no background of its own; without an overlay the card simply shows
        // through.
        if (overlayOpacity() <= 0)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), ui::withOpacity(ui::schemeOf(this).onSurface, overlayOpacity()));
    }
};

// The "+" badge on the lower right of the own avatar: primary, on-primary "+", a ring of the card's colour.
class PlusBadge : public QWidget {
public:
    explicit PlusBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(26, 26);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        painter.setPen(Qt::NoPen);
        // The full 26 pixel circle in the card's colour goes first and the 22 pixel disc on top,
        // which leaves a 2 pixel edge all round. In the other order the larger circle would cover
        // the disc.
        painter.setBrush(widgets::sectionCardFill(this));
        painter.drawEllipse(QRectF(rect()));
        const QRectF disc(2, 2, 22, 22);
        painter.setBrush(scheme.primary);
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, QStringLiteral("add"), scheme.onPrimary, 14);
    }
};

QWidget *ringed(Services &services, const PublicUser &user, double radius, RingState state, QWidget *parent)
{
    // The avatar is made without a parent because StoryRing takes it as its child.
    auto *avatar = new widgets::Avatar(user.displayName(), user.photoUrl, radius);
    avatar->setPhotos(&services.photos());
    return new StoryRing(state, avatar, 2.2, 2, parent);
}

} // namespace

QString myStoryLine(const StoryGroup &own)
{
    qint64 views = 0;
    // A story without a view count adds nothing: counts of 2, none and 3 give "3 stories  ·  5
    // views".
    for (const Story &story : own.stories)
        views += story.views.value_or(0);
    const QString viewText = views == 1 ? QStringLiteral("1 view") : QString::number(views) + QStringLiteral(" views");
    return storiesCount(own.stories.size()) + QStringLiteral("  ·  ") + viewText;
}

// Splits the groups in one pass and keeps the store's order within each section. An own group
// without stories is skipped like the others, so `own` stays unset and the page offers to post a
// first story.
StoriesTab::Sections StoriesTab::sectionsOf(const QList<StoryGroup> &groups)
{
    Sections out;
    for (const StoryGroup &group : groups) {
        if (group.stories.isEmpty())
            continue; // nothing to show, nothing to count as seen
        if (group.mine) {
            // The first own group with stories counts; a further one is dropped here and does not
            // slip into the other people's lists.
            if (!out.own)
                out.own = group;
        } else if (group.allSeen()) {
            out.watched.append(group);
        } else {
            out.unwatched.append(group);
        }
    }
    return out;
}

StoriesTab::StoriesTab(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("stories-tab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_page = new ui::ScrollPage(this);
    m_page->setPageMargins(QMarginsF(12, 12, 12, 96));
    m_page->setCentred(false);
    m_body = new QWidget(m_page);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    m_page->addSection(m_body);
    column->addWidget(m_page);
    QPointer<StoriesTab> self(this);
    m_refresh = new ui::PullToRefresh(m_page->scrollArea(), [self](std::function<void()> done) {
        // With the tab gone there is nothing to load, yet the pull is still told that it has
        // ended.
        if (!self) {
            done();
            return;
        }
        // Captures nothing: `reload` is a local that goes when this callback returns, while the
        // coroutine may still be waiting for the store. The tab and the callback travel as
        // parameters, which live in the coroutine's own frame.
        auto reload = [](QPointer<StoriesTab> tab, std::function<void()> finished) -> QCoro::Task<> {
            if (tab)
                co_await tab->m_services.store().loadStories();
            finished();
        };
        startDetached(reload(self, std::move(done)), QStringLiteral("StoriesTab.refresh"));
    });
    connect(&m_services.store(), &ChatStore::storiesChanged, this, &StoriesTab::rebuild);
    rebuild();
}

void StoriesTab::rebuild()
{
    // The cast holds because the constructor gave m_body a QVBoxLayout; another kind of layout
    // there would break it.
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    ui::clearLayout(layout, ui::Dropped::later);
    layout->setSpacing(16);
    const Sections sections = sectionsOf(m_services.store().stories());
    Services *services = &m_services;
    QPointer<StoriesTab> self(this);

    // "My story".
    PublicUser me;
    // Stands in as the name while the session has no user.
    me.name = QStringLiteral("Me");
    if (const std::optional<Me> &user = m_services.session().user())
        me = *user;
    // A holder is needed because the plus badge overlaps the avatar, which a layout would not
    // allow.
    auto *holder = new QWidget;
    holder->setFixedSize(60, 60);
    // The own ring is either plain or in the seen look, so it does not turn and does not keep the
    // ring clock running.
    QWidget *ring = ringed(m_services, me, 26, sections.own ? RingState::seen : RingState::none, holder);
    // Ring and gap take 2.2 + 2 = 4.2 on each side, which leaves 51.6 of the 60; rounded outward
    // that is 52, twice the avatar's radius of 26.
    ring->setGeometry(0, 0, 60, 60);
    if (!sections.own) {
        auto *plus = new PlusBadge(holder);
        plus->setObjectName(QStringLiteral("my-story-plus"));
        // The badge starts at 36, so its disc spans 38 to 60 and meets the holder's edge exactly.
        // The outer 2 pixels of its surround fall beyond the holder and are clipped.
        plus->move(60 - 26 + 2, 60 - 26 + 2);
    }
    auto *add = new ui::IconButton(QStringLiteral("add_a_photo"), QStringLiteral("Add to my story"));
    add->setObjectName(QStringLiteral("my-story-add"));
    add->setFilled(true);
    ui::Tooltip::attach(add, QStringLiteral("Add to my story"));
    connect(add, &ui::IconButton::clicked, this, [self, services] {
        if (self)
            startDetached(newStory(self, *services), QStringLiteral("StoriesTab.add"));
    });
    auto *mine = new StoryRow(holder, QStringLiteral("My story"), 600,
                              sections.own ? myStoryLine(*sections.own) : QStringLiteral("Share a photo or video for 24 hours"),
                              add, nullptr);
    mine->setObjectName(QStringLiteral("my-story"));
    // `sections` ends with this function, so the click works on a copy. Whether a tap posts or
    // watches is thus settled by what was there at the last rebuild, in step with the line the row
    // shows.
    const std::optional<StoryGroup> own = sections.own;
    connect(mine, &ui::Control::clicked, this, [self, services, own] {
        if (!self)
            return;
        if (!own)
            startDetached(newStory(self, *services), QStringLiteral("StoriesTab.new"));
        else
            startDetached(watchStories(self, *services, QList<StoryGroup>{*own}, *own), QStringLiteral("StoriesTab.mine"));
    });
    layout->addWidget(new widgets::SectionCard({.title = QString(), .children = {mine}, .footer = QString()}));

    // Looks at other people only, so the note also appears below a "My story" card that has
    // stories.
    if (sections.unwatched.isEmpty() && sections.watched.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("stories-empty"));
        auto *col = new QVBoxLayout(empty);
        col->setContentsMargins(24, 32, 24, 0);
        col->setSpacing(10);
        // The painter reads the colour from `empty` at each paint. The disc is a child of `empty`,
        // so the captured pointer lasts as long as the disc does.
        auto *disc = new PaintedBox(QSize(76, 76), [empty](QPainter &painter, const QRectF &box) {
            const QColor primary = ui::schemeOf(empty).primary;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ui::withOpacity(primary, 0.12));
            painter.drawEllipse(box);
            ui::drawIcon(painter, box, QStringLiteral("auto_awesome"), primary, 34);
        }, empty);
        disc->setObjectName(QStringLiteral("stories-empty-disc"));
        col->addWidget(disc, 0, Qt::AlignHCenter);
        auto *title = new ui::Text(QStringLiteral("No stories yet"), ui::Text::Role::titleMedium, empty);
        title->setAlignment(Qt::AlignHCenter);
        col->addWidget(title);
        auto *text = new ui::Text(QStringLiteral("When the people you chat with share a story, it shows up here for 24 hours."),
                                  ui::Text::Role::bodyMedium, empty);
        text->setMaxLines(0);
        text->setAlignment(Qt::AlignHCenter);
        text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        col->addWidget(text);
        layout->addWidget(empty);
    }

    // "New" and "Seen": each walks only its own people.
    for (const auto &[title, list, seen] : {std::tuple{QStringLiteral("New"), sections.unwatched, false},
                                          std::tuple{QStringLiteral("Seen"), sections.watched, true}}) {
        if (list.isEmpty())
            continue;
        QList<QWidget *> rows;
        for (const StoryGroup &group : list) {
            // last() needs a list with something in it, which sectionsOf() ensures by leaving out
            // groups without stories.
            QString line = storyAgo(group.stories.last().createdAt, Timestamp::now(), true);
            // A single story shows its time alone; from two on the count follows, as in "  ·  2
            // stories".
            if (group.stories.size() >= 2)
                line += QStringLiteral("  ·  ") + storiesCount(group.stories.size());
            auto *chevron = new ui::Icon(QStringLiteral("chevron_right"), 22);
            chevron->setColor(ui::withOpacity(ui::schemeOf(this).outline, 0.7));
            auto *row = new StoryRow(ringed(m_services, group.user, 24, seen ? RingState::seen : RingState::fresh, nullptr),
                                     group.user.displayName(), seen ? 400 : 600, line, chevron, nullptr);
            row->setObjectName(QStringLiteral("story-row-%1").arg(group.user.id));
            // The loop's lists are gone by the time of the click, so the row keeps copies. With A,
            // B and C under "New", a tap on B hands over all three with B as the chosen one, and
            // nobody from "Seen".
            const QList<StoryGroup> walk = list;
            const StoryGroup chosen = group;
            connect(row, &ui::Control::clicked, this, [self, services, walk, chosen] {
                if (self)
                    startDetached(watchStories(self, *services, walk, chosen), QStringLiteral("StoriesTab.watch"));
            });
            rows.append(row);
        }
        auto *card = new widgets::SectionCard({.title = title, .children = rows, .footer = QString()});
        card->setObjectName(seen ? QStringLiteral("stories-seen") : QStringLiteral("stories-new"));
        layout->addWidget(card);
    }
    // Takes up the height left over, so that the cards stay at the top and are not spread out.
    layout->addStretch(1);
}

} // namespace quillmar
