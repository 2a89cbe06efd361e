/*
 * Lets the user add one song, through a pill when there is none and a chip to edit or mute it when
 * there is. A tap starts a single loop that picks a file, opens a player for it and shows the
 * editing sheet until the user keeps, removes or cancels. A new pick waits in m_candidate with its
 * own player and replaces m_song and m_player only when kept, so cancelling returns to the old
 * song. Wherever a song is given up, its player is disposed before its file is cleaned.
 */
#include "screens/media/EditorMusic.h"

#include "media/MediaTools.h"
#include "media/SongPlayer.h"
#include "models/StorySongs.h"
#include "platform/Haptics.h"
#include "screens/media/StoryMusic.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace quillmar {

using std::chrono::milliseconds;

// "Add music": a pill on 45 % black with a music note.
class AddMusicPill : public QWidget {
public:
    explicit AddMusicPill(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("editor-add-music"));
        setAccessibleName(QStringLiteral("Add music"));
        ui::setAccessibleRole(this, QAccessible::Button);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    std::function<void()> onTap;
    QSize sizeHint() const override
    {
        // 12 + 18 + 8 puts the text at 38, where paintEvent() draws it; a text 70.2 wide gives
        // 122.2, rounded up to 123 so the label is not cut.
        return {int(std::ceil(12 + 18 + 8 + ui::textSize(style(), QStringLiteral("Add music")).width() + 14)), 36};
    }

protected:
    static theme::TextStyle style()
    {
        theme::TextStyle s = theme::CurrentTheme::instance().theme().textTheme.labelLarge;
        s.color = Qt::white;
        return s;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 115));
        painter.drawPath(ui::roundedRect(QRectF(rect()), height() / 2.0));
        ui::drawIcon(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), QStringLiteral("music_note"), Qt::white, 18);
        ui::drawText(painter, QRectF(38, 0, width() - 38 - 12, height()), style(), QStringLiteral("Add music"));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the pill cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

namespace {

// Places the one visible child at its size hint (the chip at most 300 wide).
class PillHolder : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override
    {
        // isHidden() tells the child's own flag, so the size is right even before the window is
        // shown, when isVisible() would be false for both.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden()) {
                const QSize hint = child->sizeHint();
                return {std::min(hint.width(), 300), hint.height()};
            }
        return {0, 0};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }
};

} // namespace

EditorMusic::EditorMusic(QWidget *parent) : QObject(parent), m_host(parent)
{
    m_pill = new PillHolder(parent);
    m_pill->setObjectName(QStringLiteral("editor-music"));
    m_add = new AddMusicPill(m_pill);
    m_add->onTap = [this] { startDetached(music(), QStringLiteral("EditorMusic.music")); };
    m_chip = new SongChip(QString(), false, m_pill);
    connect(m_chip, &SongChip::tapped, this, [this] { startDetached(music(), QStringLiteral("EditorMusic.music")); });
    connect(m_chip, &SongChip::muteTapped, this, &EditorMusic::mute);
    rebuild();
}

EditorMusic::~EditorMusic()
{
    // Both players are disposed before their files are cleaned, and the cleaning is detached
    // because a destructor cannot wait.
    releaseCandidate();
    if (m_player)
        m_player->dispose();
    m_player.reset();
    // Leaving drops the song; a share that took it over has handed its copy on already.
    if (m_song)
        startDetached(cleanOutbox(m_song->path), QStringLiteral("EditorMusic.leave"));
}

void EditorMusic::rebuild()
{
    const bool hasSong = m_song.has_value();
    m_add->setVisible(!hasSong);
    m_chip->setVisible(hasSong);
    if (hasSong) {
        m_chip->setLabel(songLabel(*m_song));
        m_chip->setMuted(m_muted);
    }
    m_chip->setTappable(!m_busy);
    m_pill->updateGeometry();
    // The size hint comes from the child that is not hidden, so visibility and label have to be
    // set first.
    m_pill->resize(m_pill->sizeHint());
    Q_EMIT changed();
}

void EditorMusic::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    rebuild();
}

void EditorMusic::mute()
{
    m_muted = !m_muted;
    if (m_player) {
        if (m_muted)
            m_player->pause();
        else
            m_player->play();
    }
    rebuild();
}

void EditorMusic::releaseCandidate()
{
    if (!m_candidate)
        return;
    if (m_candidate->player)
        m_candidate->player->dispose();
    // Copied out first, since the reset destroys the song that holds it.
    const QString path = m_candidate->song.path;
    m_candidate.reset();
    startDetached(cleanOutbox(path), QStringLiteral("EditorMusic.releaseCandidate"));
}

QCoro::Task<> EditorMusic::drop()
{
    std::optional<StorySong> song = std::move(m_song);
    std::unique_ptr<SongPlayer> player = std::move(m_player);
    // Moving from an optional leaves it engaged, so without this reset rebuild() would still show
    // the chip, for a song already moved away.
    m_song.reset();
    rebuild();
    if (player)
        player->dispose();
    player.reset();
    if (song)
        co_await cleanOutbox(song->path);
}

