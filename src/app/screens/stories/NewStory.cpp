/*
 * Runs the making of a story as one coroutine, newStory(): a bottom sheet yields a source key, the
 * key selects a picker, and the picked file is handed to the media editor in a popup. The sheet's
 * rows come from one table, whose keys are also the values its route pops and newStory() compares.
 * A dismissed sheet or an empty pick ends the flow silently, while a picker that throws ends it
 * with a notice. The calling widget and the root navigator are held by QPointer, since either may
 * go while a step waits.
 */
#include "screens/stories/NewStory.h"

#include "media/MediaTools.h"
#include "screens/media/EditorKit.h"
#include "screens/media/MediaEditorScreen.h"
#include "startup/Services.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Control.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// Holds pointers to string literals, which last for the whole program, so a row can keep a plain
// copy of its entry.
struct Source {
    const char *title;
    const char *icon;
    QRgb colour;
    const char *key;
};

// The sheet shows the rows in this order. A new entry also needs a branch for its key in
// newStory(): a key without one leaves `media` empty, and the flow ends without a word.
constexpr Source kSources[] = {
    {"Take a photo", "photo_camera", 0xFFEC4899, "camera"},
    {"Choose a photo", "photo_library", 0xFF8B5CF6, "photo"},
    {"Record a video", "videocam", 0xFFE5484D, "camvideo"},
    {"Choose a video", "video_library", 0xFFF59E0B, "video"},
};

// One row: a 40 × 40 tile in the row's colour at 14 % with its icon, and the title.
class SourceRow : public ui::Control {
public:
    SourceRow(const Source &source, QWidget *parent) : ui::Control(parent), m_source(source)
    {
        setObjectName(QStringLiteral("story-source-") + QLatin1String(source.key));
        setAccessibleName(QLatin1String(source.title));
        setFixedHeight(56);
    }
    QSize sizeHint() const override { return {320, 56}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The overlay is filled first so that it lies under the tile and the title.
        if (overlayOpacity() > 0)
            painter.fillRect(rect(), ui::withOpacity(ui::schemeOf(this).onSurface, overlayOpacity()));
        const QColor colour = QColor::fromRgba(m_source.colour);
        // 8 above, 40 of tile and 8 below make up the fixed height of 56. The title starts at 76,
        // 16 after the tile's right edge at 60, and ends 20 before the row's edge: in a row 320
        // wide it gets 224, from 76 to 300.
        const QRectF tile(20, 8, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(colour, 0.14));
        painter.drawPath(ui::roundedRect(tile, 11));
        ui::drawIcon(painter, tile, QLatin1String(m_source.icon), colour, 22);
        theme::TextStyle style = theme::themeOf(this).textTheme.bodyLarge;
        style.color = ui::schemeOf(this).onSurface;
        ui::drawText(painter, QRectF(76, 0, width() - 96, height()), style, QLatin1String(m_source.title));
    }

private:
    Source m_source;
};

class SourceSheet : public QWidget {
public:
    SourceSheet()
    {
        setObjectName(QStringLiteral("new-story-sheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(2);
        auto *heading = new ui::Text(QStringLiteral("New story"), ui::Text::Role::titleMedium, this);
        heading->setWeight(700);
        heading->setContentsMargins(20, 0, 20, 0);
        column->addWidget(heading);
        auto *line = new ui::Text(QStringLiteral("The people you chat with can see it for 24 hours."),
                                  ui::Text::Role::bodyMedium, this);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        line->setContentsMargins(20, 0, 20, 8);
        column->addWidget(line);
        for (const Source &source : kSources) {
            auto *row = new SourceRow(source, this);
            const QString key = QLatin1String(source.key);
            // The navigator and the route are looked up at the click, because the sheet is built
            // before it is put into either. The popped key is the answer that askStorySource()
            // waits for.
            connect(row, &ui::Control::clicked, this, [this, key] {
                if (ui::Navigator *navigator = ui::Navigator::of(this))
                    if (ui::Route *route = navigator->routeOf(this))
                        route->pop(QVariant(key));
            });
            column->addWidget(row);
        }
    }
};

} // namespace

QCoro::Task<std::optional<QString>> askStorySource(ui::Navigator &navigator)
{
    ui::RouteResult shown = ui::showBottomSheet(navigator, new SourceSheet);
    const std::optional<QVariant> answer = co_await shown;
    // A sheet closed without a choice and an empty value come out alike, so callers have one case
    // to test.
    if (!answer || answer->toString().isEmpty())
        co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<> newStory(QWidget *context, Services &services)
{
    QPointer<QWidget> caller(context);
    // A null `context` gives a null navigator, and the flow ends before anything is shown.
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    QPointer<ui::Navigator> root(navigator);
    const std::optional<QString> key = co_await askStorySource(*navigator);
    if (!key || !caller || !root)
        co_return;
    std::optional<LocalAttachment> media;
    // Tells a picker that threw from one that came back empty: the first gets a notice, the second
    // ends quietly.
    bool failed = false;
    try {
        if (*key == QLatin1String("camera")) {
            media = co_await takePhoto();
        } else if (*key == QLatin1String("photo")) {
            const QList<LocalAttachment> photos = co_await pickGalleryPhotos();
            if (!photos.isEmpty()) {
                media = photos.first();
                // Only the first photo becomes the story: the other copies go at once.
                for (qsizetype i = 1; i < photos.size(); ++i)
                    co_await cleanAttachment(photos[i]);
            }
        } else if (*key == QLatin1String("camvideo")) {
            media = co_await pickVideo(true);
        } else if (*key == QLatin1String("video")) {
            media = co_await pickVideo(false);
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (caller)
            widgets::say(caller, QStringLiteral("Couldn't open that. Try another one."));
        co_return;
    }
    if (!media)
        co_return;
    // The screen went away while the picker was open. The picked file has no editor to take it
    // over now, so it is cleaned up here.
    if (!caller || !root) {
        co_await cleanAttachment(*media);
        co_return;
    }
    // The editor gets pointers to the services' parts, so `services` has to outlive it.
    EditorNeeds needs{&services.store(), &services.api(), &services.photos(), {}};
    auto *page = new MediaEditorScreen(*media, std::nullopt, true, std::move(needs));
    ui::PopupOptions options = wholeWindow(QStringLiteral("story-editor"), ui::PopupMotion::SlideUp, 320ms, 250ms);
    options.barrierOpacity = 0; // the editor is opaque
    ui::RouteResult shown = root->pushPopup(page, options);
    // Nothing is touched after this wait, so neither pointer needs another look.
    co_await shown;
}

} // namespace quillmar
