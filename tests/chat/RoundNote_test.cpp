// Round video notes: their sizes, the seek drag's acceptance, and against a toy player, a cache
// double and a floating-player double: playing and pausing, one note at a time, seeking capped
// below the end, the hand-over to the floating player and back, the time-out and the error
// texts; in a message list, growing and scrolling away and back; the real player on a video
// made at test time; pictures of idle, playing and failed notes.
#include "screens/chat/parts/RoundNote.h"
#include "screens/chat/parts/RoundNotes.h"
#include "screens/chat/list/MessageList.h"

#include "api/ApiClient.h"
#include "media/FloatingNote.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/QtVideoPlayer.h"
#include "media/QuickVideoShape.h"
#include "theme/Theme.h"
#include "widgets/FloatingNoteLayer.h"
#include "widgets/FrameView.h"

#include "support/RunTask.h"
#include "support/ToyVideoPlayer.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QCoro/QCoroTimer>

#include <cmath>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using namespace std::chrono_literals;

namespace {

// A player that plays nothing: the test moves its clock and reads what the note asked.
class ToyPlayer : public test::ToyVideoPlayer {
public:
    // How initialise() ends: ready completes at once, fails throws, and hangs sleeps far past the
    // limit that context() sets, so the note's own time-out has to end the wait.
    enum class Start { ready, fails, hangs };
    // A length of 10 s makes fractions easy to read: 0.5 of the ring is 5000 ms. It also differs
    // from the 7400 ms in noteMessage(), so a time text shows which of the two lengths it came
    // from.
    explicit ToyPlayer(Start start) : ToyVideoPlayer(10000), start(start) {}
    QCoro::Task<> initialise() override
    {
        // In a coroutine the exception is kept in the task and comes out where the note awaits it,
        // not at the call itself.
        if (start == Start::fails)
            throw std::runtime_error("cannot decode");
        if (start == Start::hangs) {
            // The note gives up and drops this player long before the sleep ends. If the coroutine
            // then resumes, `this` may be gone, so the guard is checked before any member is
            // touched.
            QPointer<ToyPlayer> self(this);
            co_await QCoro::sleepFor(60s); // longer than any test waits
            if (!self)
                co_return;
        }
        ready = true;
    }
    void seek(qint64 ms) override
    {
        // Recorded before the base moves the clock, so the list holds the exact positions asked
        // for, in order, including a cap that the note put on them.
        seeks.append(ms);
        ToyVideoPlayer::seek(ms);
    }
    void setSpeed(double) override {}
    void setVolume(double) override {}
    double speed() const override { return 1; }
    double volume() const override { return 1; }
    QSize size() const override { return {64, 64}; }
    QString errorText() const override { return error; }

    // Moves the clock as playback would and tells the listeners. Position and playing state are
    // set before the signal, because the slots read them. The end of the video is played as the
    // full length with `stillPlaying` false.
    void runTo(qint64 ms, bool stillPlaying = true)
    {
        pos = ms;
        on = stillPlaying;
        // A real player's signal goes on after its slots: one deleted in them takes the program down.
        QPointer<ToyPlayer> self(this);
        // The slots may make the note drop this player. It may do so only by deferring the
        // deletion, which the guard checks once the signal returns.
        Q_EMIT changed();
        EXPECT_TRUE(self) << "the player was deleted inside its own signal";
    }

    Start start;
    QList<qint64> seeks;
    QString error;
};

// The floating player's double: a real holder the test can look into.
class FloatingDouble : public FloatingNote {
public:
    FloatingDouble() = default;
    void adopt(QString key, std::unique_ptr<VideoPlayer> player) override
    {
        // The key is noted before it is moved into the base call; the other way round an emptied
        // string could be recorded.
        adopted.append(key);
        FloatingNote::adopt(std::move(key), std::move(player));
    }
    void close() override
    {
        // Counts calls, not real closings: a note that starts while nothing floats still adds one.
        ++closes;
        FloatingNote::close();
    }
    QStringList adopted;
    int closes = 0;
};

// Files by media id; ids in `gone` are gone on the service.
class NoteCache : public MediaCache {
public:
    // Nothing is awaited here, so the answer is ready as soon as it is asked for. The same file is
    // given for an id whatever the second argument says, which lets one file serve as a note's
    // video and its still.
    QCoro::Task<std::optional<QString>> get(MediaInfo media, bool, bool background) override
    {
        asked.append(media.id + (background ? " background" : ""));
        // No file means a failed download. Whether the note then says "couldn't be downloaded" or
        // "no longer available" depends on isGone().
        co_return files.contains(media.id) ? std::optional(files[media.id]) : std::nullopt;
    }
    bool isGone(const MediaInfo &media) const override { return gone.contains(media.id); }
    QHash<QString, QString> files;
    QSet<QString> gone;
    QStringList asked;
};

// Text rows `from`..`to` of the chat, one a minute, enough to scroll a note out of view.
QList<MessagePtr> chatLines(int from, int to)
{
    QList<MessagePtr> lines;
    for (int i = from; i <= to; ++i) {
        ChatMessage text;
        text.chatId = 1;
        text.clientMsgId = QStringLiteral("t%1").arg(i);
        text.senderId = 9;
        text.seq = i;
        text.kind = "text";
        text.text = QStringLiteral("Line %1 of the chat, long enough to take a row").arg(i);
        text.status = SendStatus::sent;
        text.createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(i * 60));
        lines.append(std::make_shared<ChatMessage>(text));
    }
    return lines;
}

// A sent message with a round note. `id` is the media id, under which the cache and the floating
// player know it, and with "c-" in front the client id. The list's row key is built from that and
// the sender: "m:9:c-n1" for n1 from sender 9.
MessagePtr noteMessage(const QString &id, qint64 sender = 9, int seq = 1)
{
    ChatMessage message;
    message.chatId = 1;
    message.clientMsgId = "c-" + id;
    message.senderId = sender;
    message.seq = seq;
    message.kind = "video";
    message.status = SendStatus::sent;
    message.createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(seq * 60));
    MediaInfo media;
    media.id = id;
    media.kind = "video";
    // The kind is plain "video" in both the message and its media; this flag is what marks it as a
    // round note.
    media.note = true;
    // Shown only while no player is there. Once one plays, its own 10000 ms count: at 4000 the
    // text is 0:06, where this length would give 0:03.
    media.durationMs = 7400;
    media.width = 480;
    media.height = 480;
    message.media = media;
    return std::make_shared<ChatMessage>(message);
}

