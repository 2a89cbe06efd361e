// The chat list over a store filled through the fake service: which chats a tab lists, the
// archived row, the unread-only bar, what each tile shows, the gestures, and a live message that
// moves one row without rebuilding the others.
#include "state/ChatStoreFixture.h"
#include "support/Pictures.h"

#include "media/MediaTools.h"
#include "media/PhotoLoader.h"
#include "models/ChatSelection.h"
#include "screens/home/ChatListView.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/TileCaches.h"
#include "state/ThemeSettings.h"
#include "theme/Theme.h"
#include "ui/ListView.h"
#include "ui/Paint.h"
#include "widgets/Avatar.h"
#include "widgets/Initials.h"
#include "util/Detached.h"
#include "util/ListTime.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QBuffer>
#include <QScrollBar>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::test;

namespace {

// Messages with this sender are the user's own, which is what gives a tile its "You: " prefix in a
// group and its ticks.
constexpr qint64 kMe = 42;

// Counts back from the present, in UTC, so a larger number is an older message. The tests set the
// order of the list through these ages.
QString recentIso(int minutesAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs);
}

// Replaces the fixture's creation time with one relative to now. Give messages different ages when
// their order matters, as the default makes them all ten minutes old.
QJsonObject msg(qint64 chat, qint64 seq, qint64 sender, const QString &text, int minutesAgo = 10)
{
    QJsonObject m = messageJson(chat, seq, sender, text);
    m.insert("created_at", recentIso(minutesAgo));
    return m;
}

// The chat's last seq follows its last message and is 0 without one. A peer of 0 stands for 1000 +
// id, so the peer of chat 5 is user 1005; the messages and the typing and read frames in these
// tests rely on that numbering.
QJsonObject privateChat(qint64 id, const QString &name, std::optional<QJsonObject> last, qint64 peer = 0)
{
    QJsonObject c = chatJson(id, "private", last ? last->value("seq").toInteger() : 0, last, peer ? peer : 1000 + id);
    QJsonObject p = c.value("peer").toObject();
    p.insert("name", name);
    c.insert("peer", p);
    return c;
}

// Serves for channels as well as groups. The name goes into the chat's own title, where a private
// chat takes it from its peer.
QJsonObject groupChat(qint64 id, const QString &type, const QString &title, std::optional<QJsonObject> last)
{
    QJsonObject c = chatJson(id, type, last ? last->value("seq").toInteger() : 0, last);
    c.insert("title", title);
    return c;
}

// Works on its own copy and returns it, so calls can be nested to set several fields:
// with(with(chat, "archived", true), "muted_until", future).
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// The media id comes from the seq alone: seq 2 gives "m2", and two chats whose messages share a
// seq share the id. The kind is written both on the message and on its media.
QJsonObject photoMessage(qint64 chat, qint64 seq, qint64 sender, const QString &kind, const QString &caption)
{
    QJsonObject m = msg(chat, seq, sender, caption);
    m.insert("kind", kind);
    QJsonObject media;
    media.insert("id", QStringLiteral("m%1").arg(seq));
    media.insert("kind", kind);
    media.insert("has_preview", true);
    m.insert("media", media);
    return m;
}

// Adds a light theme and tab settings in a temporary folder to the store fixture. A test calls
// fill() once with its chats, then makeList() for each view it needs; both views and test read the
// same settings, so a change made through `settings` reaches the list.
class ChatListTest : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        // The theme is one object for the whole process, and the screenshot test switches it to
        // dark, so each test starts by setting it.
        theme::CurrentTheme::instance().setBrightness(Brightness::Light);
        settingsFile = ThemeSettings::loadFrom(settingsDir.path());
        // Points into settingsFile and is valid only while that object lives.
        settings = &settingsFile->homeTabs();
    }

    // The chats must be handed to the fake service before the store goes online, since that is how
    // they reach it.
    void fill(const QList<QJsonObject> &chats)
    {
        for (const QJsonObject &c : chats)
            serviceChats.append(c);
        startOnline(kMe);
    }

    // Shown and given one round of events so that the rows have their places before a test asks
    // for them. At 900 pixels high it holds about twelve rows of 72.
    std::unique_ptr<ChatListView> makeList(ChatListView::Options options = {}, ChatSelection *selection = nullptr)
    {
        auto view = std::make_unique<ChatListView>(*store, settings, selection, std::move(options));
        view->resize(420, 900);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<ThemeSettings> settingsFile;
    HomeTabs *settings = nullptr;
};

// No type means all chats. The empty text is fixed here because EmptyStates compares against it.
ChatListView::Options tab(std::optional<QString> type, bool archived = false)
{
    ChatListView::Options o;
    o.type = std::move(type);
    o.archived = archived;
    o.emptyText = QStringLiteral("No chats yet.");
    return o;
}

// In viewport coordinates, ready for a mouse event sent to the viewport. The row is looked up at
// each call, so the point is still right after the rows have moved.
QPoint centreOf(ChatListView &view, qint64 chatId)
{
    return view.listView()->visualRect(view.rowOfChat(chatId)).center();
}

} // namespace

TEST(ChatListPieces, InitialsPaletteAvatarsAndTimeLabels)
{
    // At most two words count, so "work chat room" gives "WC", and a name of blanks gives "?" like
    // an empty one. The thumb with a skin tone is two code points but one visible character: it
    // must stay whole, and is followed by the T of "thumbs".
    const struct {
        QString name, initials;
    } names[] = {
        {"work chat room", "WC"}, {"  ann  ", "A"}, {"", "?"}, {"   ", "?"},
        {QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD thumbs"), QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDT")},
        {QString::fromUtf8("\xC3\xA9mile zola"), QString::fromUtf8("\xC3\x89Z")},
    };
    for (const auto &c : names)
        EXPECT_EQ(widgets::initialsOf(c.name), c.initials) << c.name.toStdString();

    const ChatsPalette &light = ChatsPalette::lightSet();
    const ChatsPalette &dark = ChatsPalette::darkSet();
    EXPECT_EQ(light.avatarFor(-7), light.avatars.at(1));
    EXPECT_EQ(dark.avatarFor(12), dark.avatars.at(0));
    // The lowest qint64 has no positive counterpart, so taking its absolute value would overflow.
    // The check is that such an id still gets a valid colour.
    EXPECT_EQ(dark.avatarFor(std::numeric_limits<qint64>::min()).first.isValid(), true);
    EXPECT_EQ(dark.accent, QColor::fromRgba(0xFF38BDF8));
    EXPECT_EQ(light.mutedBadge, QColor::fromRgba(0xFFB4BCC6));

    // The route is joined to this base address. The preview variant is added only to a route
    // without a query: "/v1/media/abc?x=1" keeps its own. The variable is set for the whole
    // process.
    qputenv("QUILLMAR_API_BASE", "https://api.example.test");
    EXPECT_EQ(widgets::Avatar::photoAddressFor(QStringLiteral("/v1/media/abc"), 26), "https://api.example.test/v1/media/abc?variant=preview");
    EXPECT_EQ(widgets::Avatar::photoAddressFor(QStringLiteral("/v1/media/abc?x=1"), 26), "https://api.example.test/v1/media/abc?x=1");
    EXPECT_EQ(widgets::Avatar::photoAddressFor(std::nullopt, 26), std::nullopt);

    // Days are counted by the calendar, not in spans of 24 hours: 23:59 on the 30th is only 15
    // hours before this moment and already "Yesterday". The 25th, six days back, still gets its
    // weekday, while the 24th gets a date, because "Thu" would read like today.
    const QDateTime now(QDate(2026, 12, 31), QTime(15, 0)); // a Thursday
    const struct {
        QDateTime time;
        QString label;
    } times[] = {
        {QDateTime(QDate(2026, 12, 31), QTime(0, 5)), "12:05 AM"},
        {QDateTime(QDate(2026, 12, 31), QTime(12, 0)), "12:00 PM"},
        {QDateTime(QDate(2026, 12, 31), QTime(9, 7)), "9:07 AM"},
        {QDateTime(QDate(2026, 12, 30), QTime(23, 59)), "Yesterday"},
        {QDateTime(QDate(2026, 12, 29), QTime(8, 0)), "Tue"},
        {QDateTime(QDate(2026, 12, 25), QTime(8, 0)), "Fri"},
        {QDateTime(QDate(2026, 12, 24), QTime(8, 0)), "24/12/26"},
        {QDateTime(QDate(2027, 1, 1), QTime(8, 0)), "Fri"},
        {QDateTime(QDate(2009, 3, 5), QTime(8, 0)), "05/03/09"},
    };
    for (const auto &c : times)
        EXPECT_EQ(listTime(c.time, now), c.label) << c.time.toString().toStdString();
}

