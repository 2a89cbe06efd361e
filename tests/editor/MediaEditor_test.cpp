// The media editor screen against the fake service: Done hands back its result, Share posts the
// story with its link and poll records and reports progress, a refused and a failed post keep
// the caption and the items (and a second Share goes up), leaving asks only when there are
// edits, undo and redo, nothing reacts while busy, and a page closed during a wait changes nothing.
#include "editor/StageFixture.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "screens/media/EditorKit.h"
#include "screens/media/MediaEditorScreen.h"
#include "state/ChatStore.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"

#include "support/FakeHaptics.h"
#include "support/FakeMediaCache.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;

namespace {

// The body of an accepted story post. Its media id "m1" matches the one the fake upload hands out,
// and one test sends this same body cut off half way to stand for a lost connection.
QJsonObject storyAnswer()
{
    return QJsonObject{{"id", 7}, {"media", QJsonObject{{"id", "m1"}, {"kind", "photo"}}},
                       {"created_at", "2027-01-01T00:00:00Z"}, {"expires_at", "2027-01-02T00:00:00Z"}};
}

// Members are built from top to bottom and destroyed in reverse, so their order counts: the store
// takes references to the API client and the media cache above it, and window and navigator are
// read from the host. The host goes down before the store and the client, so pages still open
// never outlive what needs() points them to.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The outbox is a folder on disk, and some tests compare its whole listing, so one file
        // left by an earlier test would fail them.
        QDir(outboxDir()).removeRecursively();
        // Each test has its own service and so its own address. The reset follows the new value,
        // so that client info from an earlier test is not carried over.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        // Standing replies for the routes these tests share. A test that needs another answer
        // registers its own for the same route, as the busy test does with a slow upload.
        service.on("POST", "/v1/debug/log", FakeReply::raw(204, ""));
        service.on("POST", "/v1/media", FakeReply::json(QJsonObject{{"id", "m1"}, {"kind", "photo"}}));
        service.on("GET", "/v1/stories", FakeReply::json(QJsonObject{{"groups", QJsonArray{}}, {"mine", QJsonArray{}}}));
        // A fatal failure in SetUp keeps the test body from running, so no test clicks in a window
        // that never showed.
        ASSERT_TRUE(host.exposed);
    }

    EditorNeeds needs() { return EditorNeeds{&store, &api, nullptr, {}}; }

    // The story editor on a fresh outbox photo, pushed as the story composer does.
    MediaEditorScreen *openStory()
    {
        // Each call makes a new outbox file and overwrites the member, so after a second openStory
        // the member names the second photo.
        photo = test::outboxPhoto(60, 80);
        auto *page = new MediaEditorScreen(photo, std::nullopt, true, needs());
        ui::PopupOptions options;
        // Escape is left to the page, which has to choose between leaving the drawing tool,
        // asking, and closing. A popup that closed itself on Escape would skip that choice.
        options.popOnEscape = false;
        options.barrierOpacity = 0;
        options.place = [](const QRect &area, QWidget *) { return area; };
        // The result is replaced on each push, so gone() speaks of the page opened last.
        result = navigator->pushPopup(page, options);
        settle(page);
        return page;
    }

    // Waits for three things: the picture's proportions are known, the stage has a width, and the
    // navigator has stopped moving. Clicks aim at widget centres, so they need the final layout.
    // The assertion inside ends only this helper; the test calling it goes on.
    void settle(MediaEditorScreen *page)
    {
        ASSERT_TRUE(test::waitUntil([&] { return page->state().aspect() && page->stage()->width() > 0 && !navigator->isTransitioning(); }, 5s));
    }

    // Gives null when the page has no such child, which tests use to show that a control is not
    // offered.
    template<typename T = QWidget>
    T *find(QWidget *page, const char *name)
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    void click(QWidget *target)
    {
        // Returns from click() alone: a missing button is recorded as a failure and the test
        // carries on without the click.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    bool gone() { return result.isDone(); }
    QString message(MediaEditorScreen *page) { return page->messages()->currentText(); }

    test::FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }};
    test::FakeMediaCache media;
    ChatStore store{api, media};
    test::NavigatorWindow host;
    QWidget &window = host.window;
    ui::Navigator *navigator = host.navigator;
    ui::RouteResult result;
    LocalAttachment photo;
};

