// The gallery's actions against a store filled through the fake service: the rights (message ×
// chat × user) deciding each menu's entries in order, the "Edit and send" button, delete for me
// and for everyone (the gallery closing, a refusal keeping it open with the service's words),
// forward opening the chooser with the one message, reply closing the gallery first; share
// handing the share layer a copy of its own type with the share text; copying the picture; and
// the share copies' folder: its type table, its sweep, which follows no link. Pictures of the top
// bar with its More menu and of the right-click menu, light and dark.
#include "screens/media/ViewerActions.h"

#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "platform/ShareCopy.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "screens/media/MediaGalleryScreen.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/SearchLine.h"
#include "widgets/ChatPickList.h"
#include "util/Links.h"

#include "editor/EditorFixtures.h"
#include "media/ViewerFixture.h"
#include "state/ChatStoreFixture.h"
#include "support/FakeShareLayer.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

QString nowIso(int minutesAgo = 0)
{
    // Counts back from now in UTC, so a message keeps its age relative to the test run. A fixed
    // date would drift past the time limits on editing.
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs);
}

// A media message of the chat: "photo", "video", "animated" or "sticker".
QJsonObject itemJson(qint64 chat, std::optional<qint64> seq, qint64 sender, const QString &what = "photo",
                     int minutesAgo = 1, const QString &text = {})
{
    // The insert below replaces the created_at that messageJson() may have set. The age matters:
    // the rights test tells a photo one minute old from one 180 minutes old.
    QJsonObject m = messageJson(chat, seq, sender, text);
    m.insert("created_at", nowIso(minutesAgo));
    // An animated item is a video in both kinds and differs only by its flag. A sticker is a
    // sticker as a message but a photo as media.
    const bool video = what == "video" || what == "animated";
    m.insert("kind", video ? "video" : what == "sticker" ? "sticker" : "photo");
    // The id joins chat and number, as in f1_2, so the same number in two chats gives different
    // files. A message without a number gets 0.
    m.insert("media", QJsonObject{{"id", QString("f%1_%2").arg(chat).arg(seq.value_or(0))},
                                  {"kind", video ? "video" : "photo"}, {"size", 100}, {"width", 40}, {"height", 30},
                                  {"animated", what == "animated"}, {"mime", video ? "video/mp4" : "image/jpeg"},
                                  {"name", video ? "clip.mp4" : "p.jpg"}});
    return m;
}

// What a menu offers, its groups joined by "|".
QString keysOf(const std::vector<ui::MenuItem> &items)
{
    QStringList out;
    for (const ui::MenuItem &item : items) {
        // The bar goes before the item that opens a group, so save followed by editphoto with a
        // separator and replacephoto without one reads "save | editphoto replacephoto".
        if (item.separatorBefore)
            out << "|";
        out << item.id.toString();
    }
    return out.join(' ');
}

QString keysOf(const ui::ContextGroups &groups)
{
    return contextKeys(groups);
}

