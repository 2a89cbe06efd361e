// The folder editor as a table of saves over the real store and the fake service: names (spaces
// only, doubled spaces, its own name in other letter case, a duplicate), 200 and 201 chats, the
// new folder's id (1 and 5), the order of re-ticked and new chats, an archived chat kept; then the
// search over the list, a refused save and a deletion.

#include "settings/SettingsFixture.h"

#include "screens/settings/FolderEditScreen.h"
#include "ui/ListView.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include <QLineEdit>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class Folders : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        chats = QJsonArray{shellChat(2, "group", "Family"), shellChat(3, "private", "Ann Lee"),
                           shellChat(4, "channel", "News Daily"), shellChat(5, "private", "Helper Bot", 0, false, true)};
        QJsonObject archived = shellChat(6, "private", "Old Friend");
        archived.insert("archived", true);
        chats.append(archived);
        service.on("PUT", "/v1/me/folders", [this](const FakeRequest &request) {
            if (!folderRefusals.isEmpty())
                return folderRefusals.takeFirst();
            const QJsonObject body = request.json().toObject();
            lastSaved = body.value("folders").toArray();
            return FakeReply::json(body);
        });
    }
    FolderEditScreen *editor(std::optional<ChatFolder> folder)
    {
        auto *page = new FolderEditScreen(services(), std::move(folder));
        closed = quillmar::openCompact(shell(), page);
        EXPECT_TRUE(waitUntil([&] { return page->isVisible(); }, 3s));
        settle(450ms);
        return page;
    }
    static ChatFolder folderOf(const QJsonObject &json) { return ChatFolder::fromJson(json); }
    // Runs the save; the editor's closing result, or none while it stays.
    std::optional<qint64> save(FolderEditScreen *page)
    {
        run(page->save());
        settle(150ms);
        if (!closed.isDone() || !closed.value())
            return std::nullopt;
        return closed.value()->toLongLong();
    }

    QList<FakeRequest> puts() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &request : service.requestsTo("/v1/me/folders"))
            if (request.method == "PUT")
                out << request;
        return out;
    }

    QJsonArray lastSaved;
    QList<FakeReply> folderRefusals;
    ui::RouteResult closed;
};

struct NameCase {
    const char *typed;
    int edits;               // index of the folder edited; -1 new
    const char *error;       // under the field; "" none
    const char *savedAs;     // the name sent; "" nothing sent
};

TEST_F(Folders, NamesAreTidiedAndCheckedAgainstTheOtherFolders)
{
    folders = QJsonArray{folderJson(1, "Work", {2}), folderJson(4, "Family", {3}), folderJson(2, "Study", {})};
    const NameCase cases[] = {
        {"   ", -1, "Give the folder a name", ""},
        {"work", -1, "You already have a folder with this name", ""},
        {"WORK", 0, "", "WORK"},
        {"  Deep   Focus\tTime ", -1, "", "Deep Focus Time"},
        {"study", 0, "You already have a folder with this name", ""},
    };
    open({1180, 760}, 4);
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.typed);
        const qsizetype before = puts().size();
        std::optional<ChatFolder> edited;
        if (c.edits >= 0)
            edited = store().folders().at(c.edits);
        QPointer<FolderEditScreen> page = editor(edited);
        page->nameField()->setText(c.typed);
        run(page->save());
        settle(150ms);
        EXPECT_EQ(page ? page->nameError() : QString(), c.error);
        const QList<FakeRequest> sentNow = puts().mid(before);
        if (!*c.savedAs) {
            EXPECT_TRUE(sentNow.isEmpty());
            ui::Navigator::of(page)->routeOf(page)->pop();
            settle(300ms);
            continue;
        }
        ASSERT_EQ(sentNow.size(), 1);
        QStringList names;
        for (const QJsonValue &entry : sentNow.first().json().toObject().value("folders").toArray())
            names << entry.toObject().value("name").toString();
        EXPECT_TRUE(names.contains(c.savedAs)) << names.join(",").toStdString();
        settle(300ms);
    }
}

