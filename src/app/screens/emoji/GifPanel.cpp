/*
 * Loads the GIF lists, runs searches, imports and removals, and paints the outcome as one
 * scrolling list. The coroutines of GifPanel change its state and then call redraw(), which has
 * GifList::rebuild() lay out m_items again. Painting and hit testing both read these items, and
 * taps go back through pickOwn(), pickLibrary() and removeSaved(). After a wait, a coroutine tests
 * a QPointer before it touches the panel, which may have been deleted meanwhile.
 */
#include "screens/emoji/GifPanel.h"

#include "api/FailureText.h"
#include "screens/emoji/EmojiGrid.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "screens/chat/parts/MediaImage.h"
#include "theme/Theme.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollBars.h"
#include "ui/SearchLine.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::emoji {

namespace {

const theme::Theme &current() { return theme::CurrentTheme::instance().theme(); }

constexpr double kSide = 8;
constexpr double kGap = 4;
constexpr int kColumns = 3;

} // namespace

GifPanel::GifPanel(ApiClient &api, PhotoLoader *photos, std::function<void(const MediaInfo &)> onPick, QWidget *parent,
                   MediaCache *media)
    : QWidget(parent), m_api(api), m_photos(photos), m_media(media), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("gif-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_search = new ui::SearchLine({.placeholder = QStringLiteral("Search GIFs"), .magnifier = false}, this);
    m_search->setObjectName(QStringLiteral("gif-search"));
    m_search->hide();
    column->addWidget(m_search);
    m_list = new GifList(*this);
    column->addWidget(m_list, 1);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this,
            [this] { startDetached(search(m_search->text().trimmed()), QStringLiteral("GifPanel.search")); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { typed(); });
    if (m_photos)
        connect(m_photos, &PhotoLoader::loaded, m_list->viewport(), [this] { m_list->viewport()->update(); });

    redraw();
    startDetached(loadOwn(), QStringLiteral("GifPanel.loadOwn"));
    // The empty query fetches what rebuild() heads as Trending, and its reply also tells whether
    // search is offered at all. loadOwn() and search() write separate fields, so their replies may
    // come in either order.
    startDetached(search(QString()), QStringLiteral("GifPanel.search"));
}

GifPanel::~GifPanel()
{
    m_debounce->stop();
}

// Tells whether there is text to search for; spaces alone do not count. m_searchOn is a different
// thing: whether the service offers search.
bool GifPanel::searching() const
{
    return !m_search->text().trimmed().isEmpty();
}