// Adds a window, a file cache and the gallery to the store fixture. A test calls hold() first,
// which fills the store, then held() to fetch a message and open() to show it; held() and open()
// depend on the store that hold() brought online.
class ViewerActionsTest : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        ASSERT_TRUE(host.exposed);
        picture = home.filePath("seen.jpg");
        // The picture is 40 by 30, the size itemJson() states, and the copy test recognises it by
        // that size. Putting its path in cache.file makes the cache have a file; tests reset that
        // field to play a failed load.
        writeFile(picture, jpegOf(quadrants(40, 30)));
        cache.file = picture;
    }
    void TearDown() override
    {
        // The gallery holds a reference to the store, so it must go before the base class takes
        // its own state down.
        gallery.reset();
        ChatStoreTest::TearDown();
        qputenv("QUILLMAR_HOME", previousHome);
        qputenv("XDG_CACHE_HOME", previousCache);
    }
    // The chats 1 (private), 2 (group, a member), 3 (channel, read only), 4 (channel, admin with
    // "edit"), 5 (notes), each holding the given messages.
    void hold(const QList<QJsonObject> &messages)
    {
        // The chat list has to be in place before startOnline(), which fetches from the service.
        // Each of the five chats then gets its own page, an empty one if no message names it, so
        // that loading never meets an unregistered route.
        serviceChats = QJsonArray{chatJson(1, "private", 9, std::nullopt, 9), chatJson(2, "group", 9),
                                  chatJson(3, "channel", 9), chatJson(4, "channel", 9), chatJson(5, "private", 9)};
        for (qint64 chat = 1; chat <= 5; ++chat) {
            QJsonArray page;
            for (const QJsonObject &m : messages)
                if (m["chat_id"].toInteger() == chat)
                    page.append(m);
            service.on("GET", QString("/v1/chats/%1/messages").arg(chat), FakeReply::json(page));
        }
        // The store goes online as user 42, which is why sender 42 stands for "my" messages in the
        // tests and 7 or 9 for somebody else's.
        startOnline(42);
        // Role, rights and the notes mark are set on the chats already in the store, so this has
        // to come after startOnline(). The admin's list holds edit and post but no right to
        // delete, and the menu expected for chat 4 has no delete.
        editChat(4, [](Chat &c) {
            c.myRole = "admin";
            c.myRights = QStringList{"edit", "post"};
        });
        editChat(5, [](Chat &c) { c.notes = true; });
        for (qint64 chat = 1; chat <= 5; ++chat)
            run(store->room(chat)->loadMessages());
    }
    // Comparing optionals means that nullopt finds the message without a number, the one not
    // accepted yet. A missing message gives a null pointer, which callers must rule out before
    // using it.
    MessagePtr held(qint64 chat, std::optional<qint64> seq)
    {
        for (const MessagePtr &m : store->room(chat)->messages())
            if (m->seq == seq)
                return m;
        return nullptr;
    }
    ViewerDeps deps() { return ViewerDeps{*store, api, cache, &photos, {}}; }
    MediaGalleryScreen *open(MessagePtr start)
    {
        MediaGalleryScreen::Deps d{*store, api, cache, photos, {}};
        // The new gallery is built before the assignment destroys the one from an earlier call.
        // The closed flag is cleared only after that, so it speaks for the new gallery alone.
        gallery = std::make_unique<MediaGalleryScreen>(std::move(d), std::move(start), host.place);
        gallery->setGeometry(host.place->rect());
        gallery->show();
        closed = false;
        gallery->setOnClosed([this] { closed = true; });
        return gallery.get();
    }

    QTemporaryDir home;
    QByteArray previousHome, previousCache;
    ViewerWindow host;
    FileCache cache{api};
    PhotoLoader photos{api, home.filePath("photos")};
    std::unique_ptr<MediaGalleryScreen> gallery;
    bool closed = false;
    QString picture;
};