// The kept labels are today's: after midnight the same message time reads "Yesterday", and a clock
// set back reads the clock again.
TEST_F(ChatListTest, KeptTimeLabelsTurnWithTheLocalDay)
{
    const qint64 sent = QDateTime(QDate(2026, 12, 31), QTime(9, 7)).toMSecsSinceEpoch();
    const qint64 evening = QDateTime(QDate(2026, 12, 31), QTime(23, 59)).toMSecsSinceEpoch();
    const qint64 nextMorning = QDateTime(QDate(2027, 1, 1), QTime(0, 1)).toMSecsSinceEpoch();
    ListTimes times;
    EXPECT_EQ(times.label(sent, evening), "9:07 AM");
    // Asked twice on purpose: the second answer may come from the kept label and has to match the
    // first.
    EXPECT_EQ(times.label(sent, evening), "9:07 AM");
    EXPECT_EQ(times.label(sent, nextMorning), "Yesterday");
    EXPECT_EQ(times.label(sent, evening), "9:07 AM");
}

TEST_F(ChatListTest, TabMembershipAndChatsOnTab)
{
    QJsonObject bot = privateChat(3, "Helper Bot", msg(3, 1, 1003, "hi", 30));
    QJsonObject peer = bot.value("peer").toObject();
    // A bot's chat is of type "private" as well; this flag on the peer moves it from the "user"
    // tab to "bot".
    peer.insert("is_bot", true);
    bot.insert("peer", peer);
    // The archived chat 5 has the newest message, one minute old, so it would lead the lists if
    // archiving did not keep it out.
    fill({privateChat(1, "Ann Lee", msg(1, 1, 1001, "one", 5)), groupChat(2, "group", "Team", msg(2, 1, 7, "two", 10)),
          bot, groupChat(4, "channel", "News", msg(4, 1, 9, "four", 40)),
          with(groupChat(5, "group", "Old", msg(5, 1, 7, "five", 1)), "archived", true),
          with(privateChat(6, "Me", std::nullopt), "notes", true)});

    const struct {
        QString key;
        QList<qint64> ids;
    } cases[] = {
        {"all", {1, 6, 2, 3, 4}}, // a chat without a message counts as the epoch, but notes still show
        {"user", {1}},
        {"bot", {3}},
        {"group", {2}},
        {"channel", {4}},
        {"folder-7", {2, 4}},
        {"folder-8", {}},
    };
    ChatFolder folder;
    folder.id = 7;
    folder.name = "Work";
    // Listed as 4, 5, 2 but expected as 2, 4: a folder gives membership, not order. The rows
    // follow their last messages, ten and forty minutes old, and the archived chat 5 is left out.
    // Folder 8 is not among those passed in, so its tab is empty.
    folder.chatIds = {4, 5, 2};
    for (const auto &c : cases) {
        QList<qint64> ids;
        for (const ChatPtr &chat : chatsOnTab(*store, c.key, {folder}))
            ids.append(chat->id);
        QList<qint64> expected = c.ids;
        if (c.key == "all") {
            // The notes chat has no message: it sorts as the epoch, last.
            expected = {1, 2, 3, 4, 6};
        }
        EXPECT_EQ(ids, expected) << c.key.toStdString();
    }

    // The list of a tab shows the same chats, and the archived row leads to the archived one.
    auto groups = makeList(tab(QStringLiteral("group")));
    // The archived row depends on the tab: chat 5 is a group, so the group tab has the row and the
    // user tab below does not.
    EXPECT_EQ(groups->rowKeys(), QStringList({"archived", "2"}));
    auto users = makeList(tab(QStringLiteral("user")));
    EXPECT_EQ(users->rowKeys(), QStringList({"1"}));
    auto archive = makeList(tab(std::nullopt, true));
    EXPECT_EQ(archive->rowKeys(), QStringList({"5"}));
    EXPECT_EQ(archive->tabKey(), "archived-all");
}

TEST_F(ChatListTest, TileTextsForEachKindOfLastMessage)
{
    // The message keeps its text "gone", so the tile must go by the flag and not show what the
    // field still holds.
    QJsonObject deleted = msg(14, 3, 7, "gone");
    deleted.insert("deleted", true);
    QJsonObject service = msg(15, 2, 7, R"({"action":"joined"})");
    service.insert("kind", "service");
    QJsonObject album = photoMessage(13, 4, 7, "photo", "");
    // This one field turns the label "Photo" into "Album", as chat 13 shows.
    QJsonObject extra;
    extra.insert("album", "a1");
    album.insert("extra", extra);
    // In chat 10 the peer has read up to seq 5, the seq of my last message, so its ticks are
    // "read". Chat 11 has an own message that no one is said to have read and stays at "sent".
    // Line breaks in a message become spaces, since the preview is a single line.
    fill({with(privateChat(10, "Ann Lee", msg(10, 5, kMe, "line one\nline two")), "peer_last_read_seq", 5),
          groupChat(11, "group", "Team", msg(11, 6, kMe, "mine")),
          groupChat(12, "group", "Photos", photoMessage(12, 2, kMe, "photo", "")),
          groupChat(13, "group", "Album", album),
          groupChat(14, "group", "Deleted", deleted),
          groupChat(15, "group", "Service", service),
          groupChat(16, "channel", "News", msg(16, 9, kMe, "post")),
          privateChat(17, "Vid", photoMessage(17, 1, 1017, "video", "")),
          privateChat(18, "Captioned", photoMessage(18, 1, 1018, "photo", "look\nhere")),
          with(privateChat(19, "Me", std::nullopt), "notes", true)});
    auto view = makeList();

    const struct {
        qint64 chat;
        ChatTileLook::Preview preview;
        QString sender, text;
        std::optional<Ticks> ticks;
        bool italic = false;
    } cases[] = {
        {10, ChatTileLook::Preview::body, "", "line one line two", Ticks::read},
        {11, ChatTileLook::Preview::body, "You: ", "mine", Ticks::sent},
        {12, ChatTileLook::Preview::picture, "You: ", "Photo", Ticks::sent},
        {13, ChatTileLook::Preview::picture, "Someone: ", "Album", std::nullopt},
        {14, ChatTileLook::Preview::body, "", "", std::nullopt, true},
        {16, ChatTileLook::Preview::body, "", "post", std::nullopt}, // a channel never shows ticks
        {17, ChatTileLook::Preview::picture, "", "Video", std::nullopt},
        {18, ChatTileLook::Preview::picture, "", "look here", std::nullopt},
        {19, ChatTileLook::Preview::body, "", "Keep messages and files for yourself", std::nullopt},
    };
    for (const auto &c : cases) {
        const ChatTileLook look = view->tileLook(c.chat);
        EXPECT_EQ(look.preview, c.preview) << c.chat;
        EXPECT_EQ(look.sender, c.sender) << c.chat;
        // The text of a deleted message is a label made by the store, so it is compared with that
        // label after the loop and not with a literal in the table.
        if (c.chat != 14) {
            EXPECT_EQ(look.text, c.text) << c.chat;
        }
        EXPECT_EQ(look.ticks, c.ticks) << c.chat;
        EXPECT_EQ(look.italic, c.italic) << c.chat;
    }
    // A deleted or service message has no sender prefix; its text is the store's label.
    EXPECT_EQ(view->tileLook(14).text, labels::bodyOf(store->labelReads(), *store->chat(14)->lastMessage));
    EXPECT_EQ(view->tileLook(15).sender, "");
    EXPECT_EQ(view->tileLook(15).text, labels::bodyOf(store->labelReads(), *store->chat(15)->lastMessage).replace('\n', ' '));
    EXPECT_TRUE(view->tileLook(17).video);
    // The id "m2" comes from photoMessage(), which builds it from the seq 2 of chat 12's message.
    EXPECT_TRUE(view->tileLook(12).pictureAddress.endsWith("/v1/media/m2?variant=preview"));
    EXPECT_FALSE(view->tileLook(10).time.isEmpty());
    EXPECT_EQ(view->tileLook(11).kindIcon, "group");
    EXPECT_EQ(view->tileLook(16).kindIcon, "campaign");

    // A draft beats the last message, a typing notice beats the draft, and both hide the ticks.
    view->draftOf = [](qint64 id) { return id == 10 ? QStringLiteral("half\nwritten") : QString(); };
    // tileLook() works from the present state, so the hook set just above takes effect without a
    // rebuild. A draft's line break is flattened like a message's.
    ChatTileLook look = view->tileLook(10);
    EXPECT_EQ(look.preview, ChatTileLook::Preview::draft);
    EXPECT_EQ(look.text, "half written");
    EXPECT_EQ(look.ticks, std::nullopt);
    view->typingTextOf = [](qint64 id) -> std::optional<QString> {
        return id == 10 ? std::optional(QStringLiteral("typing\u2026")) : std::nullopt;
    };
    look = view->tileLook(10);
    EXPECT_EQ(look.preview, ChatTileLook::Preview::typing);
    EXPECT_EQ(look.text, QStringLiteral("typing\u2026"));
}

