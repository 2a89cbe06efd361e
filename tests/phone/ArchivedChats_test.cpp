// The archived chats on the phone layout, under the real app root: the screen as an ordinary page
// of the root navigator, its selection and top bar, and the archive flow's notice with "Undo"
// shown by the app's notice host, and a row's photo preview.
#include "api/ApiClient.h"
#include "data/LocalDb.h"
#include "models/ChatSelection.h"
#include "platform/DesktopAuth.h"
#include "root/App.h"
#include "screens/home/ArchivedChatsScreen.h"
#include "screens/home/ChatListView.h"
#include "startup/Services.h"
#include "theme/Theme.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Navigator.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include "state/ChatStoreFixture.h"
#include "support/FakeService.h"
#include "support/Pictures.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

const QColor kPhotoColour(Qt::magenta);

QJsonObject archivedChat(qint64 id, const QString &type, const QString &title)
{
    QJsonObject last{{"chat_id", id}, {"client_msg_id", QStringLiteral("c-%1").arg(id)}, {"sender_id", 100 + id},
                     {"seq", 3},      {"kind", "text"},                                  {"text", "hi"},
                     {"created_at", "2026-01-02T10:00:00Z"}};
    QJsonObject chat{{"id", id}, {"type", type}, {"title", title}, {"last_seq", 3}, {"last_message", last},
                     {"archived", true}};
    if (type == QLatin1String("private"))
        chat.insert("peer", QJsonObject{{"id", 100 + id}, {"name", title}});
    return chat;
}

class PhoneArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ASSERT_TRUE(folder.isValid());
        // The club's last message is a photo.
        QJsonObject club = archivedChat(5, "group", "Old Club");
        QJsonObject photo = club.value("last_message").toObject();
        photo.insert("kind", "photo");
        photo.insert("text", "");
        photo.insert("media", QJsonObject{{"id", "pic-5"}, {"kind", "photo"}, {"has_preview", true}});
        club.insert("last_message", photo);
        chats = QJsonArray{archivedChat(4, "private", "Old Friend"), club};
        QImage picture(24, 24, QImage::Format_RGB32);
        picture.fill(kPhotoColour);
        service.on("GET", "/v1/media/pic-5", FakeReply::raw(200, encoded(picture), "image/png"));
        service.on("GET", "/v1/chats", [this](const FakeRequest &) { return FakeReply::json(chats); });
        // The flags change answers the chat with the flags asked for.
        service.on("PUT", "/v1/chats/4/flags", [this](const FakeRequest &request) {
            QJsonObject chat = chats[0].toObject();
            chat.insert("archived", QJsonDocument::fromJson(request.body).object().value("archived").toBool());
            // The service keeps the change: a chat list read after it (a late first sync) agrees.
            chats[0] = chat;
            return FakeReply::json(chat);
        });
        QObject::connect(&service, &FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
            if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") != QLatin1String("auth"))
                return;
            QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
        });
        // The chats as an earlier run left them in the local copy: the phone's sign-in comes with
        // its own subsystem, so the store starts for the user directly.
        forgetDatabase();
        {
            auto db = LocalDb::open(7);
            for (const QJsonValue &chat : chats)
                db->saveChat(Chat::fromJson(chat.toObject()));
        }
        // Requests carry a login as they would after the phone's sign-in.
        tree = std::make_unique<TestTree>(folder.path(), [](const QString &slot) -> Auth & { return DesktopAuth::forSlot(slot); });
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        window.resize(420, 760);
        app = new App(*tree->services, *tree->openers, &window);
        app->setGeometry(window.rect());
        window.show();
        run(store().start(7, &owner));
        ASSERT_TRUE(waitUntil([&] { return store().archivedChats().size() == 2; }, 5s));
        // The first catch-up after "ready" has read the chat list and finished: a list read still
        // on its way would land after the flag changes below.
        ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats").isEmpty() && !store().syncing(); }, 5s));
    }
    void TearDown() override
    {
        store().stop(&owner);
        window.hide();
        delete app;
        tree.reset();
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(std::nullopt);
        forgetDatabase();
    }

    static void forgetDatabase()
    {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(LocalDb::pathFor(7) + suffix);
    }

    ChatStore &store() const { return tree->services->store(); }

    FakeService service;
    QTemporaryDir folder;
    QJsonArray chats;
    std::unique_ptr<TestTree> tree;
    QWidget window;
    QObject owner;
    App *app = nullptr;
};