TEST_F(Folders, IdsOrderAndLimitsOfTheChatsSaved)
{
    folders = QJsonArray{folderJson(1, "Work", {4, 6, 3}), folderJson(4, "Family", {}), folderJson(2, "Study", {})};
    open({1180, 760}, 4);
    // Untick 4 and tick it again, tick 5: 4 keeps its stored place, 5 goes to the end; the
    // archived 6 is not listed but stays ticked, counts and is kept.
    auto *page = editor(store().folders().at(0));
    EXPECT_FALSE(page->shown().contains(6));
    EXPECT_EQ(page->countLine()->text(), "3 in this folder");
    page->toggle(4);
    page->toggle(5);
    page->toggle(4);
    EXPECT_EQ(save(page), 1);
    ASSERT_EQ(lastSaved.size(), 3);
    EXPECT_EQ(folderOf(lastSaved.at(0).toObject()).chatIds, QList<qint64>({4, 6, 3, 5}));
    EXPECT_EQ(folderOf(lastSaved.at(1).toObject()).name, "Family") << "the others keep their order";

    // A new folder after 1, 4 and 2 gets 5, at the end, its chats in ticking order.
    page = editor(std::nullopt);
    page->nameField()->setText("Later");
    page->toggle(3);
    page->toggle(2);
    EXPECT_EQ(save(page), 5);
    EXPECT_EQ(folderOf(lastSaved.last().toObject()).chatIds, QList<qint64>({3, 2}));

    // 200 chats save; 201 are refused before anything is sent.
    ChatFolder big;
    big.id = 4;
    big.name = "Family";
    for (qint64 id = 1000; id < 1200; ++id)
        big.chatIds << id;
    page = editor(big);
    EXPECT_EQ(save(page), 4);
    big.chatIds << 1200;
    page = editor(big);
    const qsizetype before = puts().size();
    EXPECT_EQ(save(page), std::nullopt);
    EXPECT_EQ(notice(), "A folder holds up to 200 chats");
    EXPECT_EQ(puts().size(), before);
}

TEST_F(Folders, TheFirstFolderGetsIdOneAndASearchNarrowsTheList)
{
    open({1180, 760}, 4);
    auto *page = editor(std::nullopt);
    EXPECT_EQ(page->countLine()->text(), "Tick the chats to put in this folder");
    EXPECT_EQ(page->shown(), QList<qint64>({5, 4, 3, 2}));
    page->searchField()->setText("  NEWS ");
    EXPECT_EQ(page->shown(), QList<qint64>{4});
    page->toggle(4);
    page->searchField()->setText("nobody here");
    EXPECT_TRUE(page->shown().isEmpty());
    EXPECT_TRUE(page->emptyLine()->isVisible());
    EXPECT_EQ(page->emptyLine()->text(), "No chat with this name");
    page->searchField()->clear();
    EXPECT_FALSE(page->emptyLine()->isVisible());
    page->nameField()->setText("News");
    EXPECT_EQ(page->nameField()->counterText(), "4/24");
    shoot("folder-new");
    EXPECT_EQ(save(page), 1);
}

TEST_F(Folders, ARefusedSaveKeepsTheEditsAndADeletionSendsTheRest)
{
    folders = QJsonArray{folderJson(3, "Work", {2}), folderJson(7, "Family", {3})};
    open({1180, 760}, 4);
    auto *page = editor(store().folders().at(0));
    shoot("folder-edit");
    folderRefusals << FakeReply::error(400, "bad_folder", QStringLiteral("That folder can't be saved."));
    page->toggle(3);
    EXPECT_EQ(save(page), std::nullopt);
    EXPECT_EQ(notice(), "That folder can't be saved.");
    EXPECT_FALSE(page->saving());
    EXPECT_EQ(page->picked(), QList<qint64>({2, 3}));

    click(waitPart(page, "folder-delete"));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return store().folders().size() == 1; }, 3s));
    EXPECT_EQ(lastSaved, QJsonArray{folderJson(7, "Family", {3})});
    ASSERT_TRUE(waitUntil([&] { return closed.isDone(); }, 3s));
    EXPECT_EQ(closed.value()->toLongLong(), -1);
}

} // namespace