TEST_F(ChatListTest, BadgesMutePinsAndDividers)
{
    // A day ahead, so the mute is still in force when the tiles are read.
    const QString future = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate);
    // 1000 and 999 sit on either side of the limit: the first is shown as "999+", the second in
    // full.
    fill({with(privateChat(1, "Many", msg(1, 1, 1001, "a", 1)), "unread_count", 1000),
          with(privateChat(2, "Lots", msg(2, 1, 1002, "b", 2)), "unread_count", 999),
          with(with(privateChat(3, "Quiet", msg(3, 1, 1003, "c", 3)), "unread_count", 4), "muted_until", future),
          with(privateChat(4, "Marked", msg(4, 1, 1004, "d", 4)), "marked_unread", true),
          with(privateChat(5, "Pinned", msg(5, 1, 1005, "e", 50)), "pinned", true),
          with(with(privateChat(6, "Me", msg(6, 1, kMe, "f", 60)), "notes", true), "pinned", true),
          with(with(privateChat(7, "Starred", msg(7, 1, 1007, "g", 70)), "starred", true), "pinned", false)});
    auto view = makeList();

    // A tile has one badge. Muting leaves the count of chat 3 in place but dims it, a marked chat
    // without a count gets a dot, and a pinned chat with nothing unread shows the pin. A star
    // gives no badge, so chat 7 has none.
    const struct {
        qint64 chat;
        ChatTileLook::Badge badge;
        QString text;
        bool muted, lit;
        ChatTileLook::Background background;
    } cases[] = {
        {1, ChatTileLook::Badge::count, "999+", false, true, ChatTileLook::Background::none},
        {2, ChatTileLook::Badge::count, "999", false, true, ChatTileLook::Background::none},
        {3, ChatTileLook::Badge::count, "4", true, false, ChatTileLook::Background::none},
        {4, ChatTileLook::Badge::dot, "", false, true, ChatTileLook::Background::none},
        {5, ChatTileLook::Badge::pin, "", false, false, ChatTileLook::Background::pinned},
        {6, ChatTileLook::Badge::pin, "", false, false, ChatTileLook::Background::pinned}, // the notes chat too
        {7, ChatTileLook::Badge::none, "", false, false, ChatTileLook::Background::none},
    };
    for (const auto &c : cases) {
        const ChatTileLook look = view->tileLook(c.chat);
        EXPECT_EQ(look.badge, c.badge) << c.chat;
        EXPECT_EQ(look.badgeText, c.text) << c.chat;
        EXPECT_EQ(look.badgeMuted, c.muted) << c.chat;
        EXPECT_EQ(look.lit, c.lit) << c.chat;
        EXPECT_EQ(look.background, c.background) << c.chat;
    }
    EXPECT_TRUE(view->tileLook(3).mutedMark);
    EXPECT_TRUE(view->tileLook(7).star);
    // Pinned chats lead the list, the notes chat among them.
    EXPECT_EQ(view->rowKeys().mid(0, 2), QStringList({"5", "6"}));

    // The final row has no divider; with unavailable chats after it, the last chat keeps it.
    const qint64 lastChat = view->mainChats().last()->id;
    EXPECT_FALSE(view->tileLook(lastChat).divider);
    EXPECT_TRUE(view->tileLook(view->mainChats().first()->id).divider);
    UnavailableChat gone;
    gone.id = 99;
    gone.type = "group";
    gone.title = "Banned";
    gone.kind = "country";
    ChatStoreTestAccess::setUnavailable(*store, {gone});
    // The unavailable chat is put straight into the store through the test's access, so the view
    // is told to rebuild by hand.
    view->rebuild();
    EXPECT_TRUE(view->tileLook(lastChat).divider);
    EXPECT_EQ(view->rowKeys().last(), "gone-99");
    // Unavailable chats show on "all" and on their own kind's tab, not on "user".
    EXPECT_TRUE(makeList(tab(QStringLiteral("group")))->rowKeys().contains("gone-99"));
    EXPECT_FALSE(makeList(tab(QStringLiteral("user")))->rowKeys().contains("gone-99"));
    EXPECT_FALSE(makeList(tab(QStringLiteral("channel")))->rowKeys().contains("gone-99"));
}