// Goes through editMedia itself instead of openStory, since the subject is what the caller gets
// back: an equal attachment without edits, a new file with them.
TEST_F(Editor, DoneHandsBackTheEditedPhotoOrTheSameOneWithoutEdits)
{
    photo = test::outboxPhoto(60, 80);
    auto unchanged = editMedia(navigator, photo, std::nullopt, needs());
    MediaEditorScreen *page = nullptr;
    // editMedia returns a task and no page, so the page is looked up in the window by its type.
    ASSERT_TRUE(test::waitUntil([&] { return (page = window.findChild<MediaEditorScreen *>()) != nullptr; }, 2s));
    settle(page);
    EXPECT_EQ(find<QLabel>(page, "editor-hint")->text(), "Tap the picture to write on it");
    EXPECT_EQ(find(page, "editor-link"), nullptr) << "links and polls are for stories";
    ASSERT_NE(find(page, "editor-crop"), nullptr);
    click(find(page, "editor-done"));
    EXPECT_EQ(test::run(std::move(unchanged)), photo);
    // The pointer turns null once the first page is destroyed. Without this wait the next search
    // by type could find the old page, still closing, instead of the new one.
    QPointer<MediaEditorScreen> first(page);
    ASSERT_TRUE(test::waitUntil([&] { return !first; }, 3s));

    auto edited = editMedia(navigator, photo, std::nullopt, needs());
    ASSERT_TRUE(test::waitUntil([&] { return (page = window.findChild<MediaEditorScreen *>()) != nullptr; }, 2s));
    settle(page);
    page->state().addEmoji(QStringLiteral("😀"));
    EXPECT_EQ(find<QLabel>(page, "editor-hint")->text(), "Pinch to size and turn. Drag to the bin to remove.");
    click(find(page, "editor-done"));
    const std::optional<LocalAttachment> out = test::run(std::move(edited));
    ASSERT_TRUE(out);
    EXPECT_NE(out->path, photo.path);
    EXPECT_EQ(out->kind, "photo");
    // Only the export is left: the outbox photo it replaced has been deleted.
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(out->path)});
}

TEST_F(Editor, ShareSendsTheStoryWithItsCardsAndShowsProgress)
{
    service.on("POST", "/v1/stories", FakeReply::json(storyAnswer()));
    MediaEditorScreen *page = openStory();
    EditorState &state = page->state();
    StoryWidget link;
    link.url = "https://example.com/menu";
    // Centres are fractions of the stage, so 0.25 set here must come back unchanged as the posted
    // x.
    state.putLink(link)->centre = QPointF(0.25, 0.2);
    StoryWidget poll;
    poll.question = "Tea?";
    poll.options = {"Yes", "No"};
    const ItemPtr card = state.putPoll(poll);
    card->centre = QPointF(0.5, 0.7);
    card->angle = 0.5;
    // The spaces on both sides must be gone from the posted caption, which is compared with
    // "Lunch".
    QTest::keyClicks(page->caption(), "  Lunch  ");
    QList<std::optional<double>> progress;
    // Connected before the click, because the first value to be checked is the 0 that Share begins
    // with.
    QObject::connect(&state, &EditorState::progressChanged, [&] { progress.append(state.progress()); });
    click(find(page, "editor-share"));
    ASSERT_TRUE(test::waitUntil([&] { return gone(); }, 5s));
    QJsonObject posted;
    // The stories route also has a GET reply, so the method is checked before a body is taken.
    for (const FakeRequest &request : service.requestsTo("/v1/stories"))
        if (request.method == "POST")
            posted = request.json().toObject();
    EXPECT_EQ(posted.value("caption"), "Lunch");
    const QJsonArray widgets = posted.value("widgets").toArray();
    ASSERT_EQ(widgets.size(), 2);
    EXPECT_EQ(widgets[0].toObject().value("type"), "link");
    EXPECT_EQ(widgets[0].toObject().value("x"), 0.25);
    EXPECT_EQ(widgets[0].toObject().value("w"), 0.6) << "the record keeps its own width";
    EXPECT_EQ(widgets[1].toObject().value("type"), "poll");
    EXPECT_EQ(widgets[1].toObject().value("y"), 0.7);
    EXPECT_EQ(widgets[1].toObject().value("angle"), 0.5);
    EXPECT_EQ(widgets[1].toObject().value("options").toArray().size(), 2);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0.0) << "Share starts at 0";
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](auto p) { return p && *p > 0; })) << "the upload reported";
    EXPECT_FALSE(result.value()) << "a posted story hands nothing back";
}