void EditorMusic::holdForShare()
{
    // Paused, not disposed, so that resumeAfterFailedShare() can go on with it.
    if (m_player)
        m_player->pause();
}

void EditorMusic::resumeAfterFailedShare()
{
    if (m_player && !m_muted)
        m_player->play();
}

QCoro::Task<std::optional<EditorMusic::Pick>> EditorMusic::pickSong()
{
    // Until the Pick is returned, this coroutine owns the picked file and the player; each way out
    // after a successful pick either hands them over or disposes and cleans what it holds.
    QPointer<EditorMusic> self(this);
    std::optional<LocalAttachment> picked;
    try {
        // The qualified name reaches the free function; the bare one would call this member again.
        picked = co_await quillmar::pickSong();
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("Couldn't open your music. Try again."));
        co_return std::nullopt;
    }
    if (!picked)
        co_return std::nullopt;
    if (!self) {
        co_await cleanOutbox(picked->path);
        co_return std::nullopt;
    }
    const SongGuess guess = guessFromName(picked->name);
    Pick pick;
    pick.song.path = picked->path;
    pick.song.fileName = picked->name;
    pick.song.mime = picked->mime.startsWith(QLatin1String("audio/")) ? picked->mime : QStringLiteral("audio/mpeg");
    pick.song.title = guess.title;
    pick.song.performer = guess.performer;
    pick.player = SongPlayer::create();
    bool opened = false;
    try {
        co_await pick.player->open(pick.song.path);
        // A handler cannot contain co_await, so the outcome is carried out in a flag and the
        // cleaning is done after it.
        opened = true;
    } catch (...) {
    }
    if (!opened || !self) {
        pick.player->dispose();
        co_await cleanOutbox(pick.song.path);
        if (self && !opened)
            Q_EMIT message(QStringLiteral("That song can't be played. Try another one."));
        co_return std::nullopt;
    }
    co_return std::move(pick);
}

QCoro::Task<> EditorMusic::music()
{
    // m_running spans the whole loop, picker and sheet included, so a second tap meanwhile starts
    // nothing.
    if (m_busy || m_running)
        co_return;
    m_running = true;
    QPointer<EditorMusic> self(this);
    co_await loop();
    if (self)
        m_running = false;
}

QCoro::Task<> EditorMusic::loop()
{
    QPointer<EditorMusic> self(this);
    haptics().selectionClick();
    const bool hadSong = m_song && m_player;
    // Kept for a cancel, because the sheet works with the live player and may move its start.
    const milliseconds rememberedStart = hadSong ? m_song->start : milliseconds(0);
    if (!hadSong) {
        std::optional<Pick> pick = co_await pickSong();
        if (!self || !pick)
            co_return;
        m_candidate = std::move(pick);
    }
    while (true) {
        ui::Navigator *navigator = ui::Navigator::rootOf(m_host);
        if (!navigator) {
            releaseCandidate();
            co_return;
        }
        // The sheet edits a copy that lives with this loop, so a page that goes first is never written.
        StorySong edited = m_candidate ? m_candidate->song : *m_song;
        SongPlayer &player = m_candidate ? *m_candidate->player : *m_player;
        player.setVolume(1);
        const std::optional<SongChoice> choice = co_await editStorySong(*navigator, edited, player);
        if (!self)
            co_return; // the destructor released what the loop held
        // Cancelling also undoes an earlier Replace in the same loop: m_song was not touched by
        // it, so that song gets its start back and plays again unless muted.
        if (!choice) {
            releaseCandidate();
            if (!hadSong || !m_player)
                co_return;
            m_song->start = rememberedStart;
            co_await m_player->setStart(rememberedStart);
            if (!self || !m_player)
                co_return;
            if (m_muted)
                m_player->pause();
            else
                m_player->play();
            co_return;
        }
        if (*choice == SongChoice::keep) {
            if (m_candidate) {
                // drop() empties m_song and m_player, so it must run before the candidate moves
                // in. During its wait the new song stays in m_candidate, where the destructor
                // would find it.
                co_await drop();
                if (!self)
                    co_return;
                m_player = std::move(m_candidate->player);
                m_candidate.reset();
            }
            m_song = edited;
            // A song just kept is to be heard, so an earlier mute ends here.
            m_muted = false;
            rebuild();
            co_await m_player->setStart(m_song->start);
            if (!self || !m_player)
                co_return;
            m_player->play();
            co_return;
        }
        if (*choice == SongChoice::remove) {
            releaseCandidate();
            co_await drop();
            co_return;
        }
        // Replace: another file; a cancelled pick opens the sheet again on the same song.
        std::optional<Pick> pick = co_await pickSong();
        if (!self)
            co_return;
        // The next round copies the song afresh, so changes made in the sheet before Replace are
        // not kept.
        if (!pick)
            continue;
        // A candidate given up for a newer one is released; the kept song is only paused, as a
        // cancel may still return to it.
        if (m_candidate)
            releaseCandidate();
        else if (m_player)
            m_player->pause();
        m_candidate = std::move(pick);
    }
}

} // namespace quillmar
