// A story's song in the editor, over a scripted file picker and toy song players: picking and
// keeping, replacing twice and dismissing, removing the first pick, muting, a failing picker, a
// file that does not play, the sheet's window arithmetic, a refused share sent again with the
// same song, and the page going away while the sheet is open. After every path no player is left
// running and no copy is left in the outbox.
#include "editor/StageFixture.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "screens/media/EditorMusic.h"
#include "screens/media/MediaEditorScreen.h"
#include "screens/media/StoryMusic.h"
#include "state/ChatStore.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include "support/FakeFilePicker.h"
#include "support/FakeHaptics.h"
#include "support/FakeMediaCache.h"
#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/ToySongs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;

namespace {

// Each test drives a real editor page through clicks on widgets found by object name, and reads
// the outcome from three places: the page's own state, the toy players and the outbox directory.
// SetUp ends with the page in place and only its photo in the outbox. From then on a test scripts
// the picker, presses a button and waits, because picking, opening sheets and removing files all
// finish later than the click that starts them.
class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Leftovers from an earlier test would be taken for the photo or counted as song copies,
        // so the outbox is emptied before the page puts its photo there.
        QDir(outboxDir()).removeRecursively();
        // The members, api among them, exist before SetUp runs, so the fake service's address is
        // set and ClientInfo reset here, ahead of the page and its requests.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        service.on("POST", "/v1/debug/log", FakeReply::raw(204, ""));
        service.on("POST", "/v1/media", FakeReply::json(QJsonObject{{"id", "m1"}, {"kind", "file"}}));
        service.on("GET", "/v1/stories", FakeReply::json(QJsonObject{{"groups", QJsonArray{}}, {"mine", QJsonArray{}}}));
        ASSERT_TRUE(host.exposed);
        page = new MediaEditorScreen(test::outboxPhoto(60, 80), std::nullopt, true, EditorNeeds{&store, &api, nullptr, {}});
        ui::PopupOptions options;
        options.popOnEscape = false;
        options.barrierOpacity = 0;
        // The page is given the navigator's whole area.
        options.place = [](const QRect &area, QWidget *) { return area; };
        result = navigator->pushPopup(page, options);
        // Clicks are aimed at widget positions, so the tests begin only when the picture's aspect
        // is known and the page has stopped moving.
        ASSERT_TRUE(test::waitUntil([&] { return page->state().aspect() && !navigator->isTransitioning(); }, 5s));
        // No song has been picked yet, so the first file in the outbox is the photo; songCopies()
        // leaves this name out.
        photoName = test::outboxFiles().value(0);
    }

    // A song file on disk that the picker hands over (copied into the outbox by the pick).
    QString song(const QString &name)
    {
        // The content is 64 filler bytes, not audio; what a test varies is the name, and the
        // length through songs.length. The file lives in a temporary directory outside the outbox,
        // so only the copy made by the pick shows up in songCopies().
        const QString path = files.filePath(name);
        test::writeFile(path, QByteArray(64, 'a'));
        return path;
    }
    // Looked up afresh on each call, since sheets come and go during a test; null when none is
    // open.
    QWidget *sheet() { return window.findChild<QWidget *>(QStringLiteral("song-sheet")); }
    // One sheet, in place (a sheet that closes is gone first).
    bool sheetOpen()
    {
        return test::waitUntil([&] {
            return window.findChildren<QWidget *>(QStringLiteral("song-sheet")).size() == 1 && !navigator->isTransitioning();
        }, 3s);
    }
    // Waits for the widget itself to be gone as well as the transition, so a following sheetOpen()
    // cannot count the old sheet.
    bool sheetClosed()
    {
        return test::waitUntil([&] { return !sheet() && !navigator->isTransitioning(); }, 3s);
    }
    // The search covers the whole window, so it reaches both the page and a sheet above it. A
    // missing widget fails the test but returns only from this helper; the caller's next line
    // still runs.
    void press(const char *name)
    {
        QWidget *target = window.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    void addMusic() { press("editor-add-music"); }
    SongChip *chip() { return page->findChild<SongChip *>(); }
    // Names come sorted from outboxFiles(), so two results can be compared as whole lists.
    QStringList songCopies()
    {
        QStringList out = test::outboxFiles();
        out.removeAll(photoName);
        return out;
    }
    QString said() { return page->messages()->currentText(); }
    QString text(const char *name)
    {
        auto *line = window.findChild<ui::Text *>(QLatin1String(name));
        return line ? line->text() : QString();
    }
    // The event goes straight to the widget, which lets x lie far outside it, as in a drag that
    // leaves the track. A release reports no button as still held, while a press or move reports
    // the left one.
    void mouse(QWidget *target, QEvent::Type type, double x)
    {
        const QPointF at(x, target->height() / 2.0);
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // Pops whatever is on top, so a sheet must be open: without one this would reach the editor
    // page.
    void dismissSheet() { navigator->topRoute()->pop(); }

    // Members are destroyed in reverse order, so the window with its page goes first, then the
    // store, the client and the service, and the fakes for songs and haptics last. Keep what the
    // page uses above host.
    test::HapticsScope haptics;
    test::ToySongs songs;
    test::FakeFilePicker picker;
    QTemporaryDir files;
    test::FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }};
    test::FakeMediaCache media;
    ChatStore store{api, media};
    test::NavigatorWindow host;
    // These two are initialised from host and have to stay below it.
    QWidget &window = host.window;
    ui::Navigator *navigator = host.navigator;
    // Belongs to the navigator once pushed and is deleted after its route ends. Tests that close
    // it watch a QPointer and leave this pointer alone afterwards.
    MediaEditorScreen *page = nullptr;
    ui::RouteResult result;
    QString photoName;
};

