// The accounts card on the compact home with several saved accounts against the fake service:
// switching to the other user (the home then shows only that user's chats), the waiting counts
// arriving after the card opened, and adding an account with two and with three saved.
#include "home/HomeFixture.h"

#include "screens/home/ChatListView.h"
#include "state/ThemeSettings.h"
#include "support/FakeHaptics.h"
#include "support/Pictures.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "widgets/AccountSwitch.h"
#include "widgets/Avatar.h"
#include "widgets/TopNotice.h"

#include <QDir>
#include <QScreen>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

constexpr int kRow = 56; // one account row of the card, below its 8 px top padding

struct User {
    qint64 id;
    const char *slot;
    const char *name;
    const char *token;
};
const User kUsers[] = {{7, "[DEFAULT]", "Seven", "login-token-1"},
                       {8, "account2", "Eight", "login-token-8"},
                       {9, "account3", "Nine", "login-token-9"}};

class AccountsHome : public HomeTest {
protected:
    void TearDown() override
    {
        HomeTest::TearDown();
        for (qint64 id : {8, 9})
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(LocalDb::pathFor(id) + suffix);
    }

    // Saves the first `count` users as signed-in accounts (the first one active) and answers each
    // login's session and chat list for its own user, with the photo address `photos` gives a user
    // both in the saved record and in the session. The unread totals are left to each test.
    void saveAccounts(int count, QMap<qint64, QString> photos = {})
    {
        for (qint64 id : {8, 9})
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(LocalDb::pathFor(id) + suffix);
        QJsonArray saved;
        for (int i = 0; i < count; ++i) {
            const User &u = kUsers[i];
            QJsonObject account{{"slot", u.slot}, {"user_id", u.id}, {"name", u.name},
                                {"username", QString::fromLatin1(u.name).toLower()}};
            if (photos.contains(u.id))
                account.insert("photo_url", photos.value(u.id));
            saved.append(account);
            DesktopAuth::forSlot(u.slot).setStoredToken(QString::fromLatin1(u.token));
        }
        QFile file(folder.filePath("accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"active", "[DEFAULT]"}, {"accounts", saved}}).toJson());
        file.close();

        service.on("POST", "/v1/auth/session", [photos](const FakeRequest &request) {
            const User &u = userOf(request);
            QJsonObject user{{"id", u.id}, {"name", u.name}, {"username", QString::fromLatin1(u.name).toLower()},
                             {"profile_complete", true}, {"needs_phone", false}};
            if (photos.contains(u.id))
                user.insert("photo_url", photos.value(u.id));
            return FakeReply::json(QJsonObject{{"user", user}});
        });
        service.on("GET", "/v1/chats", [this](const FakeRequest &request) {
            return FakeReply::json(userOf(request).id == 8 ? eightsChats : chats);
        });
    }

    static const User &userOf(const FakeRequest &request)
    {
        const QByteArray login = request.header("Authorization").value_or(QByteArray());
        for (const User &u : kUsers)
            if (login.contains(u.token))
                return u;
        return kUsers[0];
    }

    // Holds the Settings destination until the card shows; the card, or null.
    QWidget *openCard()
    {
        QWidget *bar = home()->bottomBar();
        const QPoint settings(bar->width() - bar->width() / 8, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, settings);
        QWidget *card = nullptr;
        waitUntil([&] { return (card = window->findChild<QWidget *>("accounts-card")) != nullptr; }, 3s);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, settings);
        settle(300ms); // the card has faded and scaled in
        return card;
    }

    // How wide the waiting-count pill of the card's row `row` is on screen (0: no pill): the run
    // of the accent colour across the row's middle, in its last 80 px. Read from what the window
    // shows (not painted afresh), so a card that does not redraw itself shows no new pill.
    int badgeWidth(QWidget *card, int row) const
    {
        const QPoint at = card->mapTo(window.get(), QPoint(0, 0));
        const QImage shot =
            window->screen()->grabWindow(window->winId(), at.x(), at.y(), card->width(), card->height()).toImage();
        const QRgb accent = ui::schemeOf(card).primary.rgb();
        const int y = 8 + row * kRow + kRow / 2;
        int left = -1, right = -1;
        for (int x = card->width() - 80; x < card->width(); ++x)
            if (shot.pixel(x, y) == accent) {
                left = left < 0 ? x : left;
                right = x;
            }
        return left < 0 ? 0 : right - left + 1;
    }

    // The colour the window shows inside the avatar of the card's row `row`, left of where its
    // initial is drawn.
    QColor avatarColour(QWidget *card, int row) const
    {
        const QPoint at = card->mapTo(window.get(), QPoint(14 + 6, 8 + row * kRow + 10 + 18));
        return window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }

    QJsonArray eightsChats;
};

QStringList titlesOf(const ChatListView *list)
{
    QStringList titles;
    for (const ChatPtr &chat : list->mainChats())
        titles.append(chat->title);
    return titles;
}

} // namespace