TEST_F(ChatListTest, ArchivedRowUnreadOnlyBarAndUnreadFirst)
{
    const QString future = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate);
    // Each chat has its own age, so every expected order below can be worked out: 90, 1, 5 and 3
    // minutes for chats 1 to 4, and 2 and 4 minutes for the archived 5 and 6.
    fill({with(privateChat(1, "Read pinned", msg(1, 1, 1001, "a", 90)), "pinned", true),
          privateChat(2, "Read", msg(2, 1, 1002, "b", 1)),
          with(privateChat(3, "Unread", msg(3, 1, 1003, "c", 5)), "unread_count", 2),
          with(privateChat(4, "Marked", msg(4, 1, 1004, "d", 3)), "marked_unread", true),
          with(with(privateChat(5, "Arch quiet", msg(5, 1, 1005, "e", 2)), "archived", true), "muted_until", future),
          with(privateChat(6, "Arch read", msg(6, 1, 1006, "f", 4)), "archived", true)});
    // Three unread messages in a muted archived chat: the pill still counts chats.
    editChat(5, [](Chat &c) { c.unreadCount = 3; });
    auto view = makeList();
    ASSERT_EQ(view->rowKeys().first(), "archived");
    ArchivedRowLook archived = view->archivedLook();
    // The names follow the newest message: chat 5 at two minutes, then chat 6 at four.
    EXPECT_EQ(archived.subtitle, "Arch quiet, Arch read");
    EXPECT_EQ(archived.pill, "2");
    EXPECT_FALSE(archived.pillLit);
    // Chat 6 is not muted, so its unread messages now decide the pill: it lights up and shows the
    // number of messages, cut at 999+, where before it counted the two chats.
    editChat(6, [](Chat &c) { c.unreadCount = 1200; });
    view->rebuild();
    EXPECT_EQ(view->archivedLook().pill, "999+");
    EXPECT_TRUE(view->archivedLook().pillLit);
    // Back to nothing unread, so the archived chats don't affect the steps that follow.
    editChat(6, [](Chat &c) { c.unreadCount = 0; });

    QStringList opened;
    QObject::connect(view.get(), &ChatListView::archivedOpened, view.get(),
                     [&](std::optional<QString> type, std::optional<ChatFolder>) { opened.append(type.value_or("all")); });
    QTest::mouseClick(view->listView()->viewport(), Qt::LeftButton, {},
                      view->listView()->visualRect(1).center()); // row 0 is the top padding
    EXPECT_EQ(opened, QStringList({"all"}));

    // Unread first: pinned, then unread, then the rest; marked-unread stays among the read.
    settings->setUnreadFirst("all", true);
    // Chat 1 leads by its pin although it is the oldest. Then comes 3, the one with an unread
    // count, and after it 2 and 4 by age, one and three minutes. The setting alone reorders the
    // rows; no rebuild is asked for.
    EXPECT_EQ(view->rowKeys(), QStringList({"archived", "1", "3", "2", "4"}));
    settings->setUnreadFirst("all", false);

    // Unread only: the bar, and the marked-unread chat stays.
    settings->setUnreadOnly("all", true);
    EXPECT_TRUE(view->showsUnreadOnlyBar());
    // Chat 1 goes although it is pinned, as it has nothing unread. Chat 4 stands before 3 because
    // its message is newer.
    EXPECT_EQ(view->rowKeys(), QStringList({"archived", "4", "3"}));
    // A bare list has no bar above a non-empty list.
    ChatListView::Options bare;
    bare.bare = true;
    EXPECT_FALSE(makeList(bare)->showsUnreadOnlyBar());

    // Nothing unread left: only the bar and "Nothing unread here.", no archived row.
    editChat(3, [](Chat &c) { c.unreadCount = 0; });
    editChat(4, [](Chat &c) { c.markedUnread = false; });
    view->rebuild();
    EXPECT_TRUE(view->showsUnreadOnlyBar());
    EXPECT_EQ(view->emptyShown(), "Nothing unread here.");
    EXPECT_EQ(view->emptyIcon(), "mark_chat_read");
    EXPECT_TRUE(view->rowKeys().isEmpty());

    // A click on the bar switches unread only off for this tab.
    QTest::mouseClick(view->unreadOnlyBar(), Qt::LeftButton, {}, view->unreadOnlyBar()->rect().center());
    // The click is written to the tab's setting, and the view follows it: the bar goes and the
    // archived row is back.
    EXPECT_FALSE(settings->unreadOnly("all"));
    EXPECT_FALSE(view->showsUnreadOnlyBar());
    EXPECT_EQ(view->rowKeys().first(), "archived");
}

TEST_F(ChatListTest, EmptyStates)
{
    fill({});
    auto view = makeList(tab(std::nullopt));
    // With nothing else to list, the empty text is shown apart from the rows, so there are no row
    // keys. Once there are suggestions below, the text becomes a row of its own, "empty", above
    // them.
    ASSERT_EQ(view->rowKeys(), QStringList()) << view->rowKeys().join(',').toStdString();
    EXPECT_EQ(view->emptyShown(), "No chats yet.");
    EXPECT_EQ(view->emptyIcon(), "chat_bubble");
    EXPECT_EQ(makeList(tab(QStringLiteral("bot")))->emptyIcon(), "smart_toy");
    EXPECT_EQ(makeList(tab(std::nullopt, true))->emptyIcon(), "archive");

    ChannelPreview suggestion;
    suggestion.id = 5;
    ChatStoreTestAccess::setSuggested(*store, {suggestion});
    view->rebuild();
    EXPECT_EQ(view->rowKeys(), QStringList({"empty", "suggested"}));
    EXPECT_EQ(view->emptyShown(), "No chats yet.");
    // Suggestions are offered only on the all-chats and channel lists.
    EXPECT_EQ(makeList(tab(QStringLiteral("channel")))->rowKeys(), QStringList({"empty", "suggested"}));
    // The group tab keeps its plain empty state with its own icon, although the store now holds a
    // suggestion.
    EXPECT_EQ(makeList(tab(QStringLiteral("group")))->emptyIcon(), "group");
}

TEST_F(ChatListTest, TapLongPressSelectionPaneAndRightClick)
{
    fill({privateChat(1, "Ann", msg(1, 1, 1001, "a", 1)), privateChat(2, "Bob", msg(2, 1, 1002, "b", 2))});
    ChatSelection selection;
    auto view = makeList({}, &selection);
    QList<qint64> opened;
    QList<std::pair<qint64, QPoint>> menus;
    QObject::connect(view.get(), &ChatListView::chatOpened, view.get(), [&](qint64 id) { opened.append(id); });
    QObject::connect(view.get(), &ChatListView::chatRightClicked, view.get(),
                     [&](const ChatPtr &chat, QPoint at) { menus.append({chat->id, at}); });
    QWidget *viewport = view->listView()->viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(*view, 2));
    EXPECT_EQ(opened, QList<qint64>({2}));
    // Pointer down primes the chat: its messages are read from the database.
    EXPECT_TRUE(waitUntil([&] { return store->room(2)->ready(); }, 2s));

    QTest::mouseClick(viewport, Qt::RightButton, {}, centreOf(*view, 1));
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0].first, 1);
    // The signal gives the point in the window's coordinates, not the viewport's, so the clicked
    // point is mapped before comparing.
    EXPECT_EQ(menus[0].second, viewport->mapTo(view->window(), centreOf(*view, 1)));

    // A long press selects; while selecting, a tap toggles and a right click opens nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(*view, 1));
    // Held down long enough to count as a long press. The release that follows must not open the
    // chat as well, so the number of opened chats stays at one.
    QTest::qWait(600);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(*view, 1));
    EXPECT_EQ(selection.ids(), QList<qint64>({1}));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(view->tileLook(1).selected);
    EXPECT_EQ(view->tileLook(1).background, ChatTileLook::Background::selected);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(*view, 2));
    EXPECT_EQ(selection.ids(), QList<qint64>({1, 2}));
    QTest::mouseClick(viewport, Qt::RightButton, {}, centreOf(*view, 2));
    EXPECT_EQ(menus.size(), 1);
    // These two taps take out chats 1 and 2 again. The selection ends by itself with its last
    // chat, without a separate cancel.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(*view, 1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(*view, 2));
    EXPECT_FALSE(selection.active());

    // The chat the pane shows is marked; only its row is told.
    QSignalSpy changed(view->listView()->model(), &QAbstractItemModel::dataChanged);
    view->setPaneChat(2);
    EXPECT_EQ(view->tileLook(2).background, ChatTileLook::Background::open);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), view->rowOfChat(2));

    // Enter on the keyboard's row opens it.
    view->listView()->setFocus();
    view->listView()->setCurrentRow(view->rowOfChat(1));
    QTest::keyClick(view->listView(), Qt::Key_Return);
    EXPECT_EQ(opened.last(), 1);
}

