/*
 * Draws the chip that names a story's song and runs the bottom sheet where that song is edited. In
 * the sheet a drag on the track becomes a wished start time, which `SongTrackMath` converts and
 * clamps; the sheet stores it and hands it back to the track to draw. The player is moved only
 * when the gesture ends. The caller's song is written by "Done" alone, and `editStorySong` returns
 * how the sheet was closed, or nothing when it was dismissed.
 */
#include "screens/media/StoryMusic.h"

#include "media/SongPlayer.h"
#include "platform/Haptics.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar {

using std::chrono::milliseconds;

namespace {

constexpr double kChipHeight = 36;
constexpr QRgb kSheetColour = 0xFF181D23, kRemoveRed = 0xFFFF8A80, kPink = 0xFFEC4899, kAmber = 0xFFF59E0B;

// Measuring in `sizeHint` and drawing in `paintEvent` both use this style; if they differed, the
// label would no longer fit its room.
theme::TextStyle chipText()
{
    theme::TextStyle style = theme::CurrentTheme::instance().theme().textTheme.labelLarge;
    style.color = Qt::white;
    return style;
}

// The dark look of the song sheet: the viewer's colours on the sheet's own background.
const theme::Theme &sheetTheme()
{
    // Built once and kept for the program's life, as `editStorySong` passes its address on as a
    // page's theme.
    static const theme::Theme look = [] {
        theme::Theme t = theme::viewerTheme();
        t.bottomSheet.background = QColor::fromRgba(kSheetColour);
        t.bottomSheet.topRadius = 26;
        return t;
    }();
    return look;
}

} // namespace

// ---- the chip ---------------------------------------------------------------------------------

SongChip::SongChip(QString label, bool muted, QWidget *parent) : QWidget(parent), m_label(std::move(label)), m_muted(muted)
{
    setObjectName(QStringLiteral("story-song"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(kChipHeight));
    setAccessibleName(m_label);
}

void SongChip::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    // The preferred width depends on the text, so the layout has to ask for it again. Muting swaps
    // icons within the same square and needs only a repaint.
    updateGeometry();
    update();
}

void SongChip::setMuted(bool muted)
{
    m_muted = muted;
    update();
}

QSize SongChip::sizeHint() const
{
    const double text = ui::textSize(chipText(), m_label).width();
    // Left margin, note icon and gap make 38, where the text starts; gap, mute square and right
    // margin make 40. A text 100 px wide gives 178. These sums must match `muteRect` and
    // `paintEvent`.
    return {int(std::ceil(12 + 18 + 8 + text + 6 + 30 + 4)), int(kChipHeight)};
}

QRect SongChip::muteRect() const
{
    // With a width of 178 the square starts at 144, 6 px after a text that ends at 138, and leaves
    // 4 px on the right.
    return {width() - 34, 3, 30, 30};
}

void SongChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 115));
    painter.drawPath(ui::roundedRect(QRectF(rect()), kChipHeight / 2));
    ui::drawIcon(painter, QRectF(12, 9, 18, 18), QStringLiteral("music_note"), Qt::white, 18);
    // The room left between the icon and the mute square, never negative when the chip is squeezed
    // below its preferred width.
    const QRectF text(38, 0, std::max(0, width() - 38 - 40), height());
    ui::drawText(painter, text, chipText(), m_label);
    ui::drawIcon(painter, QRectF(muteRect()), m_muted ? QStringLiteral("volume_off") : QStringLiteral("volume_up"),
                 Qt::white, 20);
}

void SongChip::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the press stays with the chip (not the story's gestures beneath)
}

void SongChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the chip cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    event->accept();
    // While the chip isn't tappable, all of it works as the mute button.
    if (muteRect().contains(event->position().toPoint()) || !m_tappable)
        Q_EMIT muteTapped();
    else
        Q_EMIT tapped();
}

// ---- the track's arithmetic ---------------------------------------------------------------------