// The file name supplies both fields: the extension goes, the part before " - " becomes the
// performer, the rest the title, and the underscore turns into a space.
TEST_F(Music, PickKeepMuteAndShareTheSong)
{
    picker.answer(QStringList{song("Some_Band - Night Drive.mp3")});
    addMusic();
    ASSERT_TRUE(sheetOpen());
    EXPECT_EQ(window.findChild<ui::TextField *>("song-title")->text(), "Night Drive");
    EXPECT_EQ(window.findChild<ui::TextField *>("song-performer")->text(), "Some Band");
    ASSERT_NE(songs.last(), nullptr);
    EXPECT_TRUE(songs.last()->playing) << "the sheet starts the preview";
    // The outer spaces are there to be trimmed when the song is kept.
    window.findChild<ui::TextField *>("song-title")->setText("  Night Drive (live) ");
    press("song-done");
    ASSERT_TRUE(sheetClosed());
    ASSERT_TRUE(page->music()->song());
    EXPECT_EQ(page->music()->song()->title, "Night Drive (live)");
    EXPECT_EQ(page->music()->player()->length(), 3min);
    ASSERT_TRUE(chip() && chip()->isVisible());
    EXPECT_EQ(chip()->label(), "Night Drive (live) · Some Band");
    // running() is not the number of players sounding: a paused one still counts, as the replace
    // test shows. One here means the page has a single player after the sheet closed.
    EXPECT_EQ(songs.running(), 1);
    EXPECT_TRUE(songs.last()->playing);

    QTest::mouseClick(chip(), Qt::LeftButton, {}, chip()->muteRect().center());
    EXPECT_TRUE(chip()->muted());
    EXPECT_FALSE(songs.last()->playing);
    QTest::mouseClick(chip(), Qt::LeftButton, {}, chip()->muteRect().center());
    EXPECT_FALSE(chip()->muted());
    EXPECT_TRUE(songs.last()->playing);

    // Refused once, then up: both posts carry the same song, and nothing is left behind.
    service.once("POST", "/v1/stories", FakeReply::error(409, "busy"));
    // The one-time refusal answers the first post, and this standing reply answers the second.
    service.on("POST", "/v1/stories", FakeReply::json(QJsonObject{{"id", 7}, {"media", QJsonObject{{"id", "m1"}, {"kind", "photo"}}},
                                                                  {"created_at", "2027-01-01T00:00:00Z"},
                                                                  {"expires_at", "2027-01-02T00:00:00Z"}}));
    press("editor-share");
    // Not being busy is also true before the share gets going, so the wait asks for a message as
    // well.
    ASSERT_TRUE(test::waitUntil([&] { return !page->state().busy() && !said().isEmpty(); }, 5s));
    EXPECT_TRUE(songs.last()->playing) << "a refused share plays the song again";
    EXPECT_EQ(songCopies().size(), 1) << "the song waits for the next try";
    press("editor-share");
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }, 5s));
    QList<QJsonObject> music;
    // The stories list is fetched from the same path, so only the posts are gathered.
    for (const FakeRequest &request : service.requestsTo("/v1/stories"))
        if (request.method == "POST")
            music.append(request.json().toObject().value("music").toObject());
    ASSERT_EQ(music.size(), 2);
    // Comparing the whole objects catches any field that changes between the two tries, not just
    // the three checked below.
    EXPECT_EQ(music[0], music[1]);
    EXPECT_EQ(music[0].value("title"), "Night Drive (live)");
    EXPECT_EQ(music[0].value("performer"), "Some Band");
    EXPECT_EQ(music[0].value("start"), 0.0);
    // The route's result can be done while the widget still exists. The players are counted only
    // after the page is really deleted, which the QPointer shows by turning null.
    QPointer<MediaEditorScreen> closing(page);
    ASSERT_TRUE(test::waitUntil([&] { return !closing; }, 3s));
    EXPECT_EQ(songs.live, 0);
    EXPECT_TRUE(test::waitUntil([&] { return songCopies().isEmpty(); }, 2s)) << songCopies().join(",").toStdString();
}