TEST_F(Editor, ARefusedAndAFailedPostKeepTheStoryAndASecondShareGoesUp)
{
    // The once replies are used up in the order they are registered, then the standing one
    // answers: 400, 409, a cut-off body, and success on the fourth Share.
    service.once("POST", "/v1/stories", FakeReply::error(400, "too_long", QStringLiteral("The caption is too long")));
    service.once("POST", "/v1/stories", FakeReply::error(409, "busy"));
    // Cut off half way (a connection closed before the head would be sent again by the client).
    FakeReply dropped = FakeReply::json(storyAnswer());
    dropped.dropMidBody = true;
    service.once("POST", "/v1/stories", dropped);
    service.on("POST", "/v1/stories", FakeReply::json(storyAnswer()));
    MediaEditorScreen *page = openStory();
    EditorState &state = page->state();
    // Something painted: every Share exports a new photo from the one on the stage.
    state.addEmoji(QStringLiteral("😀"));
    StoryWidget poll;
    poll.question = "Tea?";
    poll.options = {"Yes", "No"};
    state.putPoll(poll);
    QTest::keyClicks(page->caption(), "Lunch");
    // In the order of the replies: the server's own message is shown as it is, an error without a
    // message shows its code in brackets, and a broken transfer points to the connection.
    const QString expected[] = {"The caption is too long", "Couldn't share the story (busy).",
                                "Couldn't share the story. Check your connection."};
    for (const QString &text : expected) {
        click(find(page, "editor-share"));
        ASSERT_TRUE(test::waitUntil([&] { return !state.busy() && !message(page).isEmpty(); }, 8s))
            << text.toStdString() << " busy " << state.busy() << " shown " << message(page).toStdString() << " posts "
            << service.requestsTo("/v1/stories").size();
        EXPECT_EQ(message(page), text);
        // Hidden so that the next round, which waits for a message that is not empty, cannot be
        // satisfied by this one.
        page->messages()->hideCurrent();
        EXPECT_EQ(page->caption()->toPlainText(), "Lunch");
        EXPECT_EQ(state.items().size(), 2u);
        EXPECT_FALSE(gone());
        EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(photo.path)}) << "the try's export went, the photo stays";
    }
    click(find(page, "editor-share"));
    ASSERT_TRUE(test::waitUntil([&] { return gone(); }, 8s));
    // Three failed tries and one success. Exactly four also shows that the client did not repeat
    // the cut-off post by itself.
    EXPECT_EQ(std::count_if(service.requests().begin(), service.requests().end(),
                            [](const FakeRequest &r) { return r.method == "POST" && r.route() == "/v1/stories"; }),
              4);
    EXPECT_FALSE(QFile::exists(photo.path)) << "posted: the photo the export replaced goes";
}

TEST_F(Editor, LeavingAsksOnlyWhenThereAreEdits)
{
    MediaEditorScreen *page = openStory();
    QTest::keyClicks(page->caption(), "just words");
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return gone(); }, 3s)) << "a caption alone is no edit";
    EXPECT_TRUE(QFile::exists(photo.path)) << "the caller's photo is the caller's";

    page = openStory();
    StoryWidget poll;
    poll.question = "Tea?";
    poll.options = {"Yes", "No"};
    page->state().putPoll(poll);
    // Back while drawing only leaves the drawing tool.
    page->state().setDrawingTool(true);
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(page->state().drawingTool());
    QTest::keyClick(page, Qt::Key_Escape);
    ui::AlertContent *alert = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (alert = window.findChild<ui::AlertContent *>()) != nullptr; }, 3s));
    auto buttons = alert->findChildren<QWidget *>();
    QWidget *keep = nullptr, *discard = nullptr;
    for (QWidget *b : buttons) {
        if (b->accessibleName() == "Keep editing")
            keep = b;
        if (b->accessibleName() == "Discard")
            discard = b;
    }
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(discard, nullptr);
    click(keep);
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // mistaken close time to show.
    QTest::qWait(400);
    EXPECT_FALSE(gone());
    find<RoundIconButton>(page, "editor-close")->tap();
    // Visibility is checked too, since the first alert may still exist while it is going away.
    ASSERT_TRUE(test::waitUntil([&] { return (alert = window.findChild<ui::AlertContent *>()) && alert->isVisible(); }, 3s));
    // Looked up again because the earlier pointer belongs to the first alert.
    for (QWidget *b : alert->findChildren<QWidget *>())
        if (b->accessibleName() == "Discard")
            discard = b;
    click(discard);
    ASSERT_TRUE(test::waitUntil([&] { return gone(); }, 3s));
}