TEST_F(PhoneArchive, SelectingUnarchivingAndUndoingOnAnOrdinaryPage)
{
    ui::Navigator &root = app->navigator();
    auto *screen = new ArchivedChatsScreen(*tree->services, std::nullopt, std::nullopt);
    openCompact(root.topRoute()->page(), screen);
    ASSERT_EQ(root.depth(), 2); // a page of its own, no card
    EXPECT_EQ(screen->bar().title(), "Archived");
    EXPECT_EQ(screen->list().mainChats().size(), 2);
    EXPECT_FALSE(screen->unarchiveButton()->isVisible());

    // Delete is offered only while every selected chat is one-to-one.
    screen->selection().toggle(4);
    EXPECT_EQ(screen->bar().title(), "1");
    EXPECT_TRUE(screen->unarchiveButton()->isVisible());
    EXPECT_TRUE(screen->deleteButton()->isVisible());
    EXPECT_EQ(screen->leading()->accessibleName(), "Cancel");
    // One leading button shows: the back button it replaced is hidden at once.
    int leadingShown = 0;
    for (auto *button : screen->bar().findChildren<ui::IconButton *>())
        leadingShown += button->isVisible() && button->x() < 100;
    EXPECT_EQ(leadingShown, 1);
    screen->selection().toggle(5);
    EXPECT_EQ(screen->bar().title(), "2");
    EXPECT_FALSE(screen->deleteButton()->isVisible());

    // Back empties the selection and stays; with nothing selected it leaves.
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_FALSE(screen->selection().active());
    EXPECT_EQ(root.depth(), 2);
    EXPECT_EQ(screen->bar().title(), "Archived");

    // Unarchiving says so with "Undo", which archives the chat again.
    screen->selection().toggle(4);
    screen->unarchiveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return app->notices().currentText() == "Chat unarchived"; }, 5s))
        << app->notices().currentText().toStdString();
    EXPECT_FALSE(screen->selection().active());
    EXPECT_FALSE(store().chat(4)->archived);
    ASSERT_NE(app->notices().currentStrip(), nullptr);
    auto *undo = qobject_cast<ui::Control *>(app->notices().currentStrip()->actionButton());
    ASSERT_NE(undo, nullptr);
    undo->click();
    ASSERT_TRUE(waitUntil([&] { return store().chat(4)->archived; }, 5s));
    EXPECT_EQ(service.requestsTo("/v1/chats/4/flags").size(), 2);

    screen->back();
    ASSERT_TRUE(waitUntil([&] { return root.depth() == 1; }, 2s));
}

TEST_F(PhoneArchive, AnArchivedChatsPhotoPreviewShowsThePhoto)
{
    // The club's last message is a photo: its row's thumbnail is that photo's preview.
    auto *screen = new ArchivedChatsScreen(*tree->services, std::nullopt, std::nullopt);
    openCompact(app->navigator().topRoute()->page(), screen);
    ui::ListView *list = screen->list().listView();
    const auto rowShowsPhoto = [&] {
        const QRect row = list->visualRect(screen->list().rowOfChat(5));
        const QImage shot = list->viewport()->grab().toImage();
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                if (shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()) == kPhotoColour)
                    return true;
        return false;
    };
    EXPECT_TRUE(waitUntil([&] {
        list->viewport()->update();
        return rowShowsPhoto();
    }, 5s)) << "a grey square";
    EXPECT_EQ(service.requestsTo("/v1/media/pic-5").size(), 1);
    QDir().mkpath(QUILLMAR_IMPORT_SHOTS);
    waitUntil([] { return false; }, 600ms); // the page has slid in
    EXPECT_TRUE(list->window()->grab().save(QDir(QUILLMAR_IMPORT_SHOTS).filePath("archived-photo-preview.png")));
}