TEST_F(Music, ReplaceTwiceThenDismissKeepsTheFirstSongFromItsStart)
{
    picker.answer(QStringList{song("first.mp3")});
    addMusic();
    ASSERT_TRUE(sheetOpen());
    press("song-done");
    ASSERT_TRUE(sheetClosed());
    // This player stays with the page through both replacements, so the pointer is good to the end
    // of the test.
    test::ToySong *first = songs.last();
    const QStringList kept = songCopies();
    ASSERT_EQ(kept.size(), 1);

    // A click near the chip's left end, away from the mute area, opens the sheet for the kept
    // song.
    QTest::mouseClick(chip(), Qt::LeftButton, {}, QPoint(20, chip()->height() / 2));
    ASSERT_TRUE(sheetOpen());
    auto *track = window.findChild<QWidget *>("song-track");
    ASSERT_NE(track, nullptr);
    mouse(track, QEvent::MouseButtonPress, track->width() / 2.0);
    mouse(track, QEvent::MouseButtonRelease, track->width() / 2.0); // moves the start
    EXPECT_NE(first->start, 0ms);
    picker.answer(QStringList{song("second.mp3")});
    press("song-replace");
    // The old sheet may still be up and would satisfy sheetOpen() at once, so the new player is
    // awaited first.
    ASSERT_TRUE(test::waitUntil([&] { return songs.made.size() == 2; }, 3s));
    ASSERT_TRUE(sheetOpen());
    EXPECT_FALSE(first->playing) << "the present song waits while another is tried";
    picker.answer(QStringList{song("third.mp3")});
    press("song-replace");
    ASSERT_TRUE(test::waitUntil([&] { return songs.made.size() == 3; }, 3s));
    ASSERT_TRUE(sheetOpen());
    // The two are the paused first song and the third; the second had to be released for the count
    // to fit.
    EXPECT_EQ(songs.running(), 2) << "the second pick went when the third came";
    dismissSheet();
    ASSERT_TRUE(sheetClosed());
    ASSERT_TRUE(test::waitUntil([&] { return songs.running() == 1; }, 2s));
    EXPECT_EQ(page->music()->song()->fileName, "first.mp3");
    // Both the page's record and the player must return to zero, since the tap on the track had
    // moved the player's start.
    EXPECT_EQ(page->music()->song()->start, 0ms);
    EXPECT_EQ(first->start, 0ms) << "the player goes back to where the song started";
    EXPECT_TRUE(first->playing);
    // Equal names prove that the first song's own copy survived and that both later copies went.
    EXPECT_TRUE(test::waitUntil([&] { return songCopies() == kept; }, 2s)) << songCopies().join(",").toStdString();
}

