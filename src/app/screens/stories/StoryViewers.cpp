/*
 * Builds the two bottom sheets that back a story: the list of people who saw it, and the question
 * asked before a link is opened. The entry functions at the end create a sheet, show it through
 * the navigator and complete once it has closed. The viewers sheet goes up with a spinner first
 * and fills itself when the API answers, so its loading has to cope with being closed halfway. The
 * link sheet sends its answer back as the route's result, and opening the link is left to the
 * caller.
 */
#include "screens/stories/StoryViewers.h"

#include "api/ApiClient.h"
#include "media/PhotoLoader.h"
#include "screens/media/EditorKit.h"
#include "screens/stories/StoryTimes.h"
#include "startup/Services.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "widgets/Avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// Pops the route that holds `content`, with `value` as its result. Both lookups happen at the
// moment of the click, and if the widget is in no navigator or route nothing happens.
void closeWith(QWidget *content, std::optional<QVariant> value)
{
    if (ui::Navigator *navigator = ui::Navigator::of(content))
        if (ui::Route *route = navigator->routeOf(content))
            route->pop(std::move(value));
}

// A poll answer's tag: one line, at most 130 wide, on the primary colour at 12 %.
class VoteTag : public QWidget {
public:
    VoteTag(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("viewer-vote"));
        setAccessibleName(m_text);
        // Text 70.4 wide gives 71 + 20 = 91; text 140 wide would give 160 and is cut to 130. The
        // 20 is the 10 left free on each side when painting, so the two must change together.
        const double w = ui::textSize(style(), m_text).width();
        setFixedSize(int(std::min(130.0, std::ceil(w) + 20)), 24);
    }
    QString text() const { return m_text; }

protected:
    // Used for both measuring and drawing, so the width fixed in the constructor fits the text
    // painted later.
    theme::TextStyle style() const
    {
        theme::TextStyle s = theme::themeOf(this).textTheme.labelMedium;
        s.size = 12.5;
        s.weight = 700;
        s.color = ui::schemeOf(this).primary;
        return s;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(ui::schemeOf(this).primary, 0.12));
        painter.drawPath(ui::roundedRect(QRectF(rect()), 12));
        ui::drawText(painter, QRectF(rect()).adjusted(10, 0, -10, 0), style(), m_text, Qt::AlignCenter);
    }

private:
    QString m_text;
};