// Shares one set of doubles among all notes of a test. Contexts point into this fixture, so notes
// and views are locals of the test body and are gone before the fixture's members are.
class RoundNoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three ids have a file on disk and in the cache. The toy player doesn't read it, so
        // its content doesn't matter; tests that need a real picture or video overwrite it or map
        // the id to another path.
        for (const QString id : {"n1", "n2", "n3"}) {
            const QString path = dir.filePath(id + ".mp4");
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("toy");
            cache.files[id] = path;
        }
    }
    static ApiClient::TokenSource tokens()
    {
        // The lambda captures nothing, so its coroutine does not depend on the lambda object
        // staying alive.
        return [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t1"); };
    }
    // Builds a fresh context around the same doubles, so notes made from separate calls still
    // share one cache, one floating player and one count of voice pauses. A test may change its
    // copy, as those with the real player do.
    RoundNoteContext context()
    {
        RoundNoteContext made;
        made.cache = &cache;
        made.photos = &photos;
        made.floating = &floating;
        made.pauseVoice = [this] { ++voicePauses; };
        // Short enough for the time-out case to finish quickly, and far below the 60 s that a
        // hanging toy sleeps.
        made.initialiseLimit = 150ms;
        made.makePlayer = [this](const QString &path) {
            // `nextStart` is read when the player is made, not when the note is, so a test sets it
            // before the tap.
            opened.append(QFileInfo(path).fileName());
            auto player = std::make_unique<ToyPlayer>(nextStart);
            // Kept as a guarded pointer before ownership goes to the note. It turns null once the
            // player is deleted, which is how the tests see that a player was released.
            players.append(player.get());
            return std::unique_ptr<VideoPlayer>(std::move(player));
        };
        return made;
    }
    // The list of a private chat, 500 by 700, with the notes' context, shown with `messages`.
    void showNotes(MessageListView &view, const QList<MessagePtr> &messages)
    {
        Chat chat;
        chat.id = 1;
        chat.type = "private";
        view.setRoundNotes(context());
        view.setChat(chat, {});
        view.resize(500, 700);
        view.setMessages(messages);
        view.show();
        // An ASSERT needs a function that returns void and leaves only that function, so this
        // helper and playAndWait() return nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The message is set before show(): a note that becomes visible looks for its own media in the
    // floating player and takes it back if it is there.
    std::unique_ptr<RoundNote> note(const QString &id)
    {
        auto made = std::make_unique<RoundNote>(context());
        made->setMessage(noteMessage(id));
        made->show();
        return made;
    }
    // Taps an idle or failed note and waits for the outcome. Loading ends on failure too, so the
    // player is checked separately and the note's error text is printed if there is none.
    void playAndWait(RoundNote &note)
    {
        note.tap();
        ASSERT_TRUE(test::waitUntil([&] { return !note.loading(); }, 3s));
        ASSERT_TRUE(note.player()) << note.error().value_or("no error").toStdString();
    }
    // Valid only while the note has a player and that player came from the makePlayer of
    // context(); with the real player the cast would be wrong.
    ToyPlayer &toy(RoundNote &note) { return *static_cast<ToyPlayer *>(note.player()); }
    // A point on the face of `side` at fraction `f` of the way round.
    static QPointF at(double f, double side)
    {
        // The quarter turn taken off puts 0 at the top, and as y grows downwards the angle runs
        // clockwise. With a side of 200, 0.25 is (180, 100) and 0.5 is (100, 180).
        const double a = f * 2 * M_PI - M_PI / 2;
        return QPointF(side / 2 + std::cos(a) * side * 0.4, side / 2 + std::sin(a) * side * 0.4);
    }
    QImage paint(RoundNote &note, double side = 200)
    {
        QImage canvas{QSize{int(side), int(side)}, QImage::Format_ARGB32_Premultiplied};
        // White around the circle lets a test tell a clipped corner from a painted face.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        note.paint(painter, QRectF(0, 0, side, side), QColor(0x67, 0x50, 0xA4), 1.0);
        return canvas;
    }

    // Declared first, so it is destroyed last: the photo loader below keeps its folder inside it.
    // In the same way `api` stands before `photos`, which uses it.
    QTemporaryDir dir;
    ApiClient api{false, nullptr, tokens()};
    NoteCache cache;
    PhotoLoader photos{api, dir.filePath("photos")};
    FloatingDouble floating;
    int voicePauses = 0;
    ToyPlayer::Start nextStart = ToyPlayer::Start::ready;
    QStringList opened;
    QList<QPointer<ToyPlayer>> players;
};

} // namespace

TEST(RoundNoteSizes, SmallAndGrownSidesForScreensAndColumns)
{
    // The rows cover both caps and the floor. 300 gives 0.62 × 300 = 186, and 800 would give 496
    // but stops at 260. A column of 260 leaves 220 for the grown side, less than the small one, so
    // the note stays at 260.
    struct Case {
        double screen, column, small, grown;
    };
    // S = min(0.62 × screen, 260); G = max(S, min(column − 40, 560)).
    for (const Case &c : {Case{300, 280, 186, 240}, Case{400, 380, 248, 340}, Case{800, 780, 260, 560},
                          Case{1200, 700, 260, 560}, Case{1200, 260, 260, 260}, Case{200, 150, 124, 124}}) {
        const double small = RoundNote::sideFor(c.screen);
        EXPECT_DOUBLE_EQ(small, c.small) << c.screen;
        EXPECT_DOUBLE_EQ(RoundNote::grownSide(small, c.column), c.grown) << c.screen << " " << c.column;
    }
    // Small on the sender's side; grown in the middle of the column.
    EXPECT_EQ(RoundNote::faceIn(200, 400, 600, 0, true), QRectF(400, 0, 200, 200));
    EXPECT_EQ(RoundNote::faceIn(200, 400, 600, 0, false), QRectF(0, 0, 200, 200));
    // Fully grown, the sender's side no longer matters: (600 − 400) / 2 = 100 is the left edge for
    // both.
    EXPECT_EQ(RoundNote::faceIn(200, 400, 600, 1, true), QRectF(100, 0, 400, 400));
    EXPECT_EQ(RoundNote::faceIn(200, 400, 600, 1, false), QRectF(100, 0, 400, 400));
    // Halfway the width is 200 + (400 − 200) / 2 = 300, and the face must still lie inside the
    // column.
    const QRectF half = RoundNote::faceIn(200, 400, 600, 0.5, true);
    EXPECT_DOUBLE_EQ(half.width(), 300);
    EXPECT_GT(half.center().x(), 300) << "still on the right on its way";
    EXPECT_LE(half.right(), 600);
}