TEST_F(ChatListTest, LiveMessageMovesItsChatToTheTopWithoutRebuildingTheOthers)
{
    QList<QJsonObject> chats;
    // The ages run from 10 to 120 minutes, so the list starts in the order of the ids and chat 7
    // is well away from the top.
    for (int i = 1; i <= 12; ++i)
        chats.append(privateChat(i, QStringLiteral("Person %1").arg(i), msg(i, 1, 1000 + i, "hello", i * 10)));
    fill(chats);
    auto view = makeList();
    ASSERT_EQ(view->rowKeys().first(), "1");
    ui::ListView *list = view->listView();
    QAbstractItemModel *model = list->model();
    // Taken before the message comes, as the model reports the move with the row's old position.
    const int rowOf7 = view->rowOfChat(7);
    // A negative height means the row has not been measured and is skipped. Chat 7 is left out
    // because its own row is the one allowed to change.
    QList<int> measured;
    for (int row = 0; row < model->rowCount(); ++row)
        if (row != rowOf7 && list->measuredHeight(row) >= 0)
            measured.append(list->measuredHeight(row));
    ASSERT_FALSE(measured.isEmpty());

    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QJsonObject frame;
    frame.insert("type", "message");
    // Seq 2 follows the chat's seq 1, and an age of 0 makes it the newest message in the list.
    frame.insert("message", msg(7, 2, 1007, "news!", 0));
    push(frame);
    ASSERT_TRUE(waitUntil([&] { return view->rowKeys().first() == "7"; }, 3s));

    EXPECT_EQ(view->tileLook(7).badgeText, "1");
    // The new badge grows in over 180 ms.
    QCoreApplication::processEvents();
    // Read soon after the message arrived, while the badge is still growing. Chat 1 has no new
    // badge and so stays at full scale throughout.
    EXPECT_LT(view->badgeScale(7), 1.0);
    EXPECT_TRUE(waitUntil([&] { return view->badgeScale(7) == 1.0; }, 1s));
    EXPECT_EQ(view->badgeScale(1), 1.0);
    EXPECT_EQ(view->tileLook(7).text, "news!");
    EXPECT_EQ(reset.size(), 0);
    // One move, reported as a move: the row goes from its place to just under the top padding.
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(inserted.size(), 0);
    // rowsMoved carries the parent, first and last row, the target's parent and the target row, so
    // arguments 1, 2 and 4 are the ones to check. First and last being equal means that a single
    // row moved.
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0][1].toInt(), rowOf7);
    EXPECT_EQ(moved[0][2].toInt(), rowOf7);
    EXPECT_EQ(moved[0][4].toInt(), 1); // under the top padding
    // The other rows kept their measured heights.
    QList<int> after;
    for (int row = 0; row < model->rowCount(); ++row)
        if (row != 1 && list->measuredHeight(row) >= 0)
            after.append(list->measuredHeight(row));
    // Row 1, now chat 7, is left out of the second count as its old row was of the first. A reset
    // or a new measuring pass would leave fewer heights here.
    EXPECT_GE(after.size(), measured.size());
    EXPECT_EQ(QStringList(view->rowKeys().mid(1, 3)), QStringList({"1", "2", "3"}));
}

// A typing mark repaints the band of the row's second line alone, and that band painted over the
// row as it was gives the row a full paint draws. The own last message's ticks go when typing
// starts, so that row repaints whole.
TEST_F(ChatListTest, TypingRepaintsThePreviewLineAsAFullPaintWould)
{
    // Chat 3 ends in my own message and so has ticks, while chat 5 ends in the peer's and has
    // none. That difference decides whether typing repaints a band or the whole row.
    fill({privateChat(3, "Person 3", msg(3, 1, kMe, "mine", 30)),
          with(privateChat(5, "Peggy Quayle", msg(5, 1, 1005, "hello, typing soon", 20)), "unread_count", 2)});
    auto view = makeList();
    // Lets the signals from the first filling pass, so that the spy below records only what typing
    // causes.
    settle();
    QAbstractItemModel *model = view->listView()->model();
    ui::ListRowDelegate *tile = view->listView()->delegate();
    const QRect row(0, 0, 420, 72);
    // Paints one row into an image as the view would. A null rectangle means the whole row;
    // otherwise the clip confines the white fill and the tile to the exposed band, and the rest of
    // the image keeps what it had.
    const auto paint = [&](QImage &image, qint64 chat, const QRect &exposed) {
        QPainter painter(&image);
        painter.setClipRect(exposed.isNull() ? row : exposed);
        painter.fillRect(row, Qt::white);
        ui::ListRowState state;
        state.exposed = exposed;
        tile->paintRow(painter, row, model->index(view->rowOfChat(chat), 0), state);
    };
    QImage before(row.size(), QImage::Format_ARGB32_Premultiplied);
    paint(before, 5, {});

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    push(QJsonObject{{"type", "typing"}, {"chat_id", 5}, {"user_id", 1005}});
    push(QJsonObject{{"type", "typing"}, {"chat_id", 3}, {"user_id", 1003}});
    ASSERT_TRUE(waitUntil([&] { return view->tileLook(5).preview == ChatTileLook::Preview::typing &&
                                       view->tileLook(3).preview == ChatTileLook::Preview::typing; }, 3s));
    settle();
    // Keeps the roles by row. A later signal for the same row replaces the earlier one.
    QHash<int, QList<int>> roles;
    for (const QList<QVariant> &signal : changed)
        roles.insert(signal[0].toModelIndex().row(), signal[2].value<QList<int>>());
    ASSERT_TRUE(roles.contains(view->rowOfChat(5)) && roles.contains(view->rowOfChat(3)));
    // The delegate turns the changed roles into the part of the row to repaint. It must lie within
    // the row and be less than half as high, or repainting a band would save little.
    const QRect band = tile->changedPart(row, model->index(view->rowOfChat(5), 0), roles.value(view->rowOfChat(5)));
    EXPECT_TRUE(row.contains(band));
    EXPECT_LT(band.height(), row.height() / 2);
    EXPECT_EQ(tile->changedPart(row, model->index(view->rowOfChat(3), 0), roles.value(view->rowOfChat(3))), row)
        << "the ticks of the own message go with typing";

    // QImage shares its pixels until one copy is painted on, so `before` remains as it was for the
    // comparison below.
    QImage updated = before;
    paint(updated, 5, band);
    QImage whole(row.size(), QImage::Format_ARGB32_Premultiplied);
    paint(whole, 5, {});
    // Guards the next check: if typing changed nothing in the picture, both images would match
    // without proving anything about the band.
    EXPECT_NE(updated, before);
    EXPECT_EQ(updated, whole);
}