TEST(ArchivedTitle, ByFolderAndKind)
{
    ChatFolder work;
    work.id = 3;
    work.name = "Work";
    const struct {
        std::optional<QString> kind;
        std::optional<ChatFolder> folder;
        QString title;
    } cases[] = {
        {std::nullopt, std::nullopt, "Archived"},
        {"channel", std::nullopt, "Archived channels"},
        {"group", std::nullopt, "Archived groups"},
        {"user", std::nullopt, "Archived chats with people"},
        {"bot", std::nullopt, "Archived bots"},
        {"private", std::nullopt, "Archived"},
        {"channel", work, "Archived in Work"},
        {std::nullopt, work, "Archived in Work"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchivedChatsScreen::titleFor(c.kind, c.folder), c.title) << c.kind.value_or("none").toStdString();
}

TEST_F(PhoneArchive, BackWithASelectionEmptiesItAndASecondBackLeaves)
{
    ui::Navigator &root = app->navigator();
    const struct {
        const char *way;
        std::function<void(ArchivedChatsScreen *)> back;
    } ways[] = {
        {"Escape", [](ArchivedChatsScreen *screen) { QTest::keyClick(screen, Qt::Key_Escape); }},
        {"the mouse's back button",
         [](ArchivedChatsScreen *screen) {
             QWidget *row = screen->list().listView()->viewport();
             QTest::mousePress(row, Qt::BackButton, {}, QPoint(40, 40));
             QTest::mouseRelease(row, Qt::BackButton, {}, QPoint(40, 40));
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        auto *screen = new ArchivedChatsScreen(*tree->services, std::nullopt, std::nullopt);
        openCompact(root.topRoute()->page(), screen);
        ASSERT_TRUE(waitUntil([&] { return !root.isTransitioning(); }, 2s));
        screen->selection().setAll({4, 5});
        way.back(screen);
        EXPECT_FALSE(screen->selection().active());
        EXPECT_EQ(root.depth(), 2);
        EXPECT_EQ(screen->bar().title(), "Archived");
        way.back(screen);
        ASSERT_TRUE(waitUntil([&] { return root.depth() == 1 && !root.isTransitioning(); }, 2s));
    }
}

TEST_F(PhoneArchive, ASelectedChatsChangeRebuildsTheBarByItself)
{
    auto *screen = new ArchivedChatsScreen(*tree->services, std::nullopt, std::nullopt);
    openCompact(app->navigator().topRoute()->page(), screen);
    screen->selection().toggle(4);
    ASSERT_TRUE(screen->deleteButton()->isVisible());
    // The one-to-one chat turns out to be a group: only that chat's change is told.
    {
        const QSignalBlocker quiet(&store());
        ChatStoreTestAccess::editChat(store(), 4, [](Chat &chat) { chat.type = "group"; });
    }
    emit store().chatChanged(4);
    EXPECT_FALSE(screen->deleteButton()->isVisible());
    EXPECT_TRUE(screen->unarchiveButton()->isVisible());
    // The chat leaves the archive: the archive's own signal drops it from the count.
    {
        const QSignalBlocker quiet(&store());
        ChatStoreTestAccess::editChat(store(), 4, [](Chat &chat) { chat.archived = false; });
    }
    emit store().archivedChanged();
    EXPECT_EQ(screen->bar().title(), "Archived");
}

// Pictures of the screen with a chat selected in both themes, for a person to look at.
TEST_F(PhoneArchive, SelectionShots)
{
    auto *screen = new ArchivedChatsScreen(*tree->services, std::nullopt, std::nullopt);
    openCompact(app->navigator().topRoute()->page(), screen);
    screen->selection().toggle(4);
    QDir().mkpath(QUILLMAR_PHONE_SHOTS_DIR);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        waitUntil([] { return false; }, 600ms);
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        EXPECT_TRUE(window.grab().save(QDir(QUILLMAR_PHONE_SHOTS_DIR).filePath("archived-selection-" + look + ".png")));
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

} // namespace