TEST(RoundNoteSizes, TheDragWinsOverTheTapOnlyPastSixPixelsOfPath)
{
    // The limit is on the summed path and must be passed, not just reached: 3 + 3 = 6 stays a tap.
    // The diagonal is about 7.07 long, though neither axis moves more than 5. Without leave to
    // start, even 40 px is no drag.
    struct Case {
        const char *name;
        bool canStart;
        QList<QPointF> moves;
        bool drag;
    };
    const QPointF o(50, 50);
    for (const Case &c : {Case{"six straight", true, {o + QPointF(3, 0), o + QPointF(6, 0)}, false},
                          Case{"seven straight", true, {o + QPointF(7, 0)}, true},
                          Case{"diagonal 5,5", true, {o + QPointF(5, 5)}, true},
                          Case{"four there and back", true, {o + QPointF(4, 0), o}, true},
                          Case{"no player", false, {o + QPointF(40, 0)}, false}}) {
        SeekDrag drag;
        drag.press(o, c.canStart);
        for (const QPointF &p : c.moves)
            drag.move(p);
        EXPECT_EQ(drag.dragging(), c.drag) << c.name;
    }
    // A toy that measures the straight distance calls the back-and-forth a tap; the path counts.
    const auto toyDrags = [](QPointF from, QList<QPointF> moves) {
        bool drag = false;
        for (const QPointF &p : moves)
            drag = drag || QLineF(from, p).length() > SeekDrag::slop;
        return drag;
    };
    // The straight distances here are 4 and then 0, both under the limit, while the path is 4 + 4
    // = 8.
    EXPECT_FALSE(toyDrags(o, {o + QPointF(4, 0), o}));
    SeekDrag real;
    real.press(o, true);
    real.move(o + QPointF(4, 0));
    EXPECT_FALSE(real.dragging()) << "4 px so far";
    EXPECT_TRUE(real.move(o)) << "8 px of path";
    EXPECT_DOUBLE_EQ(real.travelled(), 8);
}

TEST_F(RoundNoteTest, ATapPlaysGrowsPausesAndTheEndShrinksItBack)
{
    // Follows one note through its whole life: idle, playing, paused, playing on, ended.
    auto one = note("n1");
    EXPECT_EQ(one->timeText(), "0:07") << "the media's length while idle";
    EXPECT_FALSE(one->player());
    playAndWait(*one);
    EXPECT_EQ(opened, QStringList{"n1.mp4"});
    EXPECT_EQ(voicePauses, 1);
    // Nothing was floating, yet the note asks for the closing at each start, and the double counts
    // the request.
    EXPECT_EQ(floating.closes, 1) << "the floating player closes";
    EXPECT_EQ(RoundNote::active(), one.get());
    ToyPlayer &player = toy(*one);
    EXPECT_TRUE(player.playing());
    // Waiting for exactly 1 means waiting for the animation's end, not for some point near it.
    ASSERT_TRUE(test::waitUntil([&] { return one->grown() == 1; }, 2s)) << "grows in 260 ms";
    // 10000 − 2600 leaves 7400 ms, and the part of a second is dropped: 0:07.
    player.runTo(2600);
    EXPECT_EQ(one->timeText(), "0:07") << "7.4 s left";
    player.runTo(4000);
    EXPECT_EQ(one->timeText(), "0:06");

    // A tap on a playing note keeps the player and only pauses it, so the next tap goes on without
    // loading again.
    one->tap();
    EXPECT_TRUE(one->paused());
    EXPECT_FALSE(player.playing());
    one->tap();
    EXPECT_FALSE(one->paused());
    EXPECT_TRUE(player.playing());

    // At the end the note is idle and shrinks back.
    player.runTo(player.dur, false);
    // The note has let go of the player as soon as runTo() returns, since it acts on the change
    // signal directly.
    EXPECT_FALSE(one->player());
    EXPECT_EQ(RoundNote::active(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return one->grown() == 0; }, 2s));
    // The note dropped the player inside the player's own signal, so the deletion must come later
    // from the event loop. That is why this waits instead of checking at once.
    EXPECT_TRUE(test::waitUntil([&] { return players.first().isNull(); }, 1s)) << "the player is released";
}

TEST_F(RoundNoteTest, TappingASecondNoteStopsTheFirst)
{
    auto one = note("n1");
    auto two = note("n2");
    playAndWait(*one);
    // Taken before the second note starts, as afterwards the first note has no player left to ask.
    const QPointer<ToyPlayer> first = &toy(*one);
    playAndWait(*two);
    EXPECT_FALSE(one->player());
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }, 1s));
    EXPECT_EQ(RoundNote::active(), two.get());
    EXPECT_TRUE(toy(*two).playing());
    // One request to close for each of the two starts.
    EXPECT_EQ(floating.closes, 2);
}

