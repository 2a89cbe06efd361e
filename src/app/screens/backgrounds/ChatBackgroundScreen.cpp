/*
 * Shows the background in effect for a chat or for the current theme and lets the user change it.
 * Control runs in a circle: a tile or button writes to the settings, their signals call `refresh`,
 * and `refresh` reads everything back into the preview, the text and the tiles. No handler marks a
 * tile itself, so the marks can't drift from the stored choice. The photo path is a coroutine that
 * can outlive the screen, so it works from values copied at its start and guarded pointers.
 */
#include "screens/backgrounds/ChatBackgroundScreen.h"

#include "media/MediaTools.h"
#include "screens/backgrounds/PhotoBackgroundScreen.h"
#include "state/Appearance.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/RoundedClip.h"
#include "widgets/TopNotice.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillmar {

namespace {

// Shares one set of ids with the presets. A preset with this id would be hidden from `isSelected`,
// which stops at the first match, and the photo tile comes first.
const QString kPhotoId = QStringLiteral("photo");
const QString kPlace = QStringLiteral("chat background");


// One tile of the grid: the frame (a border in the primary colour when selected), the sample or
// the empty photo slot inside it, the check badge, and the label under it.
class ChoiceTile : public ui::Control {
public:
    static constexpr int kLabelGap = 6;
    static constexpr int kLabelHeight = 18;

    ChoiceTile(Appearance *settings, QString id, QString label, QWidget *parent = nullptr)
        : ui::Control(parent), m_id(std::move(id)), m_label(std::move(label))
    {
        setObjectName(QStringLiteral("bg-") + m_id);
        setAccessibleName(m_label);
        setCursor(Qt::PointingHandCursor);
        m_sample = new BackdropSample(settings, ChatBackground::lightDefault(), std::nullopt, std::nullopt, false);
        m_inside = new widgets::RoundedClip(m_sample, 12, this);
        theme::useChatTheme(m_inside);
        // Without this the sample would take the mouse events over most of the tile, and the
        // tile's own `clicked` would not come.
        m_inside->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_badge = new Badge(this);
        m_badge->hide();
        m_frame = new QVariantAnimation(this);
        m_frame->setDuration(160);
        // The animation only moves `m_mark` between 0 and 1; `paintEvent` uses it as the opacity
        // of the border.
        connect(m_frame, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_mark = value.toDouble();
            update();
        });
    }

    const QString &id() const { return m_id; }
    bool selected() const { return m_selected; }

    // The sample is updated on every call, but the mark only when `empty` or `selected` differs
    // from before. `refresh` calls this for all tiles on every change, and without the test each
    // call would start the fade again.
    void set(const ChatBackground &background, std::optional<BackgroundPhoto> photo, std::optional<QString> path,
             bool empty, bool selected)
    {
        m_sample->set(background, std::move(photo), std::move(path));
        // The sample is a child and would cover what the tile paints, so it is hidden while the
        // empty slot is drawn by `paintEvent`.
        m_inside->setVisible(!empty);
        if (empty != m_empty || selected != m_selected) {
            m_empty = empty;
            m_selected = selected;
            setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
            m_badge->setVisible(selected);
            // The border fades in and out; the first state is shown as it is.
            if (isVisible()) {
                m_frame->stop();
                // Starting from the present value avoids a jump when the choice changes in the
                // middle of a fade: a border at 0.4 that loses its mark goes from 0.4 to 0.
                m_frame->setStartValue(m_mark);
                m_frame->setEndValue(selected ? 1.0 : 0.0);
                m_frame->start();
            } else {
                m_mark = selected ? 1 : 0;
            }
            update();
        }
    }

protected:
    // The part of the tile above the label. A tile 176 high has a frame of 176 - 6 - 18 = 152.
    QRectF frame() const { return QRectF(0, 0, width(), height() - kLabelGap - kLabelHeight); }