TEST_F(AccountsHome, SwitchingToTheOtherUserShowsOnlyTheirChats)
{
    HapticsScope haptics;
    saveAccounts(2);
    chats = QJsonArray{shellChat(1, "group", "Seven's team", 2), shellChat(2, "private", "Ann")};
    eightsChats = QJsonArray{shellChat(11, "group", "Eight's club", 4)};
    service.on("GET", "/v1/me/unread", [](const FakeRequest &request) {
        return FakeReply::json(QJsonObject{{"messages", userOf(request).id == 8 ? 4 : 2}});
    });
    openHome();
    QPointer<HomeScreen> first = home();
    QWidget *card = openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(haptics.fake->ticks, 1);
    // Seven with the check mark, then Eight with the messages waiting for them.
    const QList<AccountRow> rows = accountRows(tree->services->session(), tree->services->accounts());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).name, "Eight");
    EXPECT_EQ(rows.at(1).slot, "account2");
    ASSERT_TRUE(waitUntil([&] { return badgeWidth(card, 1) > 0; }, 5s));
    EXPECT_EQ(tree->services->accounts().waiting().value("account2"), 4);

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 8 + kRow + kRow / 2));
    EXPECT_EQ(haptics.fake->clicks, 1);
    ASSERT_TRUE(waitUntil([&] { return home() != nullptr && home() != first.data() && store().myId() == 8; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return store().chats().size() == 1; }, 5s));
    settle(300ms);

    // Nothing of Seven stays: their home and the card are gone, and every list shows Eight's chat.
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }, 2s));
    EXPECT_EQ(window->findChild<QWidget *>("accounts-card"), nullptr);
    EXPECT_EQ(app->navigator().depth(), 1);
    EXPECT_EQ(app->gate().signedInRoot()->userId(), 8);
    EXPECT_EQ(titlesOf(home()->listOf("all")), QStringList{"Eight's club"});
    for (const ChatListView *list : window->findChildren<ChatListView *>())
        for (const QString &title : titlesOf(list))
            EXPECT_EQ(title, "Eight's club") << list->tabKey().toStdString();
    EXPECT_EQ(home()->chatsBadge(), "4");
    EXPECT_EQ(tree->services->accounts().active(), "account2");

    // The card now lists Eight first and Seven, with Seven's waiting messages, as the other.
    card = openCard();
    ASSERT_NE(card, nullptr);
    const QList<AccountRow> after = accountRows(tree->services->session(), tree->services->accounts());
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.at(0).name, "Eight");
    EXPECT_FALSE(after.at(0).slot);
    EXPECT_EQ(after.at(1).slot, "[DEFAULT]");
    EXPECT_TRUE(waitUntil([&] { return badgeWidth(card, 1) > 0; }, 5s));
}

TEST_F(AccountsHome, WaitingCountsThatArriveLateShowOnTheOpenCard)
{
    saveAccounts(3);
    chats = QJsonArray{shellChat(1, "group", "A")};
    // The other accounts' totals are held back until the test answers them.
    QList<std::pair<qint64, FakeService::Answer>> held;
    service.otherwise([&](const FakeRequest &request, FakeService::Answer answer) {
        if (request.route() != QLatin1String("/v1/me/unread"))
            return answer(FakeReply::error(404, "not_found"));
        held.append({userOf(request).id, std::move(answer)});
    });
    openHome();
    QWidget *card = openCard();
    ASSERT_NE(card, nullptr);
    // Three accounts: no "Add account" row and no divider.
    EXPECT_EQ(card->height(), 8 + 3 * kRow + 8);
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }, 5s));
    EXPECT_EQ(held.first().first, 8) << "one account after the other, in saved order";
    EXPECT_EQ(badgeWidth(card, 1), 0);
    EXPECT_EQ(badgeWidth(card, 2), 0);

    held.first().second(FakeReply::json(QJsonObject{{"messages", 1000}}));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }, 5s));
    EXPECT_EQ(held.last().first, 9);
    held.last().second(FakeReply::json(QJsonObject{{"messages", 0}}));
    // The same card redraws: a pill for Eight's 1000 ("999+"), none for Nine's 0.
    ASSERT_TRUE(waitUntil([&] { return badgeWidth(card, 1) > 0; }, 5s));
    EXPECT_GT(badgeWidth(card, 1), 30) << "four characters";
    EXPECT_EQ(badgeWidth(card, 2), 0);
    EXPECT_EQ(window->findChild<QWidget *>("accounts-card"), card);

    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        const QString shots = QDir(QCoreApplication::applicationDirPath()).filePath("home-shots");
        QDir().mkpath(shots);
        window->grab().save(QDir(shots).filePath(mode == ThemeMode::Dark ? "accounts-dark.png" : "accounts-light.png"));
    }
    theme().set(ThemeMode::Light);
}