TEST_F(RoundNoteTest, SeeksFollowTheRingWrapPastTheTopAndNeverPassNinetyNinePercent)
{
    auto one = note("n1");
    const double side = 200;
    // A press let go off the note does nothing.
    one->press(at(0.5, side), side);
    one->release(QPointF(-5, -5), side);
    EXPECT_FALSE(one->loading() || one->player());
    // Without a player a drag is no seek and the release is a tap.
    one->press(at(0.5, side), side);
    // This is about 50 px of path, far past the drag limit; only the missing player keeps it from
    // becoming a seek.
    one->move(at(0.6, side), side);
    EXPECT_FALSE(one->scrub());
    one->release(at(0.6, side), side);
    ASSERT_TRUE(test::waitUntil([&] { return one->player() != nullptr; }, 3s));
    ToyPlayer &player = toy(*one);
    // Puts the video at 0.9 of its length, the same place on the ring where the next press lands.
    player.runTo(9000);

    // A drag from 0.9 clockwise past the top: the fraction wraps to just after 0.
    one->press(at(0.9, side), side);
    // About 25 px along the ring, so this single move already turns the press into a seek.
    one->move(at(0.95, side), side);
    EXPECT_TRUE(one->scrub());
    EXPECT_FALSE(player.playing()) << "paused while seeking";
    EXPECT_NEAR(*one->scrub(), 0.95, 1e-6);
    // A little more than the 120 ms that must pass between two seeks, so the next move is passed
    // on to the player at once.
    QTest::qWait(130);
    // 0.995 would be 9950 ms; the cap keeps the player short of its end, since reaching it would
    // finish the note in the middle of a seek.
    one->move(at(0.995, side), side);
    ASSERT_FALSE(player.seeks.isEmpty());
    EXPECT_EQ(player.seeks.last(), 9900) << "0.995 seeks to 0.99 of the length";
    EXPECT_EQ(one->timeText(), "0:00") << "the time left follows the pointer";
    QTest::qWait(130);
    one->move(at(0.02, side), side);
    EXPECT_NEAR(*one->scrub(), 0.02, 1e-6);
    // 0.02 × 10000: past the top the fraction starts again from 0 and isn't held at the end.
    EXPECT_EQ(player.seeks.last(), 200);
    // No wait before this move, so it falls within the 120 ms: the pointer's fraction may move on,
    // but the player is left at 200.
    one->move(at(0.03, side), side);
    EXPECT_EQ(player.seeks.last(), 200) << "no second seek within 120 ms";
    // Back before the top, and let go there.
    one->move(at(0.999, side), side);
    // Letting go sends the last position whatever the time since the previous seek, and the cap
    // holds here too.
    one->release(at(0.999, side), side);
    // The scrub position stays set for a while after the release, so the playing state is checked
    // only once it has gone.
    ASSERT_TRUE(test::waitUntil([&] { return !one->scrub(); }, 2s));
    EXPECT_EQ(player.seeks.last(), 9900);
    EXPECT_TRUE(player.playing()) << "playing again, as before the seek";
    EXPECT_FALSE(one->paused());

    // A paused note stays paused after a seek.
    one->tap();
    one->press(at(0.25, side), side);
    one->move(at(0.5, side), side);
    one->release(at(0.5, side), side);
    ASSERT_TRUE(test::waitUntil([&] { return !one->scrub(); }, 2s));
    EXPECT_EQ(player.seeks.last(), 5000);
    EXPECT_TRUE(one->paused());
    EXPECT_FALSE(player.playing());
}

TEST_F(RoundNoteTest, APlayingNoteGoesToTheFloatingPlayerAndComesBackGrownAtOnce)
{
    auto one = note("n1");
    playAndWait(*one);
    // The player changes owner twice in this test, from note to floating player and back. The
    // guarded pointer shows that it is the same object throughout.
    const QPointer<ToyPlayer> player = &toy(*one);
    player->runTo(3000);
    // The hand-over happens in the note's destructor, so its result can be checked without
    // waiting.
    one.reset(); // its row left
    EXPECT_EQ(floating.adopted, QStringList{"n1"});
    ASSERT_FALSE(player.isNull());
    EXPECT_EQ(floating.player(), player.data());
    EXPECT_TRUE(player->playing()) << "it keeps playing";
    EXPECT_EQ(RoundNote::active(), nullptr);

    auto back = std::make_unique<RoundNote>(context());
    back->setMessage(noteMessage("n1"));
    // Showing a new note for the same media id is enough to take the player back; no tap is needed
    // and nothing is loaded.
    back->show();
    EXPECT_EQ(back->player(), player.data());
    EXPECT_FALSE(floating.isOpen());
    EXPECT_EQ(back->grown(), 1) << "grown without the animation";
    EXPECT_FALSE(back->paused());
    EXPECT_EQ(RoundNote::active(), back.get());
    player->runTo(4000);
    // 10000 − 4000 leaves 6 s. The player's signal must now be connected to the new note, as the
    // old one is gone.
    EXPECT_EQ(back->timeText(), "0:06") << "its ticks reach the new tile";

    // A paused note is let go instead.
    back->tap();
    back.reset();
    // No wait is needed here: the player goes with its note, outside any signal of its own.
    EXPECT_TRUE(player.isNull());
    // Still the one hand-over from before, so the paused player was not offered to the floating
    // one.
    EXPECT_EQ(floating.adopted.size(), 1);

    // Another note starting closes the floating player and releases what it holds.
    auto two = note("n2");
    playAndWait(*two);
    // n2 is dropped while it plays, so it floats. n3 then starts and has to close a floating
    // player that really holds something.
    const QPointer<ToyPlayer> second = &toy(*two);
    two.reset();
    ASSERT_TRUE(floating.isOpen());
    auto three = note("n3");
    playAndWait(*three);
    EXPECT_FALSE(floating.isOpen());
    EXPECT_TRUE(second.isNull());
}