TEST_F(ViewerActionsTest, TheRightsDecideEachMenusEntriesInOrder)
{
    // The last number is the age in minutes: 180 is past the two-hour limit for chat 2, while 600
    // and 900 show that the admin's channel and the notes allow changes to much older photos.
    hold({itemJson(1, std::nullopt, 42), itemJson(1, 2, 42), itemJson(1, 3, 42, "video"),
          itemJson(1, 4, 42, "animated"), itemJson(1, 5, 9, "sticker"), itemJson(2, 2, 42, "photo", 180),
          itemJson(2, 3, 42), itemJson(3, 2, 7), itemJson(4, 2, 7, "photo", 600), itemJson(5, 2, 42, "photo", 900)});
    // An empty callback is enough, since the menus depend only on whether one was given.
    const auto reply = [](MessagePtr) {};
    struct Case {
        const char *what;
        qint64 chat;
        std::optional<qint64> seq;
        bool withReply;
        QString more, context;
        bool editAndSend;
    };
    // The menu entry editphoto and the "Edit and send" button follow different rules: my recent
    // group photo has the entry but no button, while a video in the private chat has the button
    // but no entry. Do not derive one column from the other.
    const QList<Case> cases{
        {"not accepted yet", 1, std::nullopt, true, "save | share sticker", "copyimage save", false},
        {"my recent photo", 1, 2, true, "save | editphoto replacephoto | reply forward share sticker | delete",
         "copyimage save | reply forward | delete", true},
        {"no reply given", 1, 2, false, "save | editphoto replacephoto | forward share sticker | delete",
         "copyimage save | forward | delete", true},
        {"a video", 1, 3, true, "save | reply forward share | delete", "save | reply forward | delete", true},
        {"an animated photo", 1, 4, true, "save | reply forward share | delete", "save | reply forward | delete",
         true},
        {"a sticker of theirs", 1, 5, true, "save | reply forward share sticker | delete",
         "copyimage save | reply forward | delete", true},
        {"my group photo past two hours", 2, 2, true, "save | reply forward share sticker | delete",
         "copyimage save | reply forward | delete", false},
        {"my recent group photo", 2, 3, true, "save | editphoto replacephoto | reply forward share sticker | delete",
         "copyimage save | reply forward | delete", false},
        {"a channel I read", 3, 2, true, "save | forward share sticker", "copyimage save | forward", false},
        {"an old post where I may edit", 4, 2, true,
         "save | editphoto replacephoto | reply forward share sticker", "copyimage save | reply forward", true},
        {"an old photo in my notes", 5, 2, true,
         "save | editphoto replacephoto | reply forward share sticker | delete",
         "copyimage save | reply forward | delete", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const MessagePtr m = held(c.chat, c.seq);
        ASSERT_NE(m, nullptr);
        // The empty std::function gives both branches a common type, and it is what "no reply
        // given" means: reply then vanishes from both menus.
        const ViewerItem item = ViewerItem::of(m, c.withReply ? reply : std::function<void(MessagePtr)>());
        const ViewerRights rights = viewerRights(*store, item);
        EXPECT_EQ(keysOf(viewerMoreEntries(rights, item)), c.more);
        EXPECT_EQ(keysOf(viewerContextEntries(rights, item)), c.context);
        MediaGalleryScreen *screen = open(m);
        // isVisibleTo() asks whether the button is hidden relative to the screen, so the answer
        // does not depend on the window being shown. An item whose rights say it does not exist
        // never gets the button.
        EXPECT_EQ(screen->actions()->editButton()->isVisibleTo(screen), c.editAndSend && rights.exists);
    }

    // A chat the store does not know: nothing that needs it.
    ChatMessage stray = *held(1, 2);
    stray.chatId = 99;
    const ViewerItem lost = ViewerItem::of(std::make_shared<const ChatMessage>(stray), reply);
    EXPECT_EQ(keysOf(viewerMoreEntries(viewerRights(*store, lost), lost)), "save | share sticker");
}

TEST_F(ViewerActionsTest, DeleteForMeOrEveryoneClosesTheGalleryAndARefusalKeepsIt)
{
    hold({itemJson(1, 2, 42), itemJson(1, 3, 42), itemJson(1, 4, 42)});
    // Deleting for me is a POST to hide, for everyone a DELETE on the message itself. Message 4's
    // refusal carries the sentence that the notice must repeat word for word.
    service.on("POST", "/v1/chats/1/messages/hide", FakeReply::raw(204, ""));
    service.on("DELETE", "/v1/chats/1/messages/3", FakeReply::raw(204, ""));
    service.on("DELETE", "/v1/chats/1/messages/4",
               FakeReply::error(403, "too_late", QStringLiteral("This message can no longer be deleted")));
    struct Case {
        qint64 seq;
        const char *answer;
        const char *route;
        bool closes;
        QString notice;
    };
    const QList<Case> cases{
        {2, "choice-me", "/v1/chats/1/messages/hide", true, ""},
        {3, "choice-all", "/v1/chats/1/messages/3", true, ""},
        {4, "choice-all", "/v1/chats/1/messages/4", false, "This message can no longer be deleted"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seq);
        MediaGalleryScreen *screen = open(held(1, c.seq));
        // The flow is started but not yet awaited, because it stops at the sheet until someone
        // answers. Running it to its end before the click would wait for an answer that cannot
        // come.
        auto flow = runViewerAction(screen, deps(), "delete", ViewerItem::of(held(1, c.seq)));
        QWidget *sheet = host.waitFor<QWidget>("choice-sheet");
        ASSERT_NE(sheet, nullptr);
        QWidget *answer = sheet->findChild<QWidget *>(c.answer);
        ASSERT_NE(answer, nullptr);
        QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
        run(std::move(flow));
        // The routes differ between the rows, so a count of one also shows that the chosen answer
        // led to its own request.
        EXPECT_EQ(service.requestsTo(c.route).size(), 1);
        EXPECT_EQ(closed, c.closes);
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(host.notice(), c.notice);
        }
        // Lets the sheet's closing animation finish and the navigator return to its bottom page.
        // Otherwise the next round could find the old sheet and click on that.
        waitUntil([&] { return !host.navigator->isTransitioning() && host.navigator->depth() == 1; }, 2s);
    }
    EXPECT_TRUE(held(1, 4)) << "a refused delete keeps the message";
}