TEST_F(Music, RemovingTheFirstPickAndFailuresLeaveNoSong)
{
    picker.answer(QStringList{song("gone.mp3")});
    addMusic();
    ASSERT_TRUE(sheetOpen());
    // The song was never kept, so removing it leaves nothing to fall back to: no song, no player
    // and no copy.
    press("song-remove");
    ASSERT_TRUE(sheetClosed());
    EXPECT_FALSE(page->music()->song());
    EXPECT_EQ(songs.running(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return songCopies().isEmpty(); }, 2s));

    picker.answer(test::FakeFilePicker::Fail{});
    addMusic();
    ASSERT_TRUE(test::waitUntil([&] { return said() == "Couldn't open your music. Try again."; }, 2s));

    picker.answer(QStringList{song("notes.txt")});
    addMusic();
    // The text differs from the previous failure's, so a message still on show cannot end this
    // wait early.
    ASSERT_TRUE(test::waitUntil([&] { return said() == "That song can't be played. Try another one."; }, 2s));
    EXPECT_FALSE(sheet());
    EXPECT_EQ(songs.running(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return songCopies().isEmpty(); }, 2s));

    picker.answer(QStringList{}); // cancelled: nothing at all
    addMusic();
    // A cancelled pick gives no sign to wait for, hence a fixed pause before checking that nothing
    // happened.
    QTest::qWait(50);
    EXPECT_FALSE(sheet());
    EXPECT_FALSE(page->music()->song());
}

TEST_F(Music, TheSheetMovesItsWindowWithinTheSong)
{
    picker.answer(QStringList{song("long.mp3")});
    addMusic();
    ASSERT_TRUE(sheetOpen());
    auto *track = window.findChild<QWidget *>("song-track");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(text("song-starts"), "Starts at 0:00");
    EXPECT_EQ(text("song-window"), "Drag to choose 15 seconds");
    const double W = track->width();
    // With the start at 0:00, x = 10 lies on the window itself, so the press takes hold of it
    // without a jump. Moving out by 4 and back must bring it to 0:00 again, and the label shows
    // the range while it is held.
    mouse(track, QEvent::MouseButtonPress, 10);
    mouse(track, QEvent::MouseMove, 14);
    mouse(track, QEvent::MouseMove, 10); // held where it was taken
    EXPECT_EQ(text("song-window"), QStringLiteral("0:00 – 0:15"));
    // The start is limited to the song's length less the window: 180 − 15 = 165 s, shown as 2:45.
    mouse(track, QEvent::MouseMove, W * 3);
    EXPECT_EQ(text("song-starts"), "Starts at 2:45");
    EXPECT_EQ(text("song-window"), QStringLiteral("2:45 – 3:00"));
    mouse(track, QEvent::MouseButtonRelease, W * 3);
    EXPECT_EQ(text("song-window"), "Drag to choose 15 seconds");
    ASSERT_TRUE(test::waitUntil([&] { return songs.last()->start == 165s; }, 2s));
    EXPECT_GE(haptics.fake->clicks, 2) << "the tap on the pill and the settle";

    // A press outside the window makes it jump to centre on the pointer: far left stops at 0:00.
    mouse(track, QEvent::MouseButtonPress, 10);
    mouse(track, QEvent::MouseMove, -W);
    EXPECT_EQ(text("song-starts"), "Starts at 0:00");
    mouse(track, QEvent::MouseButtonRelease, -W);

    // A tap in the middle centres the window there: 1:22.5.
    mouse(track, QEvent::MouseButtonPress, W / 2);
    mouse(track, QEvent::MouseButtonRelease, W / 2);
    // Half of 180 s is 90 s, and the window starts half its own length earlier: 90 − 7.5 = 82.5 s.
    // The label drops the half second.
    ASSERT_TRUE(test::waitUntil([&] { return songs.last()->start == 82500ms; }, 2s)) << songs.last()->start.count();
    EXPECT_EQ(text("song-starts"), "Starts at 1:22");
    EXPECT_TRUE(songs.last()->playing) << "the clip restarts at the new start";
    dismissSheet();
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(songs.running(), 0);
}