    void resizeEvent(QResizeEvent *) override
    {
        // The inset of 3 keeps the sample clear of the 2.5 wide border.
        m_inside->setGeometry(frame().adjusted(3, 3, -3, -3).toRect());
        const QRectF box = frame();
        // The badge is 22 wide and starts 30 before the edge, so it ends 8 from the right and 8
        // from the bottom of the frame. It is raised to stay above the sample it overlaps.
        m_badge->setGeometry(QRectF(box.right() - 30, box.bottom() - 30, 22, 22).toRect());
        m_badge->raise();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const theme::Theme &th = theme::themeOf(this);
        const QRectF box = frame();
        if (m_mark > 0) {
            // The pen is centred on its path, so an inset of half its width, 1.25, keeps the whole
            // stroke inside the frame.
            p.setPen(QPen(ui::withOpacity(scheme.primary, m_mark), 2.5));
            p.drawPath(ui::roundedRect(box.adjusted(1.25, 1.25, -1.25, -1.25), 17));
        }
        if (m_empty) {
            const QRectF inner = box.adjusted(3, 3, -3, -3);
            p.fillPath(ui::roundedRect(inner, 12), scheme.surfaceContainerHigh);
            const theme::TextStyle small = th.textTheme.labelSmall;
            // Icon, gap and one line of text are centred as a single block. With a line height of
            // 16 the block is 30 + 6 + 16 = 52 and starts 26 above the middle; the text begins 36
            // below that top.
            const double block = 30 + 6 + small.lineHeightPx();
            const double top = inner.center().y() - block / 2;
            ui::drawIcon(p, QRectF(inner.center().x() - 15, top, 30, 30), QStringLiteral("add_photo_alternate"),
                         scheme.primary, 30);
            ui::drawText(p, QRectF(inner.left(), top + 36, inner.width(), small.lineHeightPx()), small,
                         QStringLiteral("From gallery"), Qt::AlignHCenter | Qt::AlignTop, 1, scheme.onSurfaceVariant);
        }
        const theme::TextStyle label =
            th.textTheme.bodySmall.withWeight(m_selected ? 600 : 400).withColor(m_selected ? scheme.primary : scheme.onSurface);
        ui::drawText(p, QRectF(0, box.bottom() + kLabelGap, width(), kLabelHeight), label, m_label,
                     Qt::AlignHCenter | Qt::AlignVCenter, 1);
        const double overlay = overlayOpacity();
        if (overlay > 0)
            p.fillPath(ui::roundedRect(box, 17), ui::withOpacity(scheme.onSurface, overlay));
    }

private:
    class Badge : public QWidget {
    public:
        // The badge lies over a corner of the tile, so it lets clicks through to it.
        explicit Badge(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const theme::ColorScheme scheme = ui::schemeOf(this);
            p.setPen(Qt::NoPen);
            p.setBrush(scheme.primary);
            p.drawEllipse(QRectF(rect()));
            ui::drawIcon(p, QRectF(rect()), QStringLiteral("check"), scheme.onPrimary, 14);
        }
    };

    QString m_id, m_label;
    BackdropSample *m_sample;
    QWidget *m_inside;
    QWidget *m_badge;
    // Runs the fade of the border; the rectangle comes from `frame()`.
    QVariantAnimation *m_frame;
    double m_mark = 0; // how far the border is shown
    bool m_empty = false;
    bool m_selected = false;
};

// Three columns 12 apart across and 14 down; each tile's frame is 0.66 as wide as it is high,
// its label under it.
class TileGrid : public QWidget {
public:
    explicit TileGrid(QWidget *parent = nullptr) : QWidget(parent)
    {
        // The height follows from the width, and the policy must say so for a surrounding layout
        // to ask `heightForWidth`.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Meant to be called before the grid is shown. Qt hides a widget when its parent changes, and
    // nothing here shows a late tile or places it before the next resize.
    void add(QWidget *tile)
    {
        tile->setParent(this);
        m_tiles.append(tile);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Rounds up to full rows: 13 tiles give 15 / 3 = 5. At a width of 360 a row is 194 high,
        // so the grid needs 5 × 194 + 4 × 14 = 1026. With no tiles it is 0, as `max` stops the gap
        // count from going below zero.
        const int rows = int((m_tiles.size() + 2) / 3);
        return rows * rowHeight(width) + std::max(0, rows - 1) * 14;
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The 24 are the two gaps of 12. At a width of 360 each tile is 112 wide and the columns
        // start at 0, 124 and 248. The width stays fractional until `toRect`, so rounding errors
        // don't add up across a row.
        const double w = (width() - 24) / 3.0;
        const int h = rowHeight(width());
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            const int row = int(i / 3), col = int(i % 3);
            m_tiles[i]->setGeometry(QRectF(col * (w + 12), row * (h + 14), w, h).toRect());
        }
    }

private:
    // Used for both the requested height and the placing of the tiles, so the two agree. The
    // column width here must be the same formula as in `resizeEvent`. For a width of 360: 112 /
    // 0.66 rounds to 170, plus 6 and 18 for the label makes 194.
    static int rowHeight(int width)
    {
        const double w = (width - 24) / 3.0;
        return int(std::lround(w / 0.66)) + ChoiceTile::kLabelGap + ChoiceTile::kLabelHeight;
    }
    QList<QWidget *> m_tiles;
};

} // namespace