TEST_F(AccountsHome, EachRowShowsItsAccountsPhotoAndOneWithoutAPhotoItsInitial)
{
    // Seven (signed in) and Eight have photos on the service; Nine has none saved.
    const QColor red(0xD0, 0x30, 0x30), green(0x30, 0x90, 0x40);
    service.on("GET", "/v1/media/seven", FakeReply::raw(200, solid(red, 120, 120), "image/png"));
    service.on("GET", "/v1/media/eight", FakeReply::raw(200, solid(green, 120, 120), "image/png"));
    saveAccounts(3, {{7, "/v1/media/seven"}, {8, "/v1/media/eight"}});
    service.on("GET", "/v1/me/unread", FakeReply::json(QJsonObject{{"messages", 0}}));
    chats = QJsonArray{shellChat(1, "group", "A")};
    openHome();
    QWidget *card = openCard();
    ASSERT_NE(card, nullptr);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_TRUE(waitUntil([&] { return near(avatarColour(card, 0), red) && near(avatarColour(card, 1), green); }, 5s))
        << avatarColour(card, 0).name().toStdString() << " " << avatarColour(card, 1).name().toStdString();
    EXPECT_TRUE(near(avatarColour(card, 2), widgets::Avatar::fillColour(ui::schemeOf(card), std::nullopt)))
        << avatarColour(card, 2).name().toStdString();

    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        const QString shots = QDir(QCoreApplication::applicationDirPath()).filePath("home-shots");
        QDir().mkpath(shots);
        window->grab().save(
            QDir(shots).filePath(mode == ThemeMode::Dark ? "accounts-photos-dark.png" : "accounts-photos-light.png"));
    }
    theme().set(ThemeMode::Light);
}

TEST_F(AccountsHome, AddingWithTwoSavedTakesTheFreeSlotAndLeavesTheHomeForSignIn)
{
    saveAccounts(2);
    chats = QJsonArray{shellChat(1, "group", "A")};
    service.on("GET", "/v1/me/unread", FakeReply::json(QJsonObject{{"messages", 0}}));
    openHome();
    Accounts &accounts = tree->services->accounts();
    QWidget *card = openCard();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->height(), 8 + 2 * kRow + 1 + 48 + 8);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 8 + 2 * kRow + 1 + 24));
    EXPECT_EQ(accounts.active(), "account3");
    EXPECT_EQ(accounts.addingFrom(), "[DEFAULT]");
    ASSERT_TRUE(waitUntil([&] { return home() == nullptr; }, 5s));
    EXPECT_TRUE(waitUntil([&] { return window->findChild<QWidget *>("accounts-card") == nullptr; }, 2s));
    EXPECT_EQ(app->navigator().depth(), 1);
}

TEST_F(AccountsHome, AddingWithThreeSavedOnlySaysTheLimit)
{
    saveAccounts(3);
    chats = QJsonArray{shellChat(1, "group", "A")};
    service.on("GET", "/v1/me/unread", FakeReply::json(QJsonObject{{"messages", 0}}));
    openHome();
    Accounts &accounts = tree->services->accounts();
    const QList<SavedAccount> before = accounts.saved();
    // As the desktop menu calls it, over a page above the home: only the notice shows.
    QPointer<HomeScreen> h = home();
    auto *page = new QWidget;
    app->navigator().push(page);
    settle(400ms);
    const int depth = app->navigator().depth();
    run(addAccount(page, accounts));
    EXPECT_EQ(app->notices().currentText(), "You can use up to 3 accounts.");
    EXPECT_GE(app->notices().remainingMs(), 3500);
    settle(300ms);
    EXPECT_EQ(app->navigator().depth(), depth);
    EXPECT_EQ(app->navigator().topRoute()->page(), page);
    EXPECT_EQ(accounts.active(), "[DEFAULT]");
    EXPECT_FALSE(accounts.addingFrom());
    EXPECT_EQ(accounts.saved(), before);
    EXPECT_EQ(home(), h.data());
}

TEST_F(AccountsHome, RowsNameTheSignedInUserByUsernameOrPhoneAndAnOtherWithoutNameAsAccount)
{
    // The other account has neither a saved name nor a username.
    const QJsonArray saved{QJsonObject{{"slot", "[DEFAULT]"}, {"user_id", 7}, {"name", "Seven"}},
                           QJsonObject{{"slot", "account2"}, {"user_id", 8}, {"name", ""}}};
    QFile file(folder.filePath("accounts.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"active", "[DEFAULT]"}, {"accounts", saved}}).toJson());
    file.close();
    DesktopAuth::forSlot("account2").setStoredToken(QStringLiteral("login-token-8"));
    chats = QJsonArray{shellChat(1, "group", "A")};
    openHome();

    const struct {
        QJsonObject user;
        const char *handle;
    } cases[] = {
        {{{"username", "seven"}, {"phone", "+15550007"}}, "@seven"},
        {{{"phone", "+15550007"}}, "+15550007"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        QJsonObject user = c.user;
        user.insert("id", 7);
        user.insert("name", "Seven");
        user.insert("profile_complete", true);
        user.insert("needs_phone", false);
        service.on("POST", "/v1/auth/session", FakeReply::json(QJsonObject{{"user", user}}));
        run(tree->services->session().refresh());
        const QList<AccountRow> rows = accountRows(tree->services->session(), tree->services->accounts());
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0).name, "Seven");
        EXPECT_EQ(rows.at(0).handle, c.handle);
        EXPECT_EQ(rows.at(1).name, "Account");
        EXPECT_EQ(rows.at(1).handle, "");
    }
}