// Starts with only a spinner; load() replaces it with either a failure line or a heading and one
// row per viewer.
class ViewersSheet : public QWidget {
public:
    ViewersSheet(Services &services, Story story, int maxHeight) : m_services(services), m_story(std::move(story))
    {
        setObjectName(QStringLiteral("story-viewers"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(20, 0, 20, 8);
        m_column->setSpacing(8);
        m_spinner = new Spinner(28, 3, ui::schemeOf(this).primary, this);
        m_column->addWidget(m_spinner, 0, Qt::AlignCenter);
        setMinimumHeight(160);
        m_maxHeight = maxHeight;
    }
    // As tall as it may be (0.6 of the window), never under 160: the list loads into it.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), std::max(160, m_maxHeight)}; }

    // Meant to run once per sheet: a second run would add another heading and list below the
    // first.
    QCoro::Task<> load()
    {
        // The sheet can be closed and destroyed while the request runs, so no member may be
        // touched after the await until this pointer has been checked.
        QPointer<ViewersSheet> self(this);
        QList<StoryViewer> viewers;
        bool failed = false;
        try {
            viewers = co_await m_services.api().storyViewers(m_story.id);
        } catch (...) {
            // Only noted here, so that success and failure both pass the check below before
            // touching the widget.
            failed = true;
        }
        if (!self)
            co_return;
        // Deleting the spinner also takes it out of the column, so what is added next starts at
        // the top.
        delete m_spinner;
        m_spinner = nullptr;
        if (failed) {
            auto *line = new ui::Text(QStringLiteral("Couldn't load who saw it"), ui::Text::Role::bodyMedium, this);
            line->setObjectName(QStringLiteral("viewers-failed"));
            line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            m_column->addWidget(line, 0, Qt::AlignCenter);
            co_return;
        }
        // With no viewers the heading alone carries the message, above an empty page.
        auto *heading = new ui::Text(seenByText(viewers.size()), ui::Text::Role::titleMedium, this);
        heading->setObjectName(QStringLiteral("viewers-heading"));
        m_column->addWidget(heading);
        auto *page = new ui::ScrollPage(this);
        page->setPageMargins(QMarginsF(0, 0, 0, 0));
        const StoryWidget *poll = m_story.poll();
        for (const StoryViewer &viewer : viewers) {
            auto *row = new QWidget(page);
            row->setObjectName(QStringLiteral("viewer-row"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(12);
            auto *avatar = new widgets::Avatar(viewer.user.displayName(), viewer.user.photoUrl, 20, row);
            avatar->setPhotos(&m_services.photos());
            line->addWidget(avatar);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(new ui::Text(viewer.user.displayName(), ui::Text::Role::bodyLarge, row));
            auto *when = new ui::Text(storyAgo(viewer.viewedAt), ui::Text::Role::bodySmall, row);
            when->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            texts->addWidget(when);
            line->addLayout(texts, 1);
            // A vote is an index into the poll's options, checked at both ends before use: with
            // two options, 0 and 1 get a tag, while 2 or -1 leaves the row without one.
            if (viewer.vote && poll && *viewer.vote >= 0 && *viewer.vote < poll->options.size())
                line->addWidget(new VoteTag(poll->options[int(*viewer.vote)], row));
            page->addSection(row);
        }
        m_column->addWidget(page, 1);
    }

private:
    Services &m_services;
    Story m_story;
    QVBoxLayout *m_column;
    Spinner *m_spinner;
    int m_maxHeight = 0;
};

// Yields true for "Open" and false for "Cancel" as the route's result.
class OpenLinkSheet : public QWidget {
public:
    explicit OpenLinkSheet(const QString &url)
    {
        setObjectName(QStringLiteral("story-open-link"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 0, 20, 8);
        column->setSpacing(12);
        auto *heading = new ui::Text(QStringLiteral("Open this link?"), ui::Text::Role::titleMedium, this);
        heading->setWeight(700);
        column->addWidget(heading);
        auto *address = new ui::Text(url, ui::Text::Role::bodyMedium, this);
        address->setObjectName(QStringLiteral("story-link-address"));
        address->setMaxLines(3);
        // Keeps the text off the edges of the box that paintEvent draws over this label's whole
        // geometry.
        address->setContentsMargins(12, 10, 12, 10);
        column->addWidget(address);
        auto *open = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Open"), this);
        open->setObjectName(QStringLiteral("story-link-open"));
        open->setFixedHeight(50);
        column->addWidget(open);
        auto *cancel = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("story-link-cancel"));
        column->addWidget(cancel);
        connect(open, &ui::Button::clicked, this, [this] { closeWith(this, QVariant(true)); });
        connect(cancel, &ui::Button::clicked, this, [this] { closeWith(this, QVariant(false)); });
        m_address = address;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The address sits in a rounded box.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::schemeOf(this).surfaceContainerHighest);
        // A parent paints before its children, so the box lies behind the address text.
        painter.drawPath(ui::roundedRect(QRectF(m_address->geometry()), 12));
    }

private:
    ui::Text *m_address;
};

} // namespace

// 0 and 1 have wordings of their own; 2 gives "Seen by 2 people".
QString seenByText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("Nobody has seen it yet");
    if (count == 1)
        return QStringLiteral("Seen by 1 person");
    return QStringLiteral("Seen by ") + QString::number(count) + QStringLiteral(" people");
}

QCoro::Task<> showStoryViewers(ui::Navigator &navigator, Services &services, Story story)
{
    // A navigator 800 high gives 480 - 44 = 436; one 300 high gives 136, which sizeHint() raises
    // to 160. The 0.6 matches maxHeightFraction below.
    auto *sheet = new ViewersSheet(services, std::move(story), int(navigator.height() * 0.6) - 44);
    ui::SheetOptions options;
    options.maxHeightFraction = 0.6;
    ui::RouteResult shown = ui::showBottomSheet(navigator, sheet, options);
    // Loading starts after the sheet is shown, so the spinner is there during the wait. If the
    // sheet closes early, load() returns once the request ends and the await below then completes.
    co_await sheet->load();
    co_await shown;
}

QCoro::Task<bool> askOpenStoryLink(ui::Navigator &navigator, QString url)
{
    ui::RouteResult shown = ui::showBottomSheet(navigator, new OpenLinkSheet(url));
    const std::optional<QVariant> answer = co_await shown;
    // A sheet closed without an answer counts as a no.
    co_return answer && answer->toBool();
}

} // namespace quillmar