ChatBackgroundScreen::ChatBackgroundScreen(Appearance &settings, ChatPtr chat, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_chat(std::move(chat))
{
    setObjectName(QStringLiteral("chat-background"));
    ui::followTheme(this);

    auto *bar = new ui::AppBar(QStringLiteral("Chat background"));
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    bar->setLeading(back);
    // The navigator is looked up at the click; outside of one the button does nothing.
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });

    auto *page = new ui::ScrollPage;
    // The background given here only fills the sample until `refresh` at the end of the
    // constructor sets the real one.
    m_preview = new BackdropSample(&m_settings, ChatBackground::lightDefault(), std::nullopt, std::nullopt, true);
    auto *previewFrame = new widgets::RoundedClip(m_preview, 18);
    previewFrame->setFixedHeight(200);
    theme::useChatTheme(previewFrame);
    page->addSection(previewFrame);

    m_photoButtons = new QWidget;
    auto *buttonLine = new QHBoxLayout(m_photoButtons);
    buttonLine->setContentsMargins(0, 0, 0, 0);
    buttonLine->setSpacing(12);
    auto *adjust = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Adjust"));
    adjust->setIcon(QStringLiteral("tune"));
    adjust->setObjectName(QStringLiteral("bg-adjust"));
    auto *replace = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Replace"));
    replace->setIcon(QStringLiteral("photo_library"));
    replace->setObjectName(QStringLiteral("bg-change"));
    buttonLine->addWidget(adjust, 1);
    buttonLine->addWidget(replace, 1);
    page->addSection(m_photoButtons);
    // "Adjust" reopens the stored photo and asks for a file only if there is none; "Replace"
    // always asks for one.
    connect(adjust, &ui::Control::clicked, this, [this] { startDetached(photoFlow(false), kPlace); });
    connect(replace, &ui::Control::clicked, this, [this] { startDetached(photoFlow(true), kPlace); });

    m_text = new ui::Text({}, ui::Text::Role::bodyMedium);
    m_text->setMaxLines(0);
    m_text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_text->setStyle(theme::themeOf(this).textTheme.bodyMedium.withLineHeight(1.35));
    m_text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    page->addSection(m_text);
    m_reset = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Use the same as other chats"));
    m_reset->setIcon(QStringLiteral("undo"));
    m_reset->setObjectName(QStringLiteral("bg-reset"));
    page->addSection(m_reset, Qt::AlignLeft, ui::Gap::tight);
    connect(m_reset, &ui::Control::clicked, this, [this] {
        if (m_chat)
            m_settings.clearChatBackground(m_chat->id);
    });

    auto *grid = new TileGrid;
    // The photo tile must be the first in `m_tiles`: `refresh` takes the front as the photo and
    // maps tile i to preset i - 1.
    auto *photoTile = new ChoiceTile(&m_settings, kPhotoId, QStringLiteral("Your photo"));
    connect(photoTile, &ui::Control::clicked, this, &ChatBackgroundScreen::tapPhoto);
    grid->add(photoTile);
    m_tiles.append(photoTile);
    for (const ChatBackground &preset : ChatBackground::all()) {
        auto *tile = new ChoiceTile(&m_settings, preset.id, preset.name);
        // The handler keeps a pointer into the list returned by `all()`, so that list must stay in
        // place as long as the screen lives. `refresh` also reads it by index and needs the same
        // order.
        const ChatBackground *chosen = &preset;
        connect(tile, &ui::Control::clicked, this, [this, chosen] { choosePreset(*chosen); });
        grid->add(tile);
        m_tiles.append(tile);
    }
    page->addSection(grid);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(page, 1);

    connect(&m_settings, &Appearance::backgroundChanged, this, &ChatBackgroundScreen::refresh);
    connect(&m_settings, &Appearance::chatBackgroundChanged, this, &ChatBackgroundScreen::refresh);
    // A switch of theme changes the brightness, and with it which global background is shown and
    // edited.
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &ChatBackgroundScreen::refresh);
    // Must come after all the widgets are made, since `refresh` uses each of them.
    refresh();
}