TEST_F(RoundNoteTest, FailuresShowTheirTextsAndATapTriesAgain)
{
    struct Case {
        const char *name;
        QString id;
        ToyPlayer::Start start;
        QString text;
    };
    // Both ids lose their file, and only n3 is also marked as gone. That mark alone decides which
    // of the two download texts appears.
    cache.files.remove("n2");
    cache.files.remove("n3");
    cache.gone.insert("n3");
    for (const Case &c :
         {Case{"time-out", "n1", ToyPlayer::Start::hangs, "The video player didn't answer. Tap to try again."},
          Case{"open error", "n1", ToyPlayer::Start::fails, "This video can't be played here (cannot decode)"},
          Case{"no download", "n2", ToyPlayer::Start::ready,
               "The video couldn't be downloaded. Check your internet and tap to try again."},
          Case{"gone", "n3", ToyPlayer::Start::ready, "This video is no longer available. Ask for it to be sent again."}}) {
        SCOPED_TRACE(c.name);
        // Set before the tap, because the player is made while the note loads. The two cases
        // without a file fail on the download, before a player could matter.
        nextStart = c.start;
        auto one = note(c.id);
        one->tap();
        ASSERT_TRUE(test::waitUntil([&] { return !one->loading(); }, 3s));
        EXPECT_EQ(one->error().value_or(""), c.text);
        EXPECT_FALSE(one->player());
        EXPECT_EQ(RoundNote::active(), nullptr);
        // The note grows only for a player that has started, so a failed start must leave it
        // small.
        EXPECT_EQ(one->grown(), 0);
    }
    // The hanging player is dropped too, while its initialise() still sleeps; the guard in
    // ToyPlayer covers that case.
    EXPECT_TRUE(std::all_of(players.begin(), players.end(), [](const auto &p) { return p.isNull(); }))
        << "every player that did not start is released";

    // An error during playback stops the note with its text; a tap tries again.
    nextStart = ToyPlayer::Start::ready;
    auto one = note("n1");
    playAndWait(*one);
    // Set before the clock moves, since the note reads the error text when the change signal
    // arrives. The player still says it is playing, so the error alone must stop the note.
    toy(*one).error = "stream ended early";
    toy(*one).runTo(1000);
    EXPECT_FALSE(one->player());
    EXPECT_EQ(one->error().value_or(""), "This video can't be played here (stream ended early)");
    playAndWait(*one);
    // A new start clears the old error, so the text doesn't stay behind on a playing note.
    EXPECT_FALSE(one->error());
}

TEST_F(RoundNoteTest, InAListANoteGrowsItsRowLeavesWhileFloatingAndReturnsGrown)
{
    QImage still(120, 120, QImage::Format_RGB32);
    still.fill(QColor(200, 120, 40));
    // Overwrites the toy file, so the cache gives this picture as the note's still. The format is
    // named because the path ends in .mp4 and Qt would otherwise choose by the suffix.
    ASSERT_TRUE(still.save(cache.files["n1"], "PNG"));
    ChatMessage withPreview = *noteMessage("n1", 9, 1);
    withPreview.media->hasPreview = true;
    QList<MessagePtr> messages;
    messages.append(std::make_shared<ChatMessage>(withPreview));
    messages.append(chatLines(2, 40));
    MessageListView view;
    showNotes(view, messages);
    view.scrollToTop();
    QTest::qWait(50);
    // "m", then the sender 9, then the client id "c-n1" set by noteMessage().
    const QString key = "m:9:c-n1";
    const int row = view.rows().rowOfKey(key);
    const QRectF small = view.noteRect(row);
    ASSERT_FALSE(small.isEmpty());
    // 0.62 of the view's width is more than 260, so the cap applies; any width over about 419
    // reaches it.
    EXPECT_DOUBLE_EQ(small.width(), 260);
    EXPECT_DOUBLE_EQ(small.left(), 10) << "another's note on the left";
    const int smallHeight = view.visualRect(row).height();
    EXPECT_TRUE(test::waitUntil([&] { return view.grab().toImage().pixelColor(small.center().toPoint() - QPoint(0, 80)) == QColor(200, 120, 40); }, 3s)) << "the still shows";
    QDir().mkpath(QUILLMAR_MEDIA_SHOTS_DIR);
    view.grab().save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("note-list-idle.png"));

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, small.center().toPoint());
    // This pointer is good only while the row's note exists. After scrolling away and back it must
    // be fetched again by key.
    RoundNote *shown = view.roundNotes()->existing(key);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(test::waitUntil([&] { return shown->player() && shown->grown() == 1; }, 3s));
    // The column: the viewport less 10 on each side; grown, the note is 40 narrower than that.
    const double grown = view.viewport()->width() - 20 - 40;
    ASSERT_TRUE(test::waitUntil([&] { return view.noteRect(row).width() == grown; }, 2s)) << view.noteRect(row).width();
    // The row gains just what the face gains, here 440 − 260 = 180, and the rest of the row keeps
    // its height.
    EXPECT_EQ(view.visualRect(row).height(), smallHeight + int(grown) - 260);
    EXPECT_NEAR(view.noteRect(row).center().x(), view.viewport()->width() / 2.0, 0.5) << "in the middle of the column";
    // Grown at the top of a list anchored at the bottom, it stood partly above the view: the
    // list brings it into view.
    EXPECT_TRUE(test::waitUntil([&] {
        const QRectF face = view.noteRect(row);
        return face.top() >= 0 && face.bottom() <= view.viewport()->height();
    }, 2s)) << view.noteRect(row).top();
    QDir().mkpath(QUILLMAR_MEDIA_SHOTS_DIR);
    view.grab().save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("note-list-grown.png"));

    // Scrolled far away: the floating player keeps it playing.
    view.scrollToBottom();
    // The row's note is destroyed once it is far enough out of view, and its destructor hands the
    // playing video over.
    ASSERT_TRUE(test::waitUntil([&] { return floating.isOpen(); }, 2s));
    EXPECT_EQ(floating.key(), "n1");
    EXPECT_TRUE(floating.player()->playing());
    EXPECT_FALSE(view.roundNotes()->existing(key));

    view.scrollToTop();
    ASSERT_TRUE(test::waitUntil([&] { return view.roundNotes()->existing(key) != nullptr; }, 2s));
    RoundNote *again = view.roundNotes()->existing(key);
    EXPECT_TRUE(again->player());
    // Checked without waiting for an animation: the returning note must be grown from the start,
    // or its row would jump as it comes into view.
    EXPECT_EQ(again->grown(), 1);
    EXPECT_FALSE(floating.isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return view.noteRect(view.rows().rowOfKey(key)).width() == grown; }, 2s));

    // A drag along the ring seeks.
    const QRectF face = view.noteRect(view.rows().rowOfKey(key));
    ToyPlayer &player = toy(*again);
    // A quarter of the way round is the right edge of the ring. The next point, 0.3, is already
    // about 55 px along it, well past the drag limit.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, (face.topLeft() + at(0.25, face.width())).toPoint());
    QTest::mouseMove(view.viewport(), (face.topLeft() + at(0.3, face.width())).toPoint());
    QTest::mouseMove(view.viewport(), (face.topLeft() + at(0.5, face.width())).toPoint());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, (face.topLeft() + at(0.5, face.width())).toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return !again->scrub(); }, 2s));
    ASSERT_FALSE(player.seeks.isEmpty());
    // Mouse positions are whole pixels. At a radius of 0.4 × 440 = 176 one pixel is about 9 ms of
    // a 10 s video, so an exact 5000 can't be expected.
    EXPECT_NEAR(double(player.seeks.last()), 5000, 60);
    EXPECT_TRUE(player.playing()) << "a drag is no tap";
}