TEST_F(ViewerActionsTest, ForwardOpensTheChooserWithTheOneMessageAndReplyClosesFirst)
{
    hold({itemJson(1, 2, 9), itemJson(2, 3, 9)});
    MediaGalleryScreen *screen = open(held(1, 2));
    // Stays pending while the chooser is open; it is run to its end only after the chooser has
    // been popped.
    auto forward = runViewerAction(screen, deps(), "forward", ViewerItem::of(held(1, 2)));
    ForwardScreen *chooser = host.waitFor<ForwardScreen>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(chooser->listed().isEmpty());
    auto *bar = chooser->findChild<ui::AppBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), "Forward to") << "one message";
    // Chat 5 is the one hold() marked as notes, so the typed word must leave exactly that row.
    QTest::keyClicks(chooser->search(), "notes");
    EXPECT_EQ(chooser->list()->shown(), QList<qint64>{5}) << "the typed name narrows the list";
    // The row leads with the chat's avatar: a disc where the row's margin is blank.
    const QImage rows = chooser->list()->grab().toImage();
    const QRect row = chooser->list()->rowRect(0);
    // Compares two points at the same height, x = 20 where the avatar should be and x = 6 in the
    // margin. An undrawn avatar would give both the same background colour.
    EXPECT_NE(rows.pixelColor(16 + 4, row.top() + 30), rows.pixelColor(6, row.top() + 30)) << "an avatar is drawn";
    for (theme::Brightness b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(b);
        host.shot("forward-chooser");
    }
    // The theme is one object for the whole process, so it goes back to light for the tests that
    // follow.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    // Leaving the chooser without a choice ends the forward flow, so nothing is sent and the
    // gallery must still be open.
    host.navigator->pop();
    run(std::move(forward));
    EXPECT_FALSE(closed) << "the gallery stays while forwarding";

    QList<qint64> replied;
    // The callback records the message number only if the gallery has already reported closing,
    // else -1. The list {2} therefore shows the order of the two steps as well as a single call.
    run(runViewerAction(screen, deps(), "reply",
                        ViewerItem::of(held(1, 2), [&](MessagePtr m) { replied << (closed ? *m->seq : -1); })));
    EXPECT_EQ(replied, QList<qint64>{2}) << "the gallery closes, then the reply starts";
}

TEST_F(ViewerActionsTest, ShareHandsACopyOfItsOwnTypeWithTheShareText)
{
    // The download page is the build's setting; left empty, it is the web origin's "/download".
    qputenv("QUILLMAR_WEB_ORIGIN", "https://get.example");
    // The built-in page is a compile-time string, so the expected address is chosen the same way
    // here and the test holds for builds with and without that setting.
    const QString page = QStringLiteral(QUILLMAR_BUILT_DOWNLOAD_PAGE).isEmpty()
                             ? QStringLiteral("https://get.example/download")
                             : QStringLiteral(QUILLMAR_BUILT_DOWNLOAD_PAGE);
    EXPECT_EQ(Links::downloadPage(), page);
    // The spaces around the text are deliberate: the shared text must begin with "look at this",
    // trimmed at both ends.
    hold({itemJson(1, 2, 9, "photo", 1, "  look at this  ")});
    FakeShareLayer layer;
    MediaGalleryScreen *screen = open(held(1, 2));
    run(shareViewed(screen, cache, ViewerItem::of(held(1, 2))));
    ASSERT_EQ(layer.shared.size(), 1);
    EXPECT_EQ(layer.shared[0], "look at this\n\nShared from Quillmar. Get the app: " + page);
    ASSERT_EQ(layer.files.size(), 1);
    // The fake layer notes a file as its path, a space and its type. Splitting at the first space
    // works as long as the temporary path has none.
    const QString path = layer.files[0].section(' ', 0, 0);
    EXPECT_EQ(layer.files[0].section(' ', 1), "image/jpeg");
    EXPECT_TRUE(path.startsWith(home.filePath("cache"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Quillmar_"));
    EXPECT_TRUE(path.endsWith(".jpg"));
    // Qt's permission flags use one hexadecimal digit for each class of user, so 0x0077 covers
    // group and others. The mask is hexadecimal and not the octal 077 of chmod.
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, 0) << "the folder is the user's alone";

    // No file: the notice, and no copy.
    layer.shared.clear();
    layer.files.clear();
    // A file can come from the cache or from the message's own local copy, so both are taken away
    // to make loading fail.
    cache.file.reset();
    ChatMessage remote = *held(1, 2);
    remote.local.reset();
    // The copy of the first share is still in the folder, so the listing is compared before and
    // after instead of being expected empty.
    const QStringList before = QDir(QFileInfo(path).path()).entryList(QDir::Files);
    run(shareViewed(screen, cache, ViewerItem::of(std::make_shared<const ChatMessage>(remote))));
    EXPECT_EQ(host.notice(), "Couldn't load it. Check your connection.");
    EXPECT_TRUE(layer.files.isEmpty());
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), before);
    // With no text of its own the message starts directly with the app's line, without the blank
    // line that otherwise separates the two.
    EXPECT_EQ(Links::share(""), "Shared from Quillmar. Get the app: " + page);
    qunsetenv("QUILLMAR_WEB_ORIGIN");
}