TEST_F(Music, ShortAndUnknownSongsShowNoTrack)
{
    for (const auto &[length, line] : {std::pair{std::optional<std::chrono::milliseconds>(12s), "The whole song plays with the story."},
                                       std::pair{std::optional<std::chrono::milliseconds>(), "The story plays the song from the start."}}) {
        // Set before the pick, so that the player made for it has this length. 12 s is shorter
        // than the 15 s window and the empty value stands for an unknown length; neither leaves a
        // start to choose.
        songs.length = length;
        picker.answer(QStringList{song("short.mp3")});
        addMusic();
        ASSERT_TRUE(sheetOpen());
        EXPECT_EQ(window.findChild<QWidget *>("song-track"), nullptr);
        bool found = false;
        for (ui::Text *t : sheet()->findChildren<ui::Text *>())
            found = found || t->text() == QLatin1String(line);
        EXPECT_TRUE(found) << line;
        // Dismissing a first pick keeps no song, so the next round can start from the add button
        // again.
        dismissSheet();
        ASSERT_TRUE(sheetClosed());
    }
    EXPECT_EQ(songs.running(), 0);
}

TEST_F(Music, ThePageGoingAwayWhileTheSheetIsOpenReleasesTheCandidate)
{
    picker.answer(QStringList{song("late.mp3")});
    addMusic();
    ASSERT_TRUE(sheetOpen());
    ASSERT_EQ(songCopies().size(), 1);
    // Takes the page's route out from under the sheet, which stays open on top of it.
    navigator->removeRoute(navigator->routeOf(page));
    QPointer<MediaEditorScreen> closing(page);
    ASSERT_TRUE(test::waitUntil([&] { return !closing; }, 3s));
    EXPECT_EQ(songs.running(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return songCopies().isEmpty(); }, 2s)) << songCopies().join(",").toStdString();
    // The page is deleted by now, so from here the test touches only the window, the navigator and
    // the songs.
    press("song-done"); // the sheet outlived its page: keeping now writes nowhere
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(songs.live, 0);
}

} // namespace

namespace {

// Saves screenshots in both themes and compares them with nothing; the checks cover only the sheet
// opening and closing.
TEST_F(Music, Pictures)
{
    const QString shots = QStringLiteral(QUILLMAR_EDITOR_SHOTS);
    QDir().mkpath(shots);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const QString suffix = brightness == Brightness::Dark ? "-dark.png" : "-light.png";
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(400);
        // The song kept in the light round is still there in the dark one, which therefore opens
        // the sheet from the chip instead of picking again.
        if (!page->music()->song()) {
            window.grab().save(QDir(shots).filePath("story-add-music" + suffix));
            picker.answer(QStringList{song("Some_Band - Night Drive.mp3")});
            addMusic();
        } else {
            QTest::mouseClick(chip(), Qt::LeftButton, {}, QPoint(20, chip()->height() / 2));
        }
        ASSERT_TRUE(sheetOpen());
        QTest::qWait(300);
        window.grab().save(QDir(shots).filePath("song-sheet" + suffix));
        press("song-done");
        ASSERT_TRUE(sheetClosed());
        QTest::qWait(300);
        window.grab().save(QDir(shots).filePath("story-song-chip" + suffix));
    }
    // The theme is shared by the whole process, so later tests get the light one back.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

} // namespace
