// A group made today for history brought in from another messenger's export: the chat screen
// shows the old days first and the line of the group's making under them, by its time, with
// pictures in both themes.
#include "chat/ChatStackFixture.h"

#include "screens/chat/list/MessageList.h"
#include "theme/Theme.h"

#include <QJsonArray>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Adds nothing to the shared chat stack fixture; it only gives the suite its own name.
class ImportedHistory : public ChatStackTest {};

// The two obvious orders are both made wrong on purpose. The service line has the lowest seq, 1,
// and a created_at one minute older than that of the imported messages, yet it must come last.
// Only the time in each message's extra.imported.at yields the expected rows.
TEST_F(ImportedHistory, TheGroupsMakingStandsUnderTheDaysBroughtIn)
{
    chats = QJsonArray{shellChat(9, "group", "Porto trip")};
    QJsonArray history;
    QJsonObject made = messageJson(9, 1, 7, R"({"action":"create","title":"Porto trip"})");
    made.insert("kind", "service");
    made.insert("created_at", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
    history.append(made);
    const struct {
        qint64 sender;
        const char *name;
        const char *text;
        const char *at;
    } brought[] = {
        {0, "Rui", "Tickets are booked!", "2021-03-12T09:15:00Z"},
        {7, "", "Great, which train?", "2021-03-12T09:20:00Z"},
        {0, "Rui", "The 8:05 from Lisbon", "2021-03-13T18:40:00Z"},
    };
    // Seq 1 belongs to the service line, so the imported messages take 2, 3 and 4, the numbers
    // that end their row keys below.
    qint64 seq = 2;
    for (const auto &b : brought) {
        QJsonObject m = messageJson(9, seq++, b.sender, b.text);
        m.insert("extra", QJsonObject{{"imported", QJsonObject{{"name", b.name}, {"at", b.at}}}});
        // The time of the import, not of the writing. If rows were placed by this field, all three
        // messages would fall under today's heading.
        m.insert("created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        history.append(m);
    }
    service.on("GET", "/v1/chats/9/messages", FakeReply::json(history));
    ChatScreen &chat = pushChat(9);
    ASSERT_TRUE(waitUntil([&] { return chat.loaded() && chat.list().rows().rowCount() > 0; }, 5s));
    settle(300ms);

    QStringList keys;
    for (int i = 0; i < chat.list().rows().rowCount(); ++i)
        keys << chat.list().rows().row(i).key;
    // Day keys carry no leading zeros, as in d:2021-3-12, so the format has single M and d.
    const QString today = QDate::currentDate().toString("yyyy-M-d");
    // The two messages of 12 March share one day row, while 13 March and today each get their own:
    // three day rows and four message rows.
    EXPECT_EQ(keys, (QStringList{"d:2021-3-12", "m:0:c-9-2", "m:7:c-9-3", "d:2021-3-13", "m:0:c-9-4", "d:" + today,
                                 "m:7:c-9-1"}));

    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        saveMenuShot(*stackWindow, QStringLiteral("imported-history-") +
                                       (brightness == Brightness::Dark ? "dark" : "light"));
    }
    // The theme is one object for the whole process, so a dark setting left here would reach the
    // tests that run afterwards.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

} // namespace