TEST_F(ViewerActionsTest, TheDesktopPutsTheSharedFileAndTextOnTheClipboard)
{
    // The result is a raw pointer that the test takes over, since no clipboard receives it here.
    // The path has a space to show that it becomes a proper file URL.
    std::unique_ptr<QMimeData> data(fileShareData("words", "/tmp/a b.jpg"));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.jpg")});
    EXPECT_EQ(data->text(), "words");
}

TEST_F(ViewerActionsTest, CopyImagePutsThePictureOnTheClipboard)
{
    hold({itemJson(1, 2, 9)});
    MediaGalleryScreen *screen = open(held(1, 2));
    // The clipboard outlives single tests, so it is emptied first; a picture left there earlier
    // could otherwise pass for this one.
    QGuiApplication::clipboard()->clear();
    run(copyViewedPicture(screen, cache, ViewerItem::of(held(1, 2))));
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(40, 30));
    EXPECT_EQ(host.notice(), "Picture copied");

    cache.file.reset();
    ChatMessage remote = *held(1, 2);
    remote.local.reset();
    run(copyViewedPicture(screen, cache, ViewerItem::of(std::make_shared<const ChatMessage>(remote))));
    EXPECT_EQ(host.notice(), "Couldn't copy the picture. Check your connection.");
}