// A grown note that is dropped and comes back idle (it ended while it floated, or it was paused
// when it left, so nothing floated) stands small in a row of its small height: no empty space is
// left where it had grown.
TEST_F(RoundNoteTest, ANoteThatComesBackIdleTakesItsSmallRowAgain)
{
    // Two ways for a grown note to leave without a player to return to: its floating player
    // closes, or it was paused and its player let go.
    enum class Away { endsWhileFloating, pausedWhenItLeft };
    for (const Away away : {Away::endsWhileFloating, Away::pausedWhenItLeft}) {
        SCOPED_TRACE(away == Away::endsWhileFloating ? "ends while floating" : "paused when it left");
        QList<MessagePtr> messages{noteMessage("n1", 9, 1)};
        messages.append(chatLines(2, 40));
        MessageListView view;
        showNotes(view, messages);
        view.scrollToTop();
        QTest::qWait(50);
        const QString key = "m:9:c-n1";
        const int row = view.rows().rowOfKey(key);
        const int smallHeight = view.visualRect(row).height();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.noteRect(row).center().toPoint());
        RoundNote *shown = view.roundNotes()->existing(key);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(test::waitUntil([&] { return shown->player() && shown->grown() == 1; }, 3s));
        // The row follows the note's growth through the list's layout, so it gets its own wait
        // after grown() reaches 1.
        ASSERT_TRUE(test::waitUntil([&] { return view.visualRect(row).height() > smallHeight; }, 2s));
        if (away == Away::pausedWhenItLeft)
            shown->tap();

        view.scrollToBottom();
        ASSERT_TRUE(test::waitUntil([&] { return !view.roundNotes()->existing(key); }, 2s));
        if (away == Away::endsWhileFloating) {
            ASSERT_TRUE(floating.isOpen());
            // Stands for the video's end while it floats: afterwards nothing is held that the
            // returning note could take back.
            floating.close();
        }
        EXPECT_FALSE(floating.isOpen());

        view.scrollToTop();
        ASSERT_TRUE(test::waitUntil([&] { return view.roundNotes()->existing(key) != nullptr; }, 2s));
        // Longer than the grow and shrink animations, so a note or row that still changed its size
        // late would be caught below.
        QTest::qWait(300);
        RoundNote *again = view.roundNotes()->existing(key);
        EXPECT_FALSE(again->player());
        EXPECT_EQ(again->grown(), 0);
        EXPECT_EQ(view.visualRect(view.rows().rowOfKey(key)).height(), smallHeight);
    }
}