// Every change of the store reaches the model as what it is, checked by Qt's model tester
// throughout: a new message moves one row, typing and a read mark repaint one row, a chat that
// stops being listed is one removal, and none of them resets or sorts the rows.
TEST_F(ChatListTest, ModelFollowsTheStoreOneChatAtATime)
{
    QList<QJsonObject> chats;
    // Only chat 3 ends in my own message; the read mark later in the test needs its ticks.
    for (int i = 1; i <= 12; ++i)
        chats.append(privateChat(i, QStringLiteral("Person %1").arg(i), msg(i, 1, i == 3 ? kMe : 1000 + i, "hello", i * 10)));
    fill(chats);
    auto view = makeList();
    QAbstractItemModel *model = view->listView()->model();
    // Watches each signal of the model from here on and aborts the test program at the first that
    // breaks the model rules, such as a move to a wrong row.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // Writes out each signalled range row by row and keeps repeats: a signal for rows 3 to 5 gives
    // 3, 4, 5. A result equal to one row therefore proves one signal for that row alone.
    const auto rowsTold = [&](QSignalSpy &spy) {
        QList<int> rows;
        for (const QList<QVariant> &signal : spy)
            for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row)
                rows.append(row);
        return rows;
    };
    // Called after each step, so that every block judges only its own signals.
    const auto clear = [&] {
        for (QSignalSpy *spy : {&reset, &layout, &inserted, &removed, &moved, &changed})
            spy->clear();
    };
    const QStringList before = view->rowKeys();

    // Typing repaints the one row and moves nothing.
    push(QJsonObject{{"type", "typing"}, {"chat_id", 5}, {"user_id", 1005}});
    ASSERT_TRUE(waitUntil([&] { return view->tileLook(5).preview == ChatTileLook::Preview::typing; }, 3s));
    // Waiting for the tile to change is not enough to show that nothing else happens; this lets
    // late signals arrive before they are counted.
    settle();
    EXPECT_EQ(rowsTold(changed), QList<int>({view->rowOfChat(5)}));
    EXPECT_EQ(view->rowKeys(), before);
    EXPECT_EQ(moved.size() + inserted.size() + removed.size() + reset.size() + layout.size(), 0);
    clear();

    // The peer reads the message I sent in chat 3: its ticks change, on its row alone.
    const std::optional<Ticks> sentTicks = view->tileLook(3).ticks;
    push(QJsonObject{{"type", "read"}, {"chat_id", 3}, {"user_id", 1003}, {"seq", 1}});
    ASSERT_TRUE(waitUntil([&] { return view->tileLook(3).ticks != sentTicks; }, 3s));
    settle();
    EXPECT_EQ(rowsTold(changed), QList<int>({view->rowOfChat(3)}));
    EXPECT_EQ(view->rowKeys(), before);
    EXPECT_EQ(moved.size() + inserted.size() + removed.size() + reset.size() + layout.size(), 0);
    clear();

    // A message to chat 9 moves its row to the top, as one move, and repaints it there.
    const int rowOf9 = view->rowOfChat(9);
    push(QJsonObject{{"type", "message"}, {"message", msg(9, 2, 1009, "news", 0)}});
    ASSERT_TRUE(waitUntil([&] { return view->rowKeys().first() == "9"; }, 3s));
    settle();
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0][1].toInt(), rowOf9);
    EXPECT_EQ(moved[0][4].toInt(), 1);
    // Checked as "contains" because the moved row may be told more than once: its text, time and
    // badge all change.
    EXPECT_TRUE(rowsTold(changed).contains(1));
    EXPECT_EQ(inserted.size() + removed.size() + reset.size() + layout.size(), 0);
    // Only chat 9 changes place; the others must keep their order behind it.
    QStringList expected = before;
    expected.removeOne("9");
    expected.prepend("9");
    EXPECT_EQ(view->rowKeys(), expected);
    clear();

    // Archived: the chat leaves the list as one removal, and the archived row comes.
    service.on("GET", "/v1/chats/12",
               FakeReply::json(with(privateChat(12, "Person 12", msg(12, 1, 1012, "hello", 120)), "archived", true)));
    // The frame names the chat but not what changed, so the new state comes from the reply set up
    // above. That reply has to be in place before the frame is sent. A negative row then means the
    // chat is no longer listed.
    push(QJsonObject{{"type", "chat_updated"}, {"chat_id", 12}});
    ASSERT_TRUE(waitUntil([&] { return view->rowOfChat(12) < 0; }, 3s));
    settle();
    EXPECT_EQ(view->rowKeys().first(), "archived");
    // Chat 12 has the oldest message and was last, so the expected list loses its final entry and
    // is otherwise unchanged.
    EXPECT_EQ(view->rowKeys().mid(1), QStringList(expected.mid(0, expected.size() - 1)));
}