Brightness ChatBackgroundScreen::brightness() const { return theme::CurrentTheme::instance().brightness(); }

BackgroundChoice ChatBackgroundScreen::choice() const
{
    // What is in effect now, a preset or a photo. The brightness counts for a chat too, unlike in
    // `storedPhoto`, where a chat has a single photo for both themes.
    return m_chat ? m_settings.choiceForChat(m_chat->id, brightness()) : m_settings.choiceFor(brightness());
}

// The photo kept for this chat or theme, which may exist while a preset is in effect. So it can
// differ from `choice().photo`, and `tapPhoto` relies on that difference.
std::optional<BackgroundPhoto> ChatBackgroundScreen::storedPhoto() const
{
    if (m_chat)
        return m_settings.photoOfChat(m_chat->id);
    return brightness() == Brightness::Dark ? m_settings.photoDark() : m_settings.photoLight();
}

bool ChatBackgroundScreen::isSelected(const QString &id) const
{
    // The cast is unchecked, so only a `ChoiceTile` may go into `m_tiles`. An unknown id gives
    // false.
    for (QWidget *tile : m_tiles)
        if (auto *t = static_cast<ChoiceTile *>(tile); t->id() == id)
            return t->selected();
    return false;
}

QString ChatBackgroundScreen::explanation() const { return m_text->text(); }

// Reads all state anew from the settings and keeps none, so it can be called at any time and any
// number of times.
void ChatBackgroundScreen::refresh()
{
    const Brightness b = brightness();
    const BackgroundChoice now = choice();
    const std::optional<BackgroundPhoto> stored = storedPhoto();
    const bool own = m_chat && m_settings.hasOwn(m_chat->id);
    auto pathOf = [this](const std::optional<BackgroundPhoto> &photo) {
        return photo ? m_settings.pathOf(*photo) : std::nullopt;
    };

    // `background` is dereferenced even when a photo is chosen, so a choice must always carry one.
    m_preview->set(*now.background, now.photo, pathOf(now.photo));
    m_photoButtons->setVisible(now.photo.has_value());

    const bool dark = b == Brightness::Dark;
    if (!m_chat) {
        m_text->setText(QStringLiteral("For every chat in the ") + (dark ? "dark" : "light") + QStringLiteral(" theme. The ")
                        + (dark ? "light" : "dark")
                        + QStringLiteral(" theme keeps its own: switch the theme in Settings to choose that one. A chat "
                                         "you gave its own background, from the menu in that chat, keeps it."));
    } else if (own) {
        m_text->setText(QStringLiteral("Only this chat with ") + m_chat->displayName()
                        + QStringLiteral(" has this background. Changing the one in Settings leaves it as it is."));
    } else {
        m_text->setText(QStringLiteral("Choose one for this chat with ") + m_chat->displayName()
                        + QStringLiteral(" alone. Until you do, it shows the one from Settings, like every other chat."));
    }
    m_reset->setVisible(own);

    auto *photoTile = static_cast<ChoiceTile *>(m_tiles.front());
    // The tile shows the stored photo, not the one in effect, and is marked only when a photo is
    // in effect. With a preset chosen and a photo stored it is filled but unmarked, and a tap
    // brings the photo back.
    photoTile->set(*now.background, stored, pathOf(stored), !stored, now.photo.has_value());
    for (qsizetype i = 1; i < m_tiles.size(); ++i) {
        const ChatBackground &preset = ChatBackground::all()[size_t(i - 1)];
        // A preset is marked only if no photo is in effect and, for a chat, the chat has its own
        // background. A chat that merely shows the global mint therefore has no preset marked.
        const bool selected = !now.photo && now.background->id == preset.id && (!m_chat || own);
        static_cast<ChoiceTile *>(m_tiles[i])->set(preset, std::nullopt, std::nullopt, false, selected);
    }
}

void ChatBackgroundScreen::choosePreset(const ChatBackground &preset)
{
    if (m_chat)
        m_settings.setChatBackground(m_chat->id, preset);
    else
        m_settings.setBackground(brightness(), preset);
}