namespace {

// A two-second 96×96 H.264 video with AAC sound made by GStreamer, as a phone sends a quick video.
std::optional<QString> madeNote(const QString &folder)
{
    const QString tool = QStandardPaths::findExecutable("gst-launch-1.0");
    if (tool.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath("note.mp4");
    // 20 frames at 10 a second make the two seconds. Both sources stop by themselves, which lets
    // the muxer complete the file and the tool exit. The arguments go straight to the program
    // without a shell, so "!" needs no quoting.
    const QStringList args = {"-q", "-e", "videotestsrc", "num-buffers=20", "pattern=smpte", "!",
                              "video/x-raw,width=96,height=96,framerate=10/1", "!", "x264enc", "!", "h264parse", "!",
                              "mp4mux", "name=mux", "!", "filesink", "location=" + path, "audiotestsrc",
                              "num-buffers=20", "samplesperbuffer=4800", "!", "audioconvert", "!", "voaacenc", "!",
                              "mux."};
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    return path;
}

} // namespace

TEST_F(RoundNoteTest, TheRealPlayerShowsFramesOnTheFaceAndPlaysToTheEnd)
{
    const std::optional<QString> path = madeNote(dir.path());
    if (!path)
        GTEST_SKIP() << "gst-launch-1.0 could not make a video";
    cache.files["n1"] = *path;
    RoundNoteContext made = context();
    // From here toy() must not be used on this note. A real decoder also needs more time to open
    // than the 150 ms of the shared context, so the limit is raised with it.
    made.makePlayer = makeQtVideoPlayer;
    made.initialiseLimit = 12s;
    RoundNote one(made);
    one.setMessage(noteMessage("n1"));
    one.show();
    // (100, 60) is 40 px above the centre, inside the circle. Its colour is taken before the tap,
    // to compare with the same pixel once a frame is there.
    const QColor before = paint(one).pixelColor(100, 60);
    one.tap();
    ASSERT_TRUE(test::waitUntil([&] { return !one.loading(); }, 15s));
    ASSERT_TRUE(one.player()) << one.error().value_or("").toStdString();
    // Also ends when the player goes away, so a video that failed or ended early is reported by
    // the next line and isn't read through a null pointer.
    ASSERT_TRUE(test::waitUntil([&] { return !one.player() || !one.player()->frame().isNull(); }, 10s));
    ASSERT_TRUE(one.player()) << "a frame before the end";
    const QImage face = paint(one);
    EXPECT_NE(face.pixelColor(100, 60), before) << "the video's colour bars reach the face";
    // (1, 1) is about 140 px from the centre of a circle with a radius of 100, so only the white
    // canvas may show there.
    EXPECT_EQ(face.pixelColor(1, 1), QColor(Qt::white)) << "clipped to the circle";
    ASSERT_TRUE(test::waitUntil([&] { return !one.player(); }, 15s)) << "it plays to the end";
    EXPECT_FALSE(one.error()) << one.error().value_or("").toStdString();
    EXPECT_EQ(RoundNote::active(), nullptr);
}

TEST_F(RoundNoteTest, PicturesOfIdlePlayingAndFailedNotes)
{
    const QString folder = QStringLiteral(QUILLMAR_MEDIA_SHOTS_DIR);
    QDir().mkpath(folder);
    auto bare = note("n1");
    EXPECT_EQ(paint(*bare).pixelColor(100, 20), QColor::fromRgba(0xFF16181C)) << "the dark face without a preview";

    // With a preview: the still covers the face.
    QImage still(120, 120, QImage::Format_RGB32);
    still.fill(QColor(200, 120, 40));
    // SetUp makes no file for this id; the picture itself is its cached file, and here its suffix
    // is enough for Qt to choose the format.
    cache.files["p1"] = dir.filePath("p1.png");
    ASSERT_TRUE(still.save(cache.files["p1"]));
    ChatMessage withPreview = *noteMessage("p1");
    withPreview.media->hasPreview = true;
    // Made by hand because note() builds a message without a preview.
    RoundNote idle(context());
    idle.setMessage(std::make_shared<ChatMessage>(withPreview));
    idle.show();
    // The still is loaded after show(), so the note is painted again and again until the picture's
    // colour appears.
    ASSERT_TRUE(test::waitUntil([&] { return paint(idle).pixelColor(100, 20) == QColor(200, 120, 40); }, 3s))
        << paint(idle).pixelColor(100, 20).name().toStdString();
    const QImage idleShot = paint(idle);
    EXPECT_TRUE(idleShot.save(folder + "/note-idle.png"));

    auto playing = note("n2");
    playAndWait(*playing);
    // Set before runTo(), whose signal tells the note that there is something new to show.
    toy(*playing).picture = QImage(64, 64, QImage::Format_RGB32);
    toy(*playing).picture.fill(QColor(40, 140, 90));
    toy(*playing).runTo(6000);
    const QImage playingShot = paint(*playing);
    EXPECT_TRUE(playingShot.save(folder + "/note-playing.png"));
    EXPECT_EQ(playingShot.pixelColor(100, 60), QColor(40, 140, 90)) << "the frame fills the face";
    const QPointF knob = quickVideoAt(quickVideoRing(200), 0.6);
    // 6000 of 10000 ms is 0.6 of the ring. The knob has the accent colour that paint() passes in.
    EXPECT_EQ(playingShot.pixelColor(knob.toPoint()), QColor(0x67, 0x50, 0xA4)) << "the knob at 60 %";

    cache.files.remove("n3");
    auto failed = note("n3");
    failed->tap();
    // The file is missing but not marked as gone, so the picture shows the text for a failed
    // download.
    ASSERT_TRUE(test::waitUntil([&] { return failed->error().has_value(); }, 3s));
    EXPECT_TRUE(paint(*failed).save(folder + "/note-failed.png"));
}

TEST_F(RoundNoteTest, InAGroupAnothersNoteStandsBesideTheAvatarUnderTheSendersName)
{
    // Lays out the same two notes in a chat of the given type and returns plain values, since the
    // view is gone when it returns. Comparing the two results leaves only what a group adds.
    const auto placeIn = [&](const QString &type) {
        MessageListView view;
        Chat chat;
        chat.id = 1;
        chat.type = type;
        view.setRoundNotes(context());
        MessageListView::Inputs inputs;
        // With 42 as the reader, n2 is the reader's own note and n1 from sender 9 is another's.
        inputs.myId = 42;
        inputs.name = [](const ChatMessage &) { return QStringLiteral("Tamsin"); };
        view.setChat(chat, inputs);
        view.resize(500, 700);
        view.setMessages({noteMessage("n1", 9, 1), noteMessage("n2", 42, 2)});
        view.show();
        // EXPECT and not ASSERT: the lambda returns a value, and an ASSERT would need a bare
        // return.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        const int theirs = view.rows().rowOfKey("m:9:c-n1"), mine = view.rows().rowOfKey("m:42:c-n2");
        const QRectF face = view.noteRect(theirs);
        // The other's face is given relative to its own row, so whatever stands above that row
        // can't affect the comparison. Of the own note only the right edge is used, so it needs no
        // shift.
        return std::tuple(face.translated(0, -view.visualRect(theirs).top()), view.noteRect(mine),
                          view.viewport()->width());
    };
    const auto [alone, mineAlone, width] = placeIn("private");
    const auto [grouped, mineGrouped, groupWidth] = placeIn("group");
    EXPECT_DOUBLE_EQ(grouped.left(), alone.left() + 42) << "the avatar's column";
    EXPECT_DOUBLE_EQ(grouped.top(), alone.top() + 18) << "the name above";
    EXPECT_DOUBLE_EQ(mineGrouped.right(), groupWidth - 10) << "own notes on the right";
    EXPECT_DOUBLE_EQ(mineAlone.right(), width - 10);
}

TEST_F(RoundNoteTest, AGrowingNoteSqueezesItsSidePanelOutAndShrunkItComesBack)
{
    ChatMessage forwarded = *noteMessage("n1", 9, 1);
    forwarded.forward = ForwardInfo{.chatId = 50, .seq = 2, .senderId = {}, .name = "Hiking News"};
    MessageListView view;
    showNotes(view, {std::make_shared<ChatMessage>(forwarded)});
    const QString key = "m:9:c-n1";
    // Looked up by key at each use, so the checks don't depend on the row number staying the same.
    const auto row = [&] { return view.rows().rowOfKey(key); };
    const QRectF small = view.noteRect(row());
    const QRect side = view.sideRect(row());
    ASSERT_FALSE(side.isEmpty()) << "a forwarded note has its panel";
    // The panel's rectangle is in whole pixels and the note's is not, so the gap of 6 may be off
    // by one.
    EXPECT_NEAR(side.left() - small.right(), 6, 1);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, small.center().toPoint());
    RoundNote *note = view.roundNotes()->existing(key);
    ASSERT_TRUE(note);
    // While it grows the panel never lies over the note; grown to the column it is gone.
    bool overlapped = false;
    ASSERT_TRUE(test::waitUntil([&] {
        const QRect now = view.sideRect(row());
        // Runs at each poll of the wait, so an overlap at one moment of the animation is
        // remembered even if it is gone at the end. The note's rectangle is rounded outwards to
        // whole pixels, the stricter way to compare.
        overlapped = overlapped || (!now.isEmpty() && now.intersects(view.noteRect(row()).toAlignedRect()));
        return note->grown() == 1 && now.isEmpty();
    }, 3s));
    EXPECT_FALSE(overlapped);