TEST_F(Editor, UndoAndRedoFollowTheStrokes)
{
    test::HapticsScope haptics;
    MediaEditorScreen *page = openStory();
    EditorState &state = page->state();
    find<RoundIconButton>(page, "editor-draw")->tap();
    ASSERT_TRUE(state.drawingTool());
    // Both buttons are looked up on each call, so no pointer is kept across changes to the tool
    // bar.
    auto undo = [&] { return find<RoundIconButton>(page, "editor-undo"); };
    auto redo = [&] { return find<RoundIconButton>(page, "editor-redo"); };
    EXPECT_FALSE(undo()->isActive());
    EXPECT_FALSE(redo()->isActive());
    for (int i = 0; i < 2; ++i) {
        state.drawDown({10, 10}, 1);
        state.drawMove({60, 60}, 1);
        state.drawUp(1);
    }
    EXPECT_TRUE(undo()->isActive());
    undo()->tap();
    EXPECT_EQ(state.strokes().size(), 1u);
    EXPECT_TRUE(redo()->isActive());
    EXPECT_EQ(haptics.fake->clicks, 1);
    redo()->tap();
    EXPECT_EQ(state.strokes().size(), 2u);
    // Leaves one stroke and one to redo, so the new stroke that follows has something to clear. It
    // is pressed and released without a move.
    undo()->tap();
    state.drawDown({10, 10}, 1);
    state.drawUp(1);
    EXPECT_FALSE(redo()->isActive()) << "a new stroke ends redo";
    click(find(page, "editor-draw-done"));
    EXPECT_FALSE(state.drawingTool());
}

TEST_F(Editor, NothingReactsWhileBusyAndAPageClosedDuringTheWaitChangesNothing)
{
    FakeReply slow = FakeReply::json(QJsonObject{{"id", "m1"}, {"kind", "photo"}});
    // Holds the upload for 800 ms, the span in which the page is busy and the checks below must
    // run.
    slow.headDelay = 800ms;
    service.on("POST", "/v1/media", slow);
    service.on("POST", "/v1/stories", FakeReply::json(storyAnswer()));
    MediaEditorScreen *page = openStory();
    EditorState &state = page->state();
    // Makes an edit, so leaving would normally ask. The missing alert further down therefore comes
    // from being busy, not from an unedited page.
    state.addEmoji(QStringLiteral("😀"));
    click(find(page, "editor-share"));
    // Once the upload has reached the service, Share is past its export and waiting on the delayed
    // reply.
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/media").size() == 1; }, 5s));
    EXPECT_TRUE(state.busy());
    EXPECT_FALSE(page->caption()->isEnabled());
    for (const char *name : {"editor-crop", "editor-link", "editor-poll", "editor-sticker", "editor-text", "editor-draw"})
        EXPECT_FALSE(find<RoundIconButton>(page, name)->isActive()) << name;
    click(find(page, "editor-share"));
    page->close();
    QTest::keyClick(page, Qt::Key_Escape);
    // Long enough for a wrong reaction to show, yet far below the 800 ms delay, so the page is
    // still busy.
    QTest::qWait(100);
    EXPECT_FALSE(gone());
    EXPECT_EQ(window.findChild<ui::AlertContent *>(), nullptr);

    // The page goes while the upload waits: what comes back later touches nothing.
    navigator->removeRoute(navigator->topRoute());
    // Longer than the reply's delay, so the answer arrives while the test still runs and the page
    // is already gone.
    QTest::qWait(1200);
    EXPECT_EQ(service.requestsTo("/v1/media").size(), 1) << "one Share only";
}

} // namespace