void ChatBackgroundScreen::tapPhoto()
{
    const std::optional<BackgroundPhoto> stored = storedPhoto();
    // With nothing stored, the flow starts by picking a photo; with a photo already in effect, it
    // opens that one for tuning.
    if (!stored || choice().photo) {
        startDetached(photoFlow(false), kPlace);
        return;
    }
    // A photo is stored but a preset is chosen: back to the photo at once.
    if (m_chat)
        m_settings.setChatPhoto(m_chat->id, *stored);
    else
        m_settings.setPhoto(brightness(), *stored);
}

// The screen may be destroyed at any `co_await`. After one, `this` may be used only once `self`
// has been tested, and the settings only once `settings` has been.
QCoro::Task<> ChatBackgroundScreen::photoFlow(bool pickNew)
{
    QPointer<ChatBackgroundScreen> self(this);
    QPointer<Appearance> settings = &m_settings;
    // Brightness and chat id are fixed here, so a change of theme while the user picks or tunes
    // doesn't move the photo to another slot, and storing needs no access to the screen.
    const Brightness b = brightness();
    const std::optional<qint64> chatId = m_chat ? std::optional<qint64>(m_chat->id) : std::nullopt;
    const std::optional<BackgroundPhoto> current = storedPhoto();

    BackgroundPhoto candidate;
    QString path;
    std::optional<QString> prepared; // the picker's copy in the outbox
    if (pickNew || !current) {
        std::optional<QString> picked;
        bool failed = false;
        try {
            picked = co_await pickBackgroundPhoto();
        } catch (const std::exception &) {
            failed = true;
        }
        if (failed) {
            if (self) {
                if (auto *notices = widgets::TopNoticeMessenger::maybeOf(this)) {
                    widgets::NoticeRequest request;
                    request.text = QStringLiteral("Couldn't open that picture");
                    notices->showNotice(std::move(request));
                }
            }
            co_return;
        }
        // No file was chosen, and `prepared` is still empty, so there is nothing to clean up.
        if (!picked)
            co_return;
        prepared = picked;
        if (!self) {
            co_await cleanOutbox(prepared);
            co_return;
        }
        candidate.file = *picked;
        // In the dark theme a new photo starts darkened; the photo screen shows -0.3 as "Darker
        // 30%".
        candidate.light = b == Brightness::Dark ? -0.3 : 0;
        candidate.blur = 0;
        path = *picked;
    } else {
        candidate = *current;
        path = settings->pathOf(*current).value_or(current->file);
    }

    // `this` is still good here: either nothing was awaited so far, or `self` was tested after the
    // picker with no wait since.
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator) {
        co_await cleanOutbox(prepared);
        co_return;
    }
    auto *screen = new PhotoBackgroundScreen(settings, candidate, path);
    ui::RouteResult route = navigator->push(screen);
    const std::optional<QVariant> result = co_await route;
    // Going back pops without a value, while "Set as background" pops with a `BackgroundPhoto`.
    // From here on only the settings and the copied values are used, so a vanished screen doesn't
    // stop the storing.
    if (!result || !result->canConvert<BackgroundPhoto>() || !settings) {
        // Backed out: nothing is stored, and the picker's copy goes.
        co_await cleanOutbox(prepared);
        co_return;
    }
    BackgroundPhoto photo = result->value<BackgroundPhoto>();
    // With the file unchanged only lighting and blur can differ, so no copy is made and the new
    // values are stored directly.
    if (!current || photo.file != current->file) {
        // A new pick: copied into the backgrounds folder. When the copy could not be made the
        // picker's file itself is the stored photo and stays.
        const BackgroundPhoto kept = co_await settings->keep(photo.file, photo.light, photo.blur);
        if (!settings)
            co_return;
        // If both paths are equal, the stored photo is the picker's own file, and cleaning up
        // would take it away.
        if (prepared && kept.file != QFileInfo(*prepared).absoluteFilePath())
            co_await cleanOutbox(prepared);
        photo = kept;
    }
    // Stored even when the picker has gone meanwhile: the user asked for it.
    if (chatId)
        settings->setChatPhoto(*chatId, photo);
    else
        settings->setPhoto(b, photo);
}

void ChatBackgroundScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