QString songClock(milliseconds duration)
{
    // Part seconds are dropped and negative times read as zero: 65900 ms gives "1:05". Minutes run
    // on past 59, so an hour is "60:00".
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    return QString::number(seconds / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The width on the track of 15 seconds of the song. On a 300 px track of a 180 s song that is
// 15000 * 300 / 180000 = 25 px. Without a length the window fills the track, which also avoids
// dividing by zero.
double SongTrackMath::windowWidth() const
{
    return length.count() > 0 ? 15000.0 * width / double(length.count()) : width;
}

double SongTrackMath::leftOf(milliseconds start) const
{
    return length.count() > 0 ? double(start.count()) * width / double(length.count()) : 0;
}

// The inverse of `leftOf`: on a 300 px track of 180 s, x = 100 gives 60 s. The result isn't
// limited, so an x left of the track gives a negative time; `clamp` must follow.
milliseconds SongTrackMath::timeAt(double x) const
{
    if (width <= 0)
        return milliseconds(0);
    return milliseconds(std::llround(x / width * double(length.count())));
}

// The last start that still leaves a whole window before the song's end. Zero for a shorter song,
// which also keeps the bounds in `clamp` in order, as `std::clamp` requires.
milliseconds SongTrackMath::latestStart() const
{
    return std::max(milliseconds(0), length - SongPlayer::kWindow);
}

milliseconds SongTrackMath::clamp(milliseconds wished) const
{
    return std::clamp(wished, milliseconds(0), latestStart());
}

// How far the pointer sits from the window's left edge during a drag. A press inside the window
// keeps its offset, so the window doesn't jump; a press elsewhere takes half the width, which
// centres the window on the pointer. With the window at 100 to 125 px, a press at 110 gives 10 and
// one at 200 gives 12.5.
double SongTrackMath::grip(double x, milliseconds start) const
{
    const double x0 = leftOf(start), c = windowWidth();
    return x >= x0 && x <= x0 + c ? x - x0 : c / 2;
}

namespace {

// ---- the sheet's drawings -----------------------------------------------------------------------

// The track: bars of a fixed pattern per song, the chosen window framed in the accent colour.
class Track : public QWidget {
public:
    Track(uint seed, milliseconds length, QColor colour, QWidget *parent)
        : QWidget(parent), m_seed(seed), m_length(length), m_colour(colour)
    {
        setObjectName(QStringLiteral("song-track"));
        setFixedHeight(58);
        setCursor(Qt::SizeHorCursor);
    }
    // Called in this order for each gesture: start, one or more moves, settle. The track never
    // changes its own start; it waits for the owner to call `setStart` with the clamped time.
    std::function<void()> onDragStart;
    std::function<void(milliseconds)> onMoveTo;
    std::function<void()> onSettle;
    void setStart(milliseconds start)
    {
        m_start = start;
        update();
    }
    // Made afresh from the current width, so a resize needs no bookkeeping.
    SongTrackMath math() const { return {double(width()), m_length}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double W = width(), H = height();
        const SongTrackMath m = math();
        // The window's edges as fractions of the width, compared with each bar's middle below.
        const double from = m.leftOf(m_start) / W, to = (m.leftOf(m_start) + m.windowWidth()) / W;
        const int n = int(W / 5);
        // Seeded anew at each paint, so the bars come out the same every time; a generator kept
        // between paints would make them flicker during a drag.
        QRandomGenerator random(m_seed);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            const double x = 5 * i + 1.5;
            // A half sine over the track: 0 at the left end, 1 in the middle, so the bars swell
            // towards the centre.
            const double w = std::sin(std::numbers::pi * i / n);
            const double r = random.generateDouble();
            // With the fixed height of 58, H - 16 is 42: the first bar is 0.25 * 42 = 10.5 high,
            // and one in the middle lies between about 23 and 34, depending on its random value.
            const double h = std::max(4.0, (w * 0.55 * (0.45 * r + 0.55) + 0.25) * (H - 16));
            const bool inside = x / W >= from && x / W <= to;
            painter.setBrush(inside ? QColor(Qt::white) : QColor(255, 255, 255, 61));
            painter.drawPath(ui::roundedRect(QRectF(x - 1.5, (H - h) / 2, 3, h), 2));
        }
        // The frame stands 3 px outside the window on each side, and 1 px in from top and bottom
        // to leave room for its line.
        const QRectF window(from * W - 3, 1, (to - from) * W + 6, H - 2);
        QColor fill = m_colour;
        fill.setAlphaF(0.22);
        painter.setBrush(fill);
        painter.setPen(QPen(m_colour, 2.5));
        painter.drawPath(ui::roundedRect(window, 12));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press only notes its place. Whether it is a drag or a tap is settled by the move or
        // the release that follows.
        m_pressX = event->position().x();
        m_dragging = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double x = event->position().x();
        if (!m_dragging) {
            // Less than 3 px of movement still counts as a tap, so an unsteady click doesn't start
            // a drag.
            if (std::abs(x - m_pressX) < 3)
                return;
            m_dragging = true;
            // Taken from the press point, not the current one, and before the start changes;
            // otherwise the window would slip by the distance already moved.
            m_grip = math().grip(m_pressX, m_start);
            if (onDragStart)
                onDragStart();
        }
        if (onMoveTo)
            onMoveTo(math().timeAt(x - m_grip));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_dragging) { // a tap centres the window on it
            // A tap sends the same calls as a drag, so the owner needs one path for both. On a 300
            // px track of 180 s, a tap at 200 puts the window's left edge at 187.5, which is 112.5
            // s.
            if (onDragStart)
                onDragStart();
            if (onMoveTo)
                onMoveTo(math().timeAt(event->position().x() - math().windowWidth() / 2));
        }
        m_dragging = false;
        if (onSettle)
            onSettle();
    }

private:
    uint m_seed;
    milliseconds m_length;
    QColor m_colour;
    milliseconds m_start{0};
    double m_pressX = 0;
    double m_grip = 0;
    bool m_dragging = false;
};

// The disc: a sweep of colours that turns once every 4 s while the preview plays.
class Disc : public QWidget {
public:
    Disc(QColor colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        setFixedSize(54, 54);
        m_turn = new QVariantAnimation(this);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(1.0);
        m_turn->setDuration(4000);
        // Loops without end; only `setSpinning` holds it.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // Pausing keeps the angle, so the disc goes on from where it stood. Asking for the state it is
    // already in changes nothing, which lets `refresh` call this freely.
    void setSpinning(bool spinning)
    {
        if (spinning && m_turn->state() == QAbstractAnimation::Paused)
            m_turn->resume();
        else if (spinning && m_turn->state() == QAbstractAnimation::Stopped)
            m_turn->start();
        else if (!spinning && m_turn->state() == QAbstractAnimation::Running)
            m_turn->pause();
    }
    bool spinning() const { return m_turn->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // QConicalGradient runs counter-clockwise; the disc turns clockwise on screen.
        QConicalGradient sweep(centre, -360.0 * m_turn->currentValue().toDouble());
        // The sweep begins and ends in the same colour, so no seam shows where it closes.
        sweep.setColorAt(0, m_colour);
        sweep.setColorAt(1.0 / 3, QColor::fromRgba(kAmber));
        sweep.setColorAt(2.0 / 3, QColor::fromRgba(kPink));
        sweep.setColorAt(1, m_colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(sweep);
        painter.drawEllipse(QRectF(rect()));
        // A hole in the sheet's own colour, with a pale dot at its centre.
        painter.setBrush(QColor::fromRgba(kSheetColour));
        painter.drawEllipse(centre, 9, 9);
        painter.setBrush(QColor(255, 255, 255, 178));
        painter.drawEllipse(centre, 2.5, 2.5);
    }

private:
    QColor m_colour;
    QVariantAnimation *m_turn;
};

// The sheet's content. `m_start`, `m_playing` and `m_dragging` are its working state, and
// `refresh` carries them to the widgets after each change. The song is held by reference, so it
// must outlive the sheet.
class SongSheet : public QWidget {
public:
    SongSheet(StorySong &song, SongPlayer &player) : m_song(song), m_player(&player), m_start(song.start)
    {
        setObjectName(QStringLiteral("song-sheet"));
        const QColor accent = sheetTheme().scheme.primary;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 16);
        column->setSpacing(12);

        auto *top = new QHBoxLayout;
        top->setSpacing(14);
        m_disc = new Disc(accent, this);
        top->addWidget(m_disc, 0, Qt::AlignVCenter);
        auto *fields = new QVBoxLayout;
        fields->setSpacing(6);
        m_title = new ui::TextField(this);
        m_title->setObjectName(QStringLiteral("song-title"));
        m_title->setHint(QStringLiteral("Song title"));
        m_title->lineEdit()->setMaxLength(120);
        m_title->setText(song.title);
        m_performer = new ui::TextField(this);
        m_performer->setObjectName(QStringLiteral("song-performer"));
        m_performer->setHint(QStringLiteral("Performer"));
        m_performer->lineEdit()->setMaxLength(120);
        m_performer->setText(song.performer);
        // The sheet is dark whatever the app's brightness: the typed text is light on it.
        theme::TextStyle typed = sheetTheme().textTheme.bodyLarge;
        typed.color = sheetTheme().scheme.onSurface;
        m_title->setTextStyle(typed);
        m_performer->setTextStyle(typed);
        fields->addWidget(m_title);
        fields->addWidget(m_performer);
        top->addLayout(fields, 1);
        m_play = new ui::IconButton(QStringLiteral("pause"), QStringLiteral("Pause"), this);
        m_play->setObjectName(QStringLiteral("song-play"));
        m_play->setFilled(true);
        top->addWidget(m_play, 0, Qt::AlignVCenter);
        column->addLayout(top);

        // Asked once, while the sheet is built. A start can be chosen only when the length is
        // known and exceeds the window; otherwise a note stands in place of the track, and
        // `m_track` and its labels stay null.
        const std::optional<milliseconds> length = player.length();
        if (!length) {
            column->addWidget(note(QStringLiteral("The story plays the song from the start.")));
        } else if (*length <= SongPlayer::kWindow) {
            column->addWidget(note(QStringLiteral("The whole song plays with the story.")));
        } else {
            auto *startRow = new QHBoxLayout;
            m_startsAt = new ui::Text(QString(), ui::Text::Role::bodyMedium, this);
            m_startsAt->setObjectName(QStringLiteral("song-starts"));
            m_window = new ui::Text(QString(), ui::Text::Role::bodyMedium, this);
            m_window->setObjectName(QStringLiteral("song-window"));
            m_window->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            m_window->setAlignment(Qt::AlignRight);
            startRow->addWidget(m_startsAt, 1);
            startRow->addWidget(m_window, 1);
            column->addLayout(startRow);
            // Seeding with the file name gives a song the same bars each time its sheet is opened.
            m_track = new Track(uint(qHash(song.fileName)), *length, accent, this);
            // The callbacks may hold `this` because the track is a child of the sheet and goes
            // with it.
            m_track->onDragStart = [this] {
                m_dragging = true;
                refresh();
            };
            m_track->onMoveTo = [this](milliseconds wished) { moveTo(wished); };
            m_track->onSettle = [this] { settle(); };
            column->addWidget(m_track);
            auto *ends = new QHBoxLayout;
            auto *zero = note(QStringLiteral("0:00"));
            auto *end = note(songClock(*length));
            end->setAlignment(Qt::AlignRight);
            ends->addWidget(zero, 1);
            ends->addWidget(end, 1);
            column->addLayout(ends);
        }

        auto *buttons = new QHBoxLayout;
        auto *change = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Change"), this);
        change->setObjectName(QStringLiteral("song-replace"));
        change->setIcon(QStringLiteral("library_music"));
        auto *remove = new ui::IconButton(QStringLiteral("delete"), QStringLiteral("Remove the song"), this);
        remove->setObjectName(QStringLiteral("song-remove"));
        remove->setIconColour(QColor::fromRgba(kRemoveRed));
        ui::Tooltip::attach(remove, QStringLiteral("Remove the song"));
        auto *done = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Done"), this);
        done->setObjectName(QStringLiteral("song-done"));
        buttons->addWidget(change);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        buttons->addWidget(done);
        column->addLayout(buttons);

        connect(m_play, &ui::IconButton::clicked, this, [this] { toggle(); });
        connect(change, &ui::Button::clicked, this, [this] { close(SongChoice::replace); });
        connect(remove, &ui::IconButton::clicked, this, [this] { close(SongChoice::remove); });
        connect(done, &ui::Button::clicked, this, [this] {
            // The edits are copied before the sheet closes, since the result carries only the
            // choice. "Change" and "Remove" leave the song as it was.
            m_song.title = m_title->text().trimmed();
            m_song.performer = m_performer->text().trimmed();
            m_song.start = m_start;
            close(SongChoice::keep);
        });
        // Has to come after all the widgets are made, as it writes to them. `m_playing` starts out
        // true, to match the `play` call that follows.
        refresh();
        player.play();
        m_disc->setSpinning(true);
    }

    bool playing() const { return m_playing; }
    bool dragging() const { return m_dragging; }
    milliseconds start() const { return m_start; }

private:
    ui::Text *note(const QString &text)
    {
        auto *line = new ui::Text(text, ui::Text::Role::bodyMedium, this);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        return line;
    }

    // Safe to repeat: it only shows the current state and never changes it.
    void refresh()
    {
        m_play->setIconName(m_playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
        m_play->setAccessibleName(m_playing ? QStringLiteral("Pause") : QStringLiteral("Listen"));
        ui::Tooltip::attach(m_play, m_playing ? QStringLiteral("Pause") : QStringLiteral("Listen"));
        m_disc->setSpinning(m_playing);
        // Without a track there are no start and window labels either.
        if (!m_track)
            return;
        m_track->setStart(m_start);
        m_startsAt->setText(QStringLiteral("Starts at ") + songClock(m_start));
        // During a drag the label shows the chosen stretch, "1:00 – 1:15" for a start at 60 s and
        // a window of 15 s; otherwise it shows the hint.
        m_window->setText(m_dragging ? songClock(m_start) + QStringLiteral(" – ") + songClock(m_start + SongPlayer::kWindow)
                                     : QStringLiteral("Drag to choose 15 seconds"));
    }

    void toggle()
    {
        m_playing = !m_playing;
        // The player may be gone before the sheet; the button and the disc still follow the flag.
        if (m_player) {
            if (m_playing)
                m_player->play();
            else
                m_player->pause();
        }
        refresh();
    }

    void moveTo(milliseconds wished)
    {
        if (!m_track)
            return;
        // Limits the track's raw time, then moves only the frame and the labels. The sound stays
        // where it is until `settle`, so a drag doesn't seek at every pixel.
        m_start = m_track->math().clamp(wished);
        refresh();
    }

    void settle()
    {
        // Cleared before the refresh, so the hint comes back.
        m_dragging = false;
        refresh();
        haptics().selectionClick();
        startDetached(restart(m_player, m_start, m_playing), QStringLiteral("SongSheet::settle"));
    }

    // Static, with its own copies of what it needs: the sheet may close while the player is still
    // seeking. The player is checked again after the wait, as it may go in the meantime too.
    static QCoro::Task<> restart(QPointer<SongPlayer> player, milliseconds start, bool play)
    {
        if (!player)
            co_return;
        co_await player->setStart(start);
        if (player && play)
            player->play();
    }

    // The choice travels as an int, which `editStorySong` turns back. Outside a navigator or a
    // route nothing happens.
    void close(SongChoice choice)
    {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop(QVariant(int(choice)));
    }

    StorySong &m_song;
    QPointer<SongPlayer> m_player;
    // The start being tried out; it reaches the song only with "Done".
    milliseconds m_start;
    bool m_playing = true;
    bool m_dragging = false;
    Disc *m_disc;
    ui::TextField *m_title;
    ui::TextField *m_performer;
    ui::IconButton *m_play;
    ui::Text *m_startsAt = nullptr;
    ui::Text *m_window = nullptr;
    Track *m_track = nullptr;
};

} // namespace

// Shows the sheet and waits until it closes. The navigator, the song and the player are taken by
// reference, and the sheet works on the song itself, so the caller must keep it alive until the
// task ends.
QCoro::Task<std::optional<SongChoice>> editStorySong(ui::Navigator &navigator, StorySong &song, SongPlayer &player)
{
    // The sheet goes on the root navigator when there is one, else on the navigator given.
    ui::Navigator *top = ui::Navigator::rootOf(&navigator) ? ui::Navigator::rootOf(&navigator) : &navigator;
    auto *sheet = new SongSheet(song, player);
    ui::SheetOptions options;
    options.maxHeightFraction = 1.0;
    ui::RouteResult shown = ui::showBottomSheet(*top, sheet, options);
    // The dark theme is set on the whole page, so the sheet's background takes it as well as its
    // content; this comes before the wait, while the sheet is being shown.
    if (ui::Route *route = shown.route(); route && route->page())
        theme::setThemeOverride(route->page(), &sheetTheme());
    const std::optional<QVariant> answer = co_await shown;
    if (!answer)
        co_return std::nullopt;
    const int choice = answer->toInt();
    // Turns away numbers outside the enum before the cast. This relies on `keep` having the lowest
    // value and `remove` the highest, so a new choice must be placed between them or the test
    // changed.
    if (choice < int(SongChoice::keep) || choice > int(SongChoice::remove))
        co_return std::nullopt;
    co_return SongChoice(choice);
}

} // namespace quillmar