// The list keeps its folder's id and reads the folder from the store: a "folders" frame that
// takes chats out of the folder takes them out of the list.
TEST_F(ChatListTest, FolderListReadsItsFolderFromTheStore)
{
    // Set up before fill(), because the store asks for its folders once it is online.
    service.on("GET", "/v1/me/folders",
               FakeReply::json(QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", 5}, {"name", "Work"}, {"chat_ids", QJsonArray{3, 8, 16}}}}}}));
    QList<QJsonObject> chats;
    for (int i : {3, 8, 16, 20})
        chats.append(privateChat(i, QStringLiteral("Person %1").arg(i), msg(i, 1, 1000 + i, "hello", i)));
    fill(chats);
    // The folders arrive in their own time, so the list is made only after the store has them.
    ASSERT_TRUE(waitUntil([&] { return store->folders().size() == 1; }, 3s));
    ChatListView::Options options;
    options.folderId = 5;
    auto view = makeList(options);
    // The order comes from the ages, which equal the ids in minutes. Chat 20 is in the store but
    // not in the folder.
    ASSERT_EQ(view->rowKeys(), QStringList({"3", "8", "16"}));

    push(QJsonObject{{"type", "folders"},
                     {"folders", QJsonArray{QJsonObject{{"id", 5}, {"name", "Work"}, {"chat_ids", QJsonArray{8}}}}}});
    ASSERT_TRUE(waitUntil([&] { return store->folders().value(0).chatIds == QList<qint64>({8}); }, 3s));
    settle();
    EXPECT_EQ(view->rowKeys(), QStringList({"8"}));
    // A message to a chat that left the folder does not bring it back.
    push(QJsonObject{{"type", "message"}, {"message", msg(16, 2, 1016, "late", 0)}});
    // Waits until the store has the message. Checked any earlier, the unchanged list would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return store->chat(16)->lastSeq == 2; }, 3s));
    settle();
    EXPECT_EQ(view->rowKeys(), QStringList({"8"}));
}

TEST_F(ChatListTest, ScreenshotsOfThirtyChatsInLightAndDark)
{
    QList<QJsonObject> chats;
    const QStringList names = {"Ann Lee", "Team Room", "News", "Bob", "Carla Díaz", "Design"};
    // The remainders spread types, own messages, counts, pins and marks over the thirty chats. The
    // ages grow by 97 minutes, up to 2910 for the last, about two days, so the times show clock,
    // day and weekday labels.
    for (int i = 1; i <= 30; ++i) {
        const QString type = i % 6 == 2 ? "group" : i % 6 == 3 ? "channel" : "private";
        QJsonObject m = msg(i, 3, i % 4 == 0 ? kMe : 1000 + i, QStringLiteral("Message number %1 in this chat").arg(i),
                            i * 97);
        QJsonObject c = type == "private" ? privateChat(i, names[i % 6] + QStringLiteral(" %1").arg(i), m)
                                          : groupChat(i, type, names[i % 6] + QStringLiteral(" %1").arg(i), m);
        if (i % 5 == 0)
            c.insert("unread_count", i * 7);
        if (i == 3 || i == 8)
            c.insert("pinned", true);
        if (i % 7 == 0)
            c.insert("marked_unread", true);
        chats.append(c);
    }
    fill(chats);
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(b);
        auto view = makeList();
        view->setPaneChat(4);
        // Thirty rows of 72 pixels take 2160, so at this height the whole list is in one picture
        // without scrolling.
        view->resize(420, 2300);
        QCoreApplication::processEvents();
        const QString path = QDir(folder).filePath(b == Brightness::Dark ? "chatlist-dark.png" : "chatlist-light.png");
        const QImage whole = view->grab().toImage();
        ASSERT_TRUE(whole.save(path));
        const ChatsPalette &palette = ChatsPalette::forDark(b == Brightness::Dark);
        // Two pixels from the left edge is clear of the avatar, so this point shows the row's
        // background.
        EXPECT_EQ(whole.pixelColor(2, 40).rgb(), palette.tint.rgb()) << "the first pinned row fills with the tint";
        // The chat open in the pane fills its row with the open tile's colour, and each row's
        // name is painted in its text box right of the avatar.
        const QPoint origin = view->listView()->viewport()->mapTo(view.get(), QPoint(0, 0));
        const QRect open = view->listView()->visualRect(view->rowOfChat(4)).translated(origin);
        ASSERT_FALSE(open.isEmpty());
        EXPECT_EQ(whole.pixelColor(open.left() + 2, open.center().y()).rgb(), palette.openTile.rgb());
        // One pinned row, the open one and a plain one, so names are checked on three different
        // backgrounds. Each ground colour is read from the row itself, and the text has to stand
        // out from it by more than a few stray pixels.
        for (qint64 id : {qint64(3), qint64(4), qint64(1)}) {
            const QRect row = view->listView()->visualRect(view->rowOfChat(id)).translated(origin);
            const QRect name(row.left() + 80, row.top() + 6, 160, row.height() / 2 - 6);
            const QColor ground = whole.pixelColor(row.left() + 2, row.center().y());
            EXPECT_GT(test::inkIn(whole, name, ground), 30) << "chat " << id;
        }
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

TEST_F(ChatListTest, ARepaintLaysOutNoText)
{
    // Every kind of line a tile draws: names, previews with emoji, drafts, times, counts, marks.
    QJsonObject muted = with(groupChat(2, "group", "Team", msg(2, 4, 7, "Good morning \u2600\uFE0F", 3)), "unread_count", 12);
    muted.insert("muted", true);
    fill({privateChat(1, "Ann Lee", msg(1, 1, 1001, "Lunch at noon? \U0001F35C", 5)), muted,
          with(groupChat(3, "channel", "News", msg(3, 1, 9, "A very long headline that does not fit on one line", 40)),
               "pinned", true)});
    auto view = makeList(tab(std::nullopt));
    // The first painting may lay out texts and keep them. The count is taken after it, and three
    // more paintings must leave it as it is.
    view->grab();
    const quint64 painted = ui::textLayoutCount();
    for (int i = 0; i < 3; ++i)
        view->grab();
    EXPECT_EQ(ui::textLayoutCount(), painted);
}

namespace {

QByteArray solidPng(QColor colour)
{
    return solid(colour, 120, 120);
}

// Allows three steps per channel, as scaling and painting a picture can shift its colours
// slightly. Alpha is not compared.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

TEST_F(ChatListTest, TheListShowsTheServicesPhotosAndANewOneWhenItChanges)
{
    // 200 chats and twenty photos: each address is shown by ten rows.
    QList<QColor> colours;
    // Hues 18 degrees apart, from 0 to 342, so the twenty photos are told apart by colour. Chat id
    // shows photo id % 20, and the checks below use the same rule.
    for (int i = 0; i < 20; ++i) {
        colours.append(QColor::fromHsv(i * 18, 220, 230));
        service.on("GET", QStringLiteral("/v1/media/ph%1").arg(i),
                   FakeReply::raw(200, solidPng(colours.last()), "image/png"));
    }
    const auto chatWithPhoto = [](int id, const QString &route) {
        QJsonObject c = privateChat(id, QStringLiteral("Name %1").arg(id), msg(id, 1, 1000 + id, "hi", id));
        QJsonObject peer = c.value("peer").toObject();
        peer.insert("photo_url", route);
        c.insert("peer", peer);
        return c;
    };
    QList<QJsonObject> chats;
    for (int id = 1; id <= 200; ++id)
        chats.append(chatWithPhoto(id, QStringLiteral("/v1/media/ph%1").arg(id % 20)));
    fill(chats);
    auto view = makeList();
    QTemporaryDir photoDir;
    // Works with an empty folder of its own, so no photo can come from an earlier run and the
    // request counts below start from nothing.
    PhotoLoader photos(api, photoDir.path());
    showListPhotos(*view, photos);

    // The pixel at the centre of a chat's avatar, as the list paints it now.
    const auto avatarColour = [&](qint64 chatId) {
        const QRect row = view->listView()->visualRect(view->rowOfChat(chatId));
        const QImage shot = view->listView()->viewport()->grab().toImage();
        // The avatar's centre is 40 pixels from the row's left edge: a margin of 14 plus half of
        // its 52 pixels.
        return shot.pixelColor(row.left() + 14 + 26, row.center().y());
    };
    const auto visibleChats = [&] {
        QList<qint64> shown;
        const QRect area = view->listView()->viewport()->rect();
        for (qint64 id = 1; id <= 200; ++id) {
            const QRect row = view->listView()->visualRect(view->rowOfChat(id));
            // Only rows whose avatar centre is inside the viewport count; for a row cut off there,
            // the colour would be read outside the picture.
            if (!row.isEmpty() && area.contains(QPoint(row.left() + 40, row.center().y())))
                shown.append(id);
        }
        return shown;
    };
    const auto showsPhotos = [&] {
        const QList<qint64> shown = visibleChats();
        // all_of is true for an empty list, so without the first condition the wait could end with
        // no row on screen.
        return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [&](qint64 id) {
            return near(avatarColour(id), colours[id % 20]);
        });
    };
    view->listView()->viewport()->update();
    EXPECT_TRUE(test::waitUntil(showsPhotos, 10s));
    EXPECT_GE(visibleChats().size(), 10);

    // The rest of the list, scrolled to its end.
    QScrollBar *bar = view->listView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_TRUE(test::waitUntil(showsPhotos, 10s));
    EXPECT_TRUE(visibleChats().contains(qint64(200))) << "the oldest chat is last";
    // At most one request for each address, although ten rows share it and the list has been shown
    // at both ends.
    for (int i = 0; i < 20; ++i)
        EXPECT_LE(service.requestsTo(QStringLiteral("/v1/media/ph%1").arg(i)).size(), 1) << "fetched once";

    // An unavailable chat's tile shows its photo too, faded with the rest of its avatar.
    service.on("GET", "/v1/media/gone", FakeReply::raw(200, solidPng(Qt::black), "image/png"));
    UnavailableChat gone;
    gone.id = 777;
    gone.type = "group";
    gone.title = "Banned";
    gone.kind = "country";
    gone.photoUrl = "/v1/media/gone";
    ChatStoreTestAccess::setUnavailable(*store, {gone});
    view->rebuild();
    // Unavailable chats come after all others, so the row is only painted, and its photo only
    // asked for, at the end of the list.
    bar->setValue(bar->maximum());
    const auto goneCentre = [&] {
        const QRect row = view->listView()->visualRect(view->rowKeys().indexOf("gone-777"));
        return view->listView()->viewport()->grab().toImage().pixelColor(row.left() + 14 + 26, row.center().y());
    };
    EXPECT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/media/gone").size() == 1; }, 10s));
    // The photo is black but painted faded, so the test asks for a clearly darker centre and not
    // for black itself.
    EXPECT_TRUE(test::waitUntil([&] { return goneCentre().lightness() < 160; }, 10s))
        << goneCentre().name().toStdString();

    // The service gives chat 1 a new photo: its row shows the new picture.
    bar->setValue(0);
    const QColor fresh(Qt::magenta);
    // The new photo has a new address. What is kept for the old address therefore can't answer for
    // it, and exactly one request is expected.
    service.on("GET", "/v1/media/new", FakeReply::raw(200, solidPng(fresh), "image/png"));
    service.on("GET", "/v1/chats/1", FakeReply::json(chatWithPhoto(1, "/v1/media/new")));
    push(QJsonObject{{"type", "chat_updated"}, {"chat_id", 1}});
    EXPECT_TRUE(test::waitUntil([&] { return near(avatarColour(1), fresh); }, 10s));
    EXPECT_EQ(service.requestsTo("/v1/media/new").size(), 1);
}

TEST_F(ChatListTest, OnlyTheRowsNearTheScreenKeepTheirTextsAndPictures)
{
    // 300 chats, each with a photo of its own.
    constexpr int kChats = 300;
    QList<QJsonObject> chats;
    for (int id = 1; id <= kChats; ++id) {
        QJsonObject c = privateChat(id, QStringLiteral("Name %1").arg(id), msg(id, 1, 1000 + id, "hi", id));
        QJsonObject peer = c.value("peer").toObject();
        peer.insert("photo_url", QStringLiteral("/v1/media/p%1").arg(id));
        c.insert("peer", peer);
        chats.append(c);
        service.on("GET", QStringLiteral("/v1/media/p%1").arg(id),
                   FakeReply::raw(200, solidPng(QColor::fromHsv(id % 360, 200, 220)), "image/png"));
    }
    fill(chats);
    auto view = makeList();
    QTemporaryDir photoDir;
    PhotoLoader photos(api, photoDir.path());
    showListPhotos(*view, photos);
    // The avatar's 52 pixels in device pixels, rounded up. Pictures are looked up by address and
    // size, so the test must ask for the same size as the list does.
    const int side = int(std::ceil(52 * view->devicePixelRatioF()));
    const auto address = [](qint64 id) { return widgets::Avatar::photoAddressFor(QStringLiteral("/v1/media/p%1").arg(id), 26).value(); };
    const auto rowsShown = [&] {
        QList<qint64> shown;
        const QRect area = view->listView()->viewport()->rect();
        for (qint64 id = 1; id <= kChats; ++id)
            if (view->listView()->visualRect(view->rowOfChat(id)).intersects(area))
                shown.append(id);
        return shown;
    };

    // The list keeps five viewports of rows: the screen's and two pages either side.
    const int perScreen = (view->listView()->viewport()->height() + 71) / 72;
    EXPECT_EQ(view->tiles().capacity(), perScreen * TileCaches::kPages);

    // Page by page to the end, each page's photos shown before the next.
    QScrollBar *bar = view->listView()->verticalScrollBar();
    // Moves by one page, held at the maximum, so the last step may be shorter. The loop ends only
    // after the checks have also run at the very end.
    for (int at = 0;; at = std::min(bar->maximum(), at + bar->pageStep())) {
        bar->setValue(at);
        const QList<qint64> shown = rowsShown();
        ASSERT_TRUE(test::waitUntil([&] {
            // Painting is what fills the texts and asks for photos, so each try of the wait paints
            // the viewport again.
            view->listView()->viewport()->grab();
            return std::all_of(shown.begin(), shown.end(), [&](qint64 id) {
                return view->tiles().holds(id) && !photos.photo(address(id), QSize(side, side)).isNull();
            });
        }, 10s)) << "at " << at;
        EXPECT_LE(view->tiles().count(), view->tiles().capacity());
        if (at == bar->maximum())
            break;
    }
    ASSERT_TRUE(rowsShown().contains(kChats));

    // The first rows are far behind: their texts went with them, and their decoded photos too
    // (the files stay: showing them again reads the disk, not the service).
    for (qint64 id = 1; id <= 10; ++id) {
        EXPECT_FALSE(view->tiles().holds(id)) << id;
        EXPECT_TRUE(photos.photo(address(id), QSize(side, side)).isNull()) << id << " is still decoded";
    }
    bar->setValue(0);
    const QList<qint64> top = rowsShown();
    EXPECT_TRUE(test::waitUntil([&] {
        view->listView()->viewport()->grab();
        return std::all_of(top.begin(), top.end(),
                           [&](qint64 id) { return !photos.photo(address(id), QSize(side, side)).isNull(); });
    }, 10s));
    // Still exactly one request each, though these photos were decoded, dropped and decoded again:
    // the second time they came from the files.
    for (qint64 id : top)
        EXPECT_EQ(service.requestsTo(QStringLiteral("/v1/media/p%1").arg(id)).size(), 1) << id;
}

TEST_F(ChatListTest, APhotoBeingSentIsPreviewedFromItsFileNotAskedOfTheService)
{
    fill({privateChat(1, "Ann", msg(1, 1, 1001, "hi"))});
    service.on("POST", "/v1/media", FakeReply::error(500, "boom")); // the photo stays a local one
    auto view = makeList();
    QTemporaryDir photoDir;
    PhotoLoader photos(api, photoDir.path());
    showListPhotos(*view, photos);

    const QColor colour(Qt::magenta);
    const LocalAttachment photo = keepKeyboardImage(solidPng(colour), "image/png");
    const std::shared_ptr<ChatRoom> room = store->room(1);
    // Started without waiting for it, since the test is about what the tile shows while the photo
    // has not reached the service.
    startDetached(room->sendAttachment(photo, QString()), "test");
    // `local` tells that the last message is the one being sent and does not come from the
    // service.
    ASSERT_TRUE(test::waitUntil([&] { return store->chat(1)->lastMessage && store->chat(1)->lastMessage->local; }, 5s));
    // Somewhere in the row, the thumbnail in the photo's colour.
    const auto rowShowsPhoto = [&] {
        const QRect row = view->listView()->visualRect(view->rowOfChat(1));
        const QImage shot = view->listView()->viewport()->grab().toImage();
        const double ratio = shot.devicePixelRatio();
        // Scans the row's points until one has the photo's colour, so the test doesn't depend on
        // where the thumbnail sits. Points are scaled by the ratio because the picture is in
        // device pixels.
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                if (near(shot.pixelColor(QPoint(x, y) * ratio), colour))
                    return true;
        return false;
    };
    view->listView()->viewport()->update();
    EXPECT_TRUE(test::waitUntil(rowShowsPhoto, 5s));
    // The local file's name must not appear in any request, which would mean that its path had
    // been taken for an address of the service.
    for (const FakeRequest &request : service.requests())
        EXPECT_FALSE(request.path.contains(QFileInfo(photo.path).fileName())) << request.path.toStdString();
}

TEST_F(ChatListTest, AScreenReaderHearsEachRowsNameAndPreview)
{
    fill({privateChat(1, "Ann", msg(1, 1, 1001, "See you at noon", 1)),
          groupChat(2, "group", "Weekend Hikers", msg(2, 1, 1002, "Trail is open", 2))});
    auto view = makeList(tab(std::nullopt));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view->listView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // Rows are gathered by their spoken name. Children with other roles are passed over, as only
    // list items stand for rows that are read out.
    QHash<QString, QAccessibleInterface *> rows;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface *child = list->child(i); child && child->role() == QAccessible::ListItem)
            rows.insert(child->text(QAccessible::Name), child);
    ASSERT_TRUE(rows.contains("Ann")) << rows.keys().join(", ").toStdString();
    ASSERT_TRUE(rows.contains("Weekend Hikers")) << rows.keys().join(", ").toStdString();
    EXPECT_EQ(rows["Ann"]->text(QAccessible::Description), "See you at noon");
    // Only the end is compared, because a group's preview can begin with the sender's name.
    EXPECT_TRUE(rows["Weekend Hikers"]->text(QAccessible::Description).endsWith("Trail is open"));
    // Where a row is read is where a click opens it.
    const QRect place = rows["Ann"]->rect();
    const QPoint inViewport = view->listView()->viewport()->mapFromGlobal(place.center());
    EXPECT_EQ(view->listView()->rowAt(inViewport), view->rowOfChat(1));
}