bool GifPanel::fetchable(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// Call after a change to the lists or flags. The field stays visible while it holds text even if
// m_searchOn is false, because that text still hides the user's own lists and has to be clearable.
void GifPanel::redraw()
{
    m_search->setVisible(m_searchOn || searching());
    m_list->rebuild();
}

void GifPanel::typed()
{
    m_debounce->start(); // restarts a pending one
    redraw();
}

// m_saved without a value means not loaded yet. A failure turns it into an empty list, which lets
// rebuild() show "No GIFs yet". self is tested on both paths because the wait can end in a reply
// or an exception after the panel is gone.
QCoro::Task<> GifPanel::loadOwn()
{
    QPointer<GifPanel> self(this);
    try {
        GifLists lists = co_await m_api.gifs();
        if (!self)
            co_return;
        m_saved = lists.saved;
        m_system = lists.system;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_saved = QList<MediaInfo>();
    }
    redraw();
}

// query is taken by value because the coroutine outlives its caller's string. Each call takes a
// new generation and goes on after the wait only if it is still the newest: if "ca" is 5 and "cat"
// is 6, a late reply to "ca" finds m_generation at 6 and changes nothing.
QCoro::Task<> GifPanel::search(QString query)
{
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    redraw();
    QPointer<GifPanel> self(this);
    // Kept local until the generation check below, so the failure of an outdated search is not
    // shown. A failure leaves m_searchOn and m_results as they were.
    std::optional<QString> error;
    try {
        GifSearchResults answer = co_await m_api.gifSearch(query);
        if (!self || m_generation != generation)
            co_return;
        m_searchOn = answer.enabled;
        m_results = answer.results;
    } catch (const ApiException &e) {
        if (e.code == ApiException::kNetworkError)
            error = QStringLiteral("No connection.");
        else
            error = e.detail && !e.detail->isEmpty() ? *e.detail : QStringLiteral("GIF search isn't answering.");
    } catch (const std::exception &) {
        error = QStringLiteral("No connection.");
    }
    if (!self || m_generation != generation)
        co_return;
    m_loading = false;
    m_error = error;
    redraw();
}

void GifPanel::pickOwn(const MediaInfo &media)
{
    if (m_onPick)
        m_onPick(media);
}

// m_importing is both the lock against a second import and the id by which paintEvent() marks the
// tile; importResult() clears it on success and failure alike.
void GifPanel::pickLibrary(const LibraryGif &result)
{
    if (m_importing)
        return;
    m_importing = result.id;
    redraw();
    startDetached(importResult(result), QStringLiteral("GifPanel.import"));
}

// Takes a copy because the caller's reference can point into m_results, which a search may replace
// during the wait.
QCoro::Task<> GifPanel::importResult(LibraryGif result)
{
    QPointer<GifPanel> self(this);
    std::optional<MediaInfo> media;
    std::optional<QString> failure;
    try {
        MediaInfo imported = co_await m_api.gifImport(result.url);
        media = imported;
    } catch (const ApiException &e) {
        if (e.code == ApiException::kNetworkError)
            failure = unreachedFailureText(QStringLiteral("get that GIF"));
        else
            failure = failureText(e, QStringLiteral("get that GIF"), QStringLiteral("."));
    } catch (const std::exception &) {
        failure = unreachedFailureText(QStringLiteral("get that GIF"));
    }
    if (!self)
        co_return;
    m_importing.reset();
    redraw();
    if (failure)
        notice(*failure);
    else if (media && m_onPick)
        m_onPick(*media);
}

void GifPanel::removeSaved(const MediaInfo &media)
{
    startDetached(confirmRemove(media), QStringLiteral("GifPanel.remove"));
}

// Takes a copy of the entry, since m_saved can change while the dialog is open. Without a
// navigator nothing is asked and nothing removed.
QCoro::Task<> GifPanel::confirmRemove(MediaInfo media)
{
    ui::Navigator *nav = ui::Navigator::rootOf(this);
    if (!nav)
        co_return;
    ui::AlertOptions alert;
    alert.title = QStringLiteral("Remove this GIF?");
    alert.message = QStringLiteral("It leaves your saved GIFs. Chats keep it.");
    alert.actions.push_back(ui::DialogAction{QStringLiteral("Cancel"), QStringLiteral("cancel")});
    alert.actions.push_back(ui::DialogAction{QStringLiteral("Remove"), QStringLiteral("remove"), true});
    ui::RouteResult asked = ui::showAlert(*nav, std::move(alert));
    QPointer<GifPanel> self(this);
    const std::optional<QVariant> answer = co_await asked;
    if (!self || !answer || answer->toString() != QLatin1String("remove"))
        co_return;
    ApiClient &api = m_api;
    try {
        co_await api.removeGif(media.id);
    } catch (const std::exception &) {
        co_return; // the GIF stays in the list
    }
    if (!self || !m_saved)
        co_return;
    // Matched by id, not by position, since the list may have changed during the two waits.
    m_saved->removeIf([&](const MediaInfo &m) { return m.id == media.id; });
    redraw();
}

void GifPanel::notice(const QString &text)
{
    emit noticed(text);
    if (auto *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice(widgets::NoticeRequest{text});
}

// ---- the list ----------------------------------------------------------------------------------

GifList::GifList(GifPanel &panel) : QAbstractScrollArea(&panel), m_panel(panel)
{
    setObjectName(QStringLiteral("gif-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::useKitScrollBars(this); // in the theme's colours, not the platform's light bar
    viewport()->setAutoFillBackground(false);
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(500);
    // The tile is looked up when the timer fires, half a second after the press. m_held makes the
    // release that follows do nothing, so a hold does not also pick the GIF; on other tiles the
    // release still picks.
    connect(m_hold, &QTimer::timeout, this, [this] {
        const Item *tile = tileAt(m_pressAt);
        if (tile && tile->source == Source::Saved && m_panel.m_saved) {
            m_held = true;
            m_panel.removeSaved(m_panel.m_saved->at(tile->index));
        }
    });
    m_spinner = new QTimer(this);
    m_spinner->setInterval(33);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // drawArc() counts in sixteenths of a degree, and the ring turns by m_spin * 180 degrees:
        // 0.1 a tick is 18 degrees, so 20 ticks of 33 ms, about 660 ms, make one turn.
        m_spin += 0.1;
        viewport()->update();
    });
}

void GifList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    rebuild();
}

// Lays out the items from the top down, with y as the running edge. Items refer to the panel's
// lists by source and index, so they are all made anew and earlier Item pointers become invalid.
void GifList::rebuild()
{
    const GifPanel &p = m_panel;
    const double width = viewport()->width() > 0 ? viewport()->width() : m_panel.width();
    m_items.clear();
    double y = 8;
    auto add = [&](Kind kind, const QString &text, double height) {
        m_items.append(Item{kind, QRectF(kSide, y, width - 2 * kSide, height), text});
        y += height;
    };
    // With width 324 a tile is (324 - 16 - 8) / 3 = 100 wide and 75 high; tile 4 falls in row 1,
    // column 1, at x = 8 + 104 = 112. Seven tiles need (7 + 2) / 3 = 3 rows and move y by 225 + 8
    // + 8 = 241.
    auto grid = [&](Source source, qsizetype count) {
        const double tileW = (width - 2 * kSide - (kColumns - 1) * kGap) / kColumns;
        const double tileH = tileW * 3 / 4;
        for (int i = 0; i < count; ++i) {
            const int row = i / kColumns;
            const int col = i % kColumns;
            m_items.append(Item{Kind::Tile, QRectF(kSide + col * (tileW + kGap), y + row * (tileH + kGap), tileW, tileH),
                                {}, source, i});
        }
        const qsizetype rows = (count + kColumns - 1) / kColumns;
        y += rows * tileH + std::max<qsizetype>(0, rows - 1) * kGap + 8;
    };
    const bool searching = p.searching();
    if (!searching && p.m_saved && !p.m_saved->isEmpty()) {
        add(Kind::Heading, QStringLiteral("Saved"), 32);
        grid(Source::Saved, p.m_saved->size());
    }
    if (!searching && !p.m_system.isEmpty()) {
        add(Kind::Heading, QStringLiteral("Quillmar"), 32);
        grid(Source::System, p.m_system.size());
    }
    bool spinning = false;
    if (p.m_searchOn) {
        add(Kind::Heading, searching ? QStringLiteral("Results") : QStringLiteral("Trending"), 32);
        // An error wins over loading, and loading over old results. search() clears m_error when
        // it starts, so a new search shows the spinner in place of the last error.
        if (p.m_error) {
            add(Kind::Text, *p.m_error, 48);
        } else if (p.m_loading) {
            add(Kind::Spinner, {}, 48);
            spinning = true;
        } else if (p.m_results.isEmpty()) {
            add(Kind::Text, QStringLiteral("No GIFs found"), 48);
        } else {
            grid(Source::Result, p.m_results.size());
        }
        add(Kind::Small, GifPanel::kAttribution, 24);
    } else if (!searching && p.m_saved && p.m_saved->isEmpty() && p.m_system.isEmpty()) {
        // Reached only once m_saved has a value, so the line does not flash up while loadOwn() is
        // waiting.
        add(Kind::Text, QStringLiteral("No GIFs yet"), 48);
    }
    if (!searching)
        add(Kind::Text, GifPanel::kTip, 64);
    if (p.m_importing)
        spinning = true;
    // Deletes the pictures of media that are in neither own list. erase() returns the next entry,
    // so the loop advances by hand.
    for (auto it = m_images.begin(); it != m_images.end();) {
        const auto listed = [&](const MediaInfo &m) { return m.id == it.key(); };
        const bool kept = (p.m_saved && std::any_of(p.m_saved->begin(), p.m_saved->end(), listed)) ||
                          std::any_of(p.m_system.begin(), p.m_system.end(), listed);
        if (kept) {
            ++it;
        } else {
            delete it.value();
            it = m_images.erase(it);
        }
    }
    if (spinning)
        m_spinner->start();
    else
        m_spinner->stop();
    m_height = y + 8;
    // Content 500 high in a viewport of 329 scrolls from 0 to 171; content that fits gives 0.
    // setRange() also pulls the current value back when the list has shrunk.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_height)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

QStringList GifList::texts() const
{
    QStringList out;
    for (const Item &item : m_items) {
        if (item.kind != Kind::Tile && item.kind != Kind::Spinner)
            out << item.text;
    }
    return out;
}

std::optional<QPointF> GifList::tileCentre(Source source, int index) const
{
    for (const Item &item : m_items) {
        if (item.kind == Kind::Tile && item.source == source && item.index == index)
            return item.rect.center() - QPointF(0, verticalScrollBar()->value());
    }
    return std::nullopt;
}

// Called while painting, so a picture is made when its tile is first drawn and reused until
// rebuild() drops it. Without both cache and loader it returns null, and paintEvent() goes on to
// the preview address instead.
chat::MediaImage *GifList::imageOf(const MediaInfo &media)
{
    if (!m_panel.m_media || !m_panel.m_photos)
        return nullptr;
    chat::MediaImage *&image = m_images[media.id];
    if (!image) {
        image = new chat::MediaImage(*m_panel.m_media, *m_panel.m_photos, this);
        image->setInputs({.media = media, .preview = true, .showGone = true});
        connect(image, &chat::MediaImage::changed, viewport(), [this] { viewport()->update(); });
        image->show();
    }
    return image;
}

// point is in viewport coordinates, the items in content coordinates. The pointer is valid until
// the next rebuild(); gaps between tiles give null.
const GifList::Item *GifList::tileAt(QPointF point) const
{
    const QPointF at = point + QPointF(0, verticalScrollBar()->value());
    for (const Item &item : m_items) {
        if (item.kind == Kind::Tile && item.rect.contains(at))
            return &item;
    }
    return nullptr;
}

void GifList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &theme = current();
    const double scroll = verticalScrollBar()->value();
    const QRectF visible = QRectF(event->rect()).translated(0, scroll);
    const double dpr = devicePixelRatioF();
    for (const Item &item : m_items) {
        if (!item.rect.intersects(visible))
            continue;
        const QRectF box = item.rect.translated(0, -scroll);
        switch (item.kind) {
        case Kind::Heading: {
            theme::TextStyle style = theme.textTheme.titleSmall;
            ui::drawText(painter, box, style, item.text, Qt::AlignLeft | Qt::AlignVCenter, 1, theme.scheme.primary);
            break;
        }
        case Kind::Text:
            ui::drawText(painter, box, theme.textTheme.bodyMedium, item.text, Qt::AlignCenter, 3,
                         theme.scheme.onSurfaceVariant);
            break;
        case Kind::Small:
            ui::drawText(painter, box, theme.textTheme.labelSmall, item.text, Qt::AlignCenter, 1,
                         theme.scheme.onSurfaceVariant);
            break;
        case Kind::Spinner: {
            painter.setPen(QPen(theme.scheme.primary, 3, Qt::SolidLine, Qt::RoundCap));
            const QRectF ring(box.center().x() - 12, box.center().y() - 12, 24, 24);
            painter.drawArc(ring, int(-m_spin * 16 * 180), 16 * 270);
            break;
        }
        case Kind::Tile: {
            QPainterPath clip;
            clip.addRoundedRect(box, 8, 8);
            painter.save();
            painter.setClipPath(clip);
            painter.fillRect(box, theme.scheme.surfaceContainerHighest);
            QString address;
            bool expired = false;
            if (item.source == Source::Result) {
                const QString preview = m_panel.m_results.value(item.index).previewUrl;
                if (GifPanel::fetchable(preview))
                    address = preview;
            } else {
                const MediaInfo media = item.source == Source::Saved ? m_panel.m_saved->value(item.index)
                                                                     : m_panel.m_system.value(item.index);
                if (chat::MediaImage *image = imageOf(media)) {
                    image->paint(painter, box, dpr);
                    // This early exit needs its own restore() to match the save() above, or the
                    // clip would stay on for the next items.
                    painter.restore();
                    break;
                }
                expired = media.expired;
                if (!expired && media.hasUsableId())
                    address = absoluteUrl(media.previewUrl()).value_or(QString());
            }
            if (!address.isEmpty() && m_panel.m_photos) {
                // Asked for in device pixels: a 100 x 75 box at ratio 2 wants 200 x 150. A null
                // picture leaves the plain box; the loaded signal connected in GifPanel's
                // constructor triggers a repaint.
                const QPixmap picture = m_panel.m_photos->photo(address, (box.size() * dpr).toSize());
                if (!picture.isNull()) {
                    // Fills the box and lets the clip cut the rest: a 400 x 200 picture in a 100 x
                    // 75 box becomes 150 x 75, losing 25 on each side.
                    const QSizeF scaled = QSizeF(picture.size()).scaled(box.size() * dpr, Qt::KeepAspectRatioByExpanding) / dpr;
                    painter.drawPixmap(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                                              scaled.width(), scaled.height()),
                                       picture, QRectF(picture.rect()));
                }
            }
            if (expired)
                ui::drawIcon(painter, box, QStringLiteral("broken_image"), theme.scheme.onSurfaceVariant, 24);
            // Matched by id, so the mark stays on the right GIF if new results arrive during the
            // import.
            if (item.source == Source::Result && m_panel.m_importing &&
                *m_panel.m_importing == m_panel.m_results.value(item.index).id) {
                painter.fillRect(box, QColor(0, 0, 0, 115));
                painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
                const QRectF ring(box.center().x() - 13, box.center().y() - 13, 26, 26);
                painter.drawArc(ring, int(-m_spin * 16 * 180), 16 * 270);
            }
            painter.restore();
            break;
        }
        }
    }
}

void GifList::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position();
    m_held = false;
    if (event->button() == Qt::LeftButton)
        m_hold->start();
}

void GifList::mouseReleaseEvent(QMouseEvent *event)
{
    m_hold->stop();
    if (m_held) {
        m_held = false;
        return;
    }
    const Item *tile = tileAt(event->position());
    if (!tile)
        return;
    // Copied because pickLibrary() redraws, which clears m_items and with it the entry tile points
    // to.
    const Item item = *tile;
    if (event->button() == Qt::RightButton) {
        if (item.source == Source::Saved && m_panel.m_saved)
            m_panel.removeSaved(m_panel.m_saved->at(item.index));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // at() needs a valid index. It holds because the code that changes a list redraws before
    // control returns to the event loop.
    switch (item.source) {
    case Source::Saved:
        m_panel.pickOwn(m_panel.m_saved->at(item.index));
        break;
    case Source::System:
        m_panel.pickOwn(m_panel.m_system.at(item.index));
        break;
    case Source::Result:
        m_panel.pickLibrary(m_panel.m_results.at(item.index));
        break;
    }
}

} // namespace quillmar::emoji