    // A press that the seek takes (11 px along the ring: past its 6, short of the hold's 18) stays
    // the note's: no hold comes.
    const QRectF face = view.noteRect(row());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, (face.topLeft() + at(0.25, face.width())).toPoint());
    // With a side of 440 this first step is about 5.5 px, still under the drag limit; the next one
    // brings the path to about 11.
    QTest::mouseMove(view.viewport(), (face.topLeft() + at(0.255, face.width())).toPoint());
    QTest::mouseMove(view.viewport(), (face.topLeft() + at(0.26, face.width())).toPoint());
    ASSERT_TRUE(note->seeking());
    // Waits past the time after which a resting press would count as a hold, while the button is
    // still down.
    QTest::qWait(int(NoteHold::kHold.count()) + 100);
    EXPECT_FALSE(view.noteHold()->held());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, (face.topLeft() + at(0.26, face.width())).toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return !note->scrub(); }, 2s));

    note->stop(); // shrinks back in 200 ms
    ASSERT_TRUE(test::waitUntil([&] { return note->grown() == 0; }, 2s));
    // The panel returns with the list's next layout, a moment after the note has shrunk.
    QTest::qWait(50);
    EXPECT_EQ(view.sideRect(row()), side);
}

// The real player on a made video in a chat list wrapped in the floating layer: scrolled away
// while it plays, the note floats at its place over the chat; paused there it stays; played on,
// it closes by itself at its end and lets its player go.
TEST_F(RoundNoteTest, ARealNoteFloatsOverTheChatAndClosesItselfAtItsEnd)
{
    const std::optional<QString> path = madeNote(dir.path());
    if (!path)
        GTEST_SKIP() << "gst-launch-1.0 could not make a video";
    cache.files["n1"] = *path;
    QList<MessagePtr> messages{noteMessage("n1", 9, 1)};
    messages.append(chatLines(2, 40));
    auto *view = new MessageListView;
    // The layer watches the fixture's floating double, the same one the notes hand their players
    // to. That is how a note leaving the list appears in the layer.
    FloatingNoteLayer layer(view, nullptr, &floating);
    // showNotes() doesn't fit here: it shows the view as its own window and uses the toy players.
    // So the same steps are done by hand, with the layer as the window.
    RoundNoteContext made = context();
    made.makePlayer = makeQtVideoPlayer;
    made.initialiseLimit = 12s;
    Chat chat;
    chat.id = 1;
    chat.type = "private";
    view->setRoundNotes(made);
    view->setChat(chat, {});
    view->setMessages(messages);
    layer.resize(500, 700);
    layer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layer));
    view->scrollToTop();
    QTest::qWait(50);
    const QString key = "m:9:c-n1";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->noteRect(view->rows().rowOfKey(key)).center().toPoint());
    RoundNote *shown = view->roundNotes()->existing(key);
    ASSERT_TRUE(shown);
    // Waits for playback only, not for full growth: the video lasts two seconds and must still be
    // playing when its row leaves.
    ASSERT_TRUE(test::waitUntil([&] { return shown->player() && shown->player()->playing(); }, 15s));

    view->scrollToBottom();
    ASSERT_TRUE(test::waitUntil([&] { return layer.player() != nullptr; }, 3s)) << "it floats";
    EXPECT_EQ(floating.key(), "n1");
    // 132 wide and 12 from the right edge of the 500 px layer: its left is 500 − 12 − 132 = 356.
    EXPECT_EQ(layer.circleRect(), QRect(500 - 12 - 132, 118, 132, 132));
    // Paused at once, because the pictures below take about a second and the short video would end
    // meanwhile.
    floating.toggle();
    EXPECT_TRUE(floating.paused());
    ASSERT_TRUE(test::waitUntil([&] { return !layer.player()->currentFrame().isNull(); }, 5s));
    const QString shots = QStringLiteral(QUILLMAR_PLAYING_SHOTS_DIR);
    QDir().mkpath(shots);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        view->setDark(brightness == theme::Brightness::Dark); // as the chat screen has its list follow the theme
        // Gives the change of theme time to settle before the picture is taken.
        QTest::qWait(350);
        layer.grab().save(QDir(shots).filePath(
            QStringLiteral("floating-note-%1.png").arg(brightness == theme::Brightness::Dark ? "dark" : "light")));
    }
    // The theme is one object for the whole program, so it is set back to light for the tests that
    // run after this one.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    view->setDark(false);
    QTest::qWait(300);
    EXPECT_TRUE(layer.player()) << "a paused note stays";

    // Taken while it still floats; afterwards only a guarded pointer can show that the player was
    // deleted.
    const QPointer<VideoPlayer> player = floating.player();
    floating.toggle();
    ASSERT_TRUE(test::waitUntil([&] { return !floating.isOpen(); }, 10s)) << "it closes at its end";
    // The floating player closes first, while the player's deletion and the layer's own clearing
    // may come a moment later.
    EXPECT_TRUE(test::waitUntil([&] { return player.isNull() && layer.player() == nullptr; }, 2s));
}