TEST_F(ViewerActionsTest, TheMoreMenuAndTheRightClickMenuAsAPersonSeesThem)
{
    hold({itemJson(1, 2, 42)});
    for (theme::Brightness b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(b);
        MediaGalleryScreen *screen = open(held(1, 2));
        // A plain wait of 300 ms, so that the gallery has settled before the picture is taken.
        waitUntil([] { return false; }, 300ms);
        // The task stays pending while the menu is open. The menu is closed first, here by a pop
        // and below with Escape, and only then is the task run to its end.
        auto more = screen->actions()->openMore();
        ASSERT_TRUE(waitUntil([&] { return host.window.findChild<ui::PopupMenu *>() != nullptr; }, 2s));
        host.shot("viewer-more");
        host.navigator->pop();
        run(std::move(more));
        // The old menu must be gone before the next one is opened, because findChild() would
        // otherwise return the closing one and the wait for the new menu would end too early.
        waitUntil([&] { return host.window.findChild<ui::PopupMenu *>() == nullptr; }, 2s);

        auto menu = viewerRightClick(screen, deps(), QPoint(120, 300), ViewerItem::of(held(1, 2)));
        ASSERT_TRUE(waitUntil([&] { return host.window.findChild<ui::PopupMenu *>() != nullptr; }, 2s));
        host.shot("viewer-right-click");
        QTest::keyClick(host.window.findChild<ui::PopupMenu *>(), Qt::Key_Escape);
        run(std::move(menu));
        waitUntil([&] { return host.window.findChild<ui::PopupMenu *>() == nullptr; }, 2s);
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

// ---- the share copies' folder

TEST(ShareCopy, TheTypeTableFollowsTheRecordThenTheName)
{
    struct Case {
        QString name, mime;
        bool video;
        QString wantMime, wantExtension;
    };
    // A picture or video type in the record wins over the name and is lower-cased; a.bin with
    // IMAGE/PNG gives png. With a vague or empty type the name's extension decides, and failing
    // that the video flag picks mp4 or jpg. The dot in /x.y/clip belongs to the folder, and .webm
    // is a name without an extension, so both fall through to mp4.
    const QList<Case> cases{
        {"a.bin", "image/jpg", false, "image/jpg", "jpg"},
        {"a.bin", "IMAGE/PNG", false, "image/png", "png"},
        {"clip.MOV", "application/octet-stream", true, "video/quicktime", "mov"},
        {"/x.y/clip", "application/octet-stream", true, "video/mp4", "mp4"},
        {"/x.y/photo", "", false, "image/jpeg", "jpg"},
        {".webm", "", true, "video/mp4", "mp4"},
        {"a.3gp", "", true, "video/3gpp", "3gp"},
        {"a.JPG", "", false, "image/jpeg", "jpg"},
    };
    for (const Case &c : cases) {
        const ShareType t = shareTypeFor(c.name, c.mime, c.video);
        EXPECT_EQ(t.mime, c.wantMime) << c.name.toStdString();
        EXPECT_EQ(t.extension, c.wantExtension) << c.name.toStdString();
    }
}

// Ages `path` by `seconds` (the link itself for a link).
void age(const QString &path, qint64 seconds)
{
    QFile file(path);
    // setFileTime() needs an open file, and ReadWrite leaves the contents as they are. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

// How a sweep goes wrong: it asks the entries' times through their links and deletes them.
void sweepFollowingLinks(const QString &folder)
{
    // The Files filter also lists links that point to files. lastModified() then reports the
    // target's time and canonicalFilePath() names the target, so an old file outside is judged and
    // removed through a fresh link.
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files)) {
        if (entry.lastModified().secsTo(QDateTime::currentDateTime()) > 86400)
            QFile::remove(entry.canonicalFilePath());
    }
}

TEST(ShareCopy, TheSweepTakesOldCopiesAndFollowsNoLink)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("shared_out"), outside = dir.filePath("precious.jpg");
    QDir().mkpath(folder);
    writeFile(folder + "/old.jpg", "o");
    writeFile(folder + "/new.jpg", "n");
    writeFile(outside, "keep me");
    // The ages lie on both sides of one day: old.jpg is two days old, new.jpg one hour. The
    // outside file is five days old, so a sweep reading times through the link would take it for
    // expired.
    age(folder + "/old.jpg", 2 * 86400);
    age(folder + "/new.jpg", 3600);
    age(outside, 5 * 86400);
    ASSERT_TRUE(QFile::link(outside, folder + "/planted.jpg"));

    sweepShareFolder(folder);
    EXPECT_FALSE(QFileInfo::exists(folder + "/old.jpg"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/new.jpg"));
    // The link was made a moment ago, so by its own time it is new and stays, whatever the age of
    // the file it points to.
    EXPECT_TRUE(QFileInfo(folder + "/planted.jpg").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));

    // The toy shows what that guards against.
    sweepFollowingLinks(folder);
    // This counter-check shows that the setup can tell the two sweeps apart: with the same folder
    // and link, the outside file is lost here and survived sweepShareFolder().
    EXPECT_FALSE(QFileInfo::exists(outside)) << "a sweep that follows links deletes outside its folder";
}

TEST(ShareCopy, APlantedLinkInPlaceOfTheFolderIsNotUsed)
{
    QTemporaryDir dir;
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    const QString elsewhere = dir.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    // Read after XDG_CACHE_HOME was changed, so it names a folder inside the temporary directory.
    // It must exist before a link can be put in it.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cache);
    // The link takes the very name under which the share folder is expected, so the copy finds it
    // there already.
    ASSERT_TRUE(QFile::link(elsewhere, cache + "/shared_out"));
    writeFile(dir.filePath("src.png"), "png");
    const std::optional<ShareableCopy> copy = shareableCopy(dir.filePath("src.png"), std::nullopt, false);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->path.startsWith(cache + "/shared_out/"));
    // The path's prefix alone proves little, since a path through the link would start the same
    // way. That shared_out is no longer a link and that the other folder stayed empty settles
    // where the copy went.
    EXPECT_FALSE(QFileInfo(cache + "/shared_out").isSymLink());
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing lands where the link pointed";
    qputenv("XDG_CACHE_HOME", before);
}

} // namespace
