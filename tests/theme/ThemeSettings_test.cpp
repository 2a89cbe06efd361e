// The appearance and layout settings: "theme.json" round trips, damaged files, the tab strip,
// backgrounds and their photos.
#include "state/ThemeSettings.h"
#include "support/RunTask.h"
#include "util/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Googletest builds a fresh fixture for each test, and QTemporaryDir deletes its folder when the
// fixture goes, so no test sees files left by another. Within one test the folder is shared:
// everything loaded from it reads and writes the same "theme.json".
class ThemeFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.path() + "/theme.json"; }
    QString backgrounds() const { return dir.path() + "/backgrounds"; }

    // Returns void because ASSERT_TRUE leaves its function with a plain return. A failed open
    // therefore ends only this helper and the calling test runs on. WriteOnly truncates, so a loop
    // over cases replaces the former text completely.
    void write(const QByteArray &text)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing file and text that isn't a JSON object both come back as an empty object. Tests
    // that care whether a file was written at all ask QFile::exists instead.
    QJsonObject onDisk() const
    {
        QFile f(file());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Each call reads the folder anew into separate settings owned by the caller. Used inside a
    // single expression, the settings live until that statement ends.
    std::unique_ptr<ThemeSettings> load() { return ThemeSettings::loadFrom(dir.path()); }
    // Returns the path so that the call can stand directly as an argument. The content is written
    // out when the QFile closes on leaving, so the caller finds a complete file.
    QString makeFile(const QString &path, const QByteArray &content = "picture")
    {
        // QFile creates a file but not its parent folders, and several tests ask for paths in
        // folders that don't exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
};

// Comparing keys rather than enum values lets the expectations be plain string lists, and a
// failure then shows readable names.
QStringList keys(const QList<HomeTab> &tabs)
{
    QStringList out;
    for (HomeTab t : tabs)
        out << keyOf(t);
    return out;
}

// Every notification of both parts, named with its argument, in the order heard.
class Heard {
public:
    // The emitting part is also the context object of its connections, so they end with the
    // settings and not with this recorder. The lambdas write through the captured pointer, so a
    // Heard has to be alive for each change made after it was built. The tests declare it after
    // the settings and change nothing once it is gone.
    explicit Heard(ThemeSettings &settings)
    {
        Appearance *a = &settings.appearance();
        HomeTabs *h = &settings.homeTabs();
        QObject::connect(a, &Appearance::modeChanged, a, [this] { names << "mode"; });
        QObject::connect(a, &Appearance::backgroundChanged, a, [this] { names << "background"; });
        QObject::connect(a, &Appearance::chatBackgroundChanged, a,
                         [this](qint64 id) { names << "chat background " + QString::number(id); });
        QObject::connect(a, &Appearance::requestsHidden, a,
                         [this](qint64 id) { names << "requests " + QString::number(id); });
        QObject::connect(h, &HomeTabs::tabsChanged, h, [this] { names << "tabs"; });
        QObject::connect(h, &HomeTabs::tabFlagsChanged, h, [this](const QString &key) { names << "flags " + key; });
        QObject::connect(h, &HomeTabs::defaultTabChanged, h, [this] { names << "default"; });
    }
    qsizetype count() const { return names.size(); }
    QStringList names;
};

} // namespace

TEST_F(ThemeFile, DefaultsWithoutAFile)
{
    auto c = load();
    EXPECT_EQ(c->appearance().mode(), ThemeMode::Light);
    EXPECT_EQ(keys(c->homeTabs().visibleTabs()), QStringList({"user", "channel", "group", "bot"}));
    // With no saved strip order the folders follow the built-in tabs in the order they were
    // passed, 5 before 2, and aren't sorted by number.
    EXPECT_EQ(c->homeTabs().stripOrder(c->homeTabs().visibleTabs(), {5, 2}),
              QStringList({"user", "channel", "group", "bot", "folder-5", "folder-2"}));
    EXPECT_EQ(c->appearance().backgroundsFolder(), dir.path() + "/backgrounds");
    EXPECT_TRUE(c->homeTabs().tabsAsDefault());
    EXPECT_EQ(c->homeTabs().allLabel(), "All");
    EXPECT_EQ(c->homeTabs().labelOf(HomeTab::Bot), "Bots");
    // The mode is written even at its default, while the other settings appear only once they hold
    // something.
    EXPECT_EQ(c->toJson(), QJsonObject({{"mode", "light"}}));
    EXPECT_FALSE(QFile::exists(file())); // loading writes nothing
}

TEST_F(ThemeFile, RoundTripThroughTheFile)
{
    {
        // The inner block destroys these settings before the second load, so what is checked
        // afterwards can only have come from the file.
        auto c = load();
        Heard spy(*c);
        c->appearance().set(ThemeMode::Dark);
        c->appearance().setBackground(Brightness::Light, ChatBackground::byId(QString("ocean"), Brightness::Light));
        c->appearance().setPhoto(Brightness::Dark, BackgroundPhoto{"/home/me/Pictures/sea.png", -0.5, 0.25});
        c->homeTabs().setTabHidden(HomeTab::Channel, true);
        c->homeTabs().setStripOrder({"folder-7", "bot", "user", "group", "channel"});
        c->homeTabs().setUnreadOnly("folder-7", true);
        c->homeTabs().setUnreadFirst("group", true);
        c->homeTabs().setDefaultTab(QString("folder-7"));
        // The count is a threshold: 3 requests stay hidden after this, and the fourth brings them
        // back, as the two showsRequests checks below confirm.
        c->appearance().hideRequests(-100123, 3);
        c->appearance().setChatBackground(42, ChatBackground::byId(QString("rose"), Brightness::Light));
        // The padded label is stored trimmed, as "Robots". The key "extra" means nothing to the
        // tabs but has to survive saving and loading with the rest of the layout.
        c->homeTabs().applyHome(QJsonObject{{"filters", QJsonArray{QJsonObject{{"id", "bot"}, {"label", " Robots "}}}},
                                 {"all", "Everything"}, {"extra", 1}});
        // Eleven setters were called and each notified exactly once, so a setter that signals
        // twice or stays silent shows up here.
        EXPECT_EQ(spy.count(), 11);
        EXPECT_EQ(onDisk(), c->toJson()); // each change is on disk at once
    }
    auto c = load();
    EXPECT_EQ(c->appearance().mode(), ThemeMode::Dark);
    EXPECT_EQ(c->appearance().backgroundLight(), QString("ocean"));
    EXPECT_EQ(c->appearance().choiceFor(Brightness::Dark).photo, (BackgroundPhoto{"/home/me/Pictures/sea.png", -0.5, 0.25}));
    // A choice with a photo still carries a preset. No dark preset was picked here, so it is the
    // dark default.
    EXPECT_EQ(c->appearance().choiceFor(Brightness::Dark).background->id, "classic");
    EXPECT_TRUE(c->homeTabs().isTabHidden(HomeTab::Channel));
    // The tab order is the strip order without its folders: "folder-7" drops out and the other
    // four keep their sequence. Channel is still listed although it is hidden.
    EXPECT_EQ(keys(c->homeTabs().tabOrder()), QStringList({"bot", "user", "group", "channel"}));
    EXPECT_TRUE(c->homeTabs().unreadOnly("folder-7"));
    EXPECT_TRUE(c->homeTabs().unreadFirst("group"));
    EXPECT_EQ(c->homeTabs().defaultTab(), QString("folder-7"));
    EXPECT_FALSE(c->appearance().showsRequests(-100123, 3));
    EXPECT_TRUE(c->appearance().showsRequests(-100123, 4));
    // The preset was looked up for light but is given for dark too, because a chat has one
    // background for both.
    EXPECT_EQ(c->appearance().choiceForChat(42, Brightness::Dark).background->id, "rose");
    EXPECT_EQ(c->homeTabs().labelOf(HomeTab::Bot), "Robots");
    EXPECT_EQ(c->homeTabs().allLabel(), "Everything");
    EXPECT_EQ(c->homeTabs().homeLayout()->value("extra"), 1);
    EXPECT_EQ(c->toJson(), onDisk());
}

TEST_F(ThemeFile, DamagedFilesKeepWhatWasReadBeforeTheFault)
{
    struct Case {
        const char *name;
        // A QByteArray keeps its own length, which the binary case needs: its text holds a zero
        // byte, where a plain C string would end, so the length 4 is passed along.
        QByteArray text;
        ThemeMode mode;
        QStringList order;    // tabOrder after loading
        QStringList visible;  // visibleTabs after loading
        bool stripRead;       // "tab_strip" (folder 2 before folder 1) taken
    };
    const QStringList def = {"user", "channel", "group", "bot"};
    // Two kinds of damage are told apart. Text that isn't a JSON object gives plain defaults. In
    // an object, some wrong types end the reading, keeping what came before, such as the mode, but
    // not "tab_strip". Others merely fall back and reading goes on, so the strip is still taken.
    // In the "tabs_hidden" case the order from "tabs" is kept, yet the visible tabs stay in
    // default order. Mode names are case-sensitive: "DARK" counts as unknown and gives Light.
    const Case cases[] = {
        {"not json", "{\"mode\": \"dark\"", ThemeMode::Light, def, def, false},
        {"not an object", "[\"dark\"]", ThemeMode::Light, def, def, false},
        {"empty", "", ThemeMode::Light, def, def, false},
        {"binary", QByteArray("\xff\xfe\x00\x01", 4), ThemeMode::Light, def, def, false},
        {"tabs_hidden a string",
         R"({"mode":"dark","tabs":["bot"],"tabs_hidden":"user","tab_strip":["folder-2","folder-1"]})", ThemeMode::Dark,
         {"bot", "user", "channel", "group"}, def, false},
        {"home filters not a list", R"({"mode":"system","home":{"filters":{}},"tab_strip":["folder-2","folder-1"]})",
         ThemeMode::System, def, def, false},
        {"tab_strip not a list", R"({"mode":"dark","tab_strip":7,"tab_default":"bot"})", ThemeMode::Dark, def,
         def, false},
        {"wrong types that only fall back", R"({"mode":5,"tabs":"x","req_hidden":[],"chats":3,"tab_strip":["folder-2","folder-1"]})",
         ThemeMode::Light, def, def, true},
        {"unknown mode", R"({"mode":"DARK","tab_strip":["folder-2","folder-1"]})", ThemeMode::Light, def, def, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        auto t = load();
        EXPECT_EQ(t->appearance().mode(), c.mode);
        EXPECT_EQ(keys(t->homeTabs().tabOrder()), c.order);
        EXPECT_EQ(keys(t->homeTabs().visibleTabs()), c.visible);
        // The folders are passed as 1, 2, so without a saved strip folder-2 comes last. The saved
        // strip puts folder-2 first, which leaves folder-1 at the end. The last entry alone
        // therefore tells whether "tab_strip" was read.
        EXPECT_EQ(t->homeTabs().stripOrder(allHomeTabs(), {1, 2}).last() == "folder-1", c.stripRead);
        // Still usable: a change saves a sound file.
        t->homeTabs().setUnreadOnly("all", true);
        EXPECT_EQ(onDisk(), t->toJson());
    }
}

TEST_F(ThemeFile, RecordsAreReadLeniently)
{
    // Good and bad entries are mixed within the same records, to show that a bad one is skipped
    // without losing its neighbours.
    write(R"({"photo_light":{"file":"bg-1.png","light":5,"blur":-2},
              "photo_dark":{"file":7},
              "bg_light":"photo","bg_dark":12,
              "tabs":["group",3,"nope","group","user"],
              "tabs_hidden":["bot","x",1,"bot"],
              "req_hidden":{"5":2.9,"x":1,"6":"3","-7":1e300},
              "chats":{"9":{"id":"mint","extra":true},"y":{"id":"sky"},"10":"sky"}})");
    auto c = load();
    // Numbers out of range are clamped and don't reject the photo: light 5 becomes 1 and blur -2
    // becomes 0.
    EXPECT_EQ(c->appearance().photoLight(), (BackgroundPhoto{"bg-1.png", 1, 0}));
    // Without a usable file name there is no photo, so a number as "file" drops the whole record.
    EXPECT_FALSE(c->appearance().photoDark().has_value());
    EXPECT_FALSE(c->appearance().backgroundDark().has_value());
    EXPECT_EQ(c->appearance().choiceFor(Brightness::Light).photo->file, "bg-1.png");
    EXPECT_EQ(c->appearance().choiceFor(Brightness::Light).background->id, "sage");
    // The number, the unknown name and the second "group" are skipped, leaving group and user. The
    // tabs not mentioned follow in default order, channel and then bot, so none is lost.
    EXPECT_EQ(keys(c->homeTabs().tabOrder()), QStringList({"group", "user", "channel", "bot"}));
    EXPECT_EQ(keys(c->homeTabs().visibleTabs()), QStringList({"group", "user", "channel"}));
    // The stored 2.9 still hides a count of 2. Below, the string "3" hides nothing, and 1e300, far
    // beyond any integer type, still works as a very high threshold.
    EXPECT_FALSE(c->appearance().showsRequests(5, 2));
    EXPECT_TRUE(c->appearance().showsRequests(6, 1));
    EXPECT_FALSE(c->appearance().showsRequests(-7, 1000000));
    EXPECT_TRUE(c->appearance().hasOwn(9));
    EXPECT_FALSE(c->appearance().hasOwn(10));
    // Unknown keys inside a chat's record are carried through to the next save.
    EXPECT_EQ(c->toJson().value("chats").toObject().value("9").toObject().value("extra"), true);
}

TEST_F(ThemeFile, PhotoNamesOfOtherFormsAreRefused)
{
    // Only the app's own "bg-" names inside the backgrounds folder, or full paths.
    struct Case {
        const char *file;
        bool accepted;
    };
    const Case cases[] = {{"bg-1700000000000000.jpg", true}, {"/home/me/a.png", true}, {"../theme.json", false},
                          {"bg-1/../../theme.json", false},  {"photo.jpg", false},     {"", false},
                          {"bg-1\\..\\x", false}};
    // Each name is tried twice, once read from the file and once handed directly to pathOf, since
    // both ways have to apply the same rule. Starting with "bg-" isn't enough:
    // "bg-1/../../theme.json" would lead out of the folder, so separators after the prefix are
    // refused too.
    for (const auto &c : cases) {
        write(QJsonDocument(QJsonObject{{"bg_light", "photo"}, {"photo_light", QJsonObject{{"file", c.file}}}}).toJson());
        auto t = load();
        EXPECT_EQ(t->appearance().photoLight().has_value(), c.accepted) << c.file;
        EXPECT_EQ(t->appearance().pathOf(BackgroundPhoto{c.file}).has_value(), c.accepted) << c.file;
    }
    auto t = load();
    EXPECT_EQ(t->appearance().pathOf(BackgroundPhoto{"bg-5.png"}), backgrounds() + "/bg-5.png");
    EXPECT_EQ(t->appearance().pathOf(BackgroundPhoto{"/x/y.png"}), QString("/x/y.png"));
    // Settings loaded without a folder have nothing to put in front, so the bare name comes back
    // unchanged.
    EXPECT_EQ(ThemeSettings::loadFrom(QString())->appearance().pathOf(BackgroundPhoto{"bg-5.png"}), QString("bg-5.png"));
}

TEST_F(ThemeFile, KeepCopiesIntoTheBackgroundsFolder)
{
    auto c = load();
    const QString picked = makeFile(dir.path() + "/Pictures/Holiday.JPEG", "jpeg bytes");
    const BackgroundPhoto kept = test::run(c->appearance().keep(picked, 0.3, 0.1));
    EXPECT_TRUE(kept.file.startsWith("bg-")) << kept.file.toStdString();
    // The extension is taken from the picked file in lower case, but ".jpeg" isn't shortened to
    // ".jpg".
    EXPECT_TRUE(kept.file.endsWith(".jpeg"));
    EXPECT_EQ(kept.light, 0.3);
    QFile copy(*c->appearance().pathOf(kept));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "jpeg bytes");
    EXPECT_TRUE(QFile::exists(picked));
    EXPECT_FALSE(QFile::exists(file())); // keeping changes no setting

    // The only dot is in the folder name "some.dir", which must not be mistaken for an extension.
    // A file without one gets ".jpg".
    const BackgroundPhoto noExtension = test::run(c->appearance().keep(makeFile(dir.path() + "/some.dir/raw"), 0, 0));
    EXPECT_TRUE(noExtension.file.endsWith(".jpg"));

    // A copy that fails keeps the picked file's own full path.
    const BackgroundPhoto missing = test::run(c->appearance().keep(dir.path() + "/nowhere.png", 0, 0));
    EXPECT_EQ(missing.file, dir.path() + "/nowhere.png");
    // The settings are a temporary that lives only to the end of this statement, so the task has
    // to finish within it, which test::run sees to. With no folder to copy into, the picked path
    // is kept, just as for a failed copy.
    const BackgroundPhoto folderless = test::run(ThemeSettings::loadFrom(QString())->appearance().keep(picked, 0, 0));
    EXPECT_EQ(folderless.file, picked);
}

TEST_F(ThemeFile, ReplacedPhotosAreDeletedOnlyWhenOursAndUnused)
{
    auto c = load();
    const QString a = "bg-1.jpg", b = "bg-2.jpg";
    makeFile(backgrounds() + "/" + a);
    makeFile(backgrounds() + "/" + b);
    const QString own = makeFile(dir.path() + "/Pictures/mine.jpg");
    const QString outside = makeFile(dir.path() + "/bg-9.jpg"); // beside the folder, not in it

    // The same photo is now used in two places, the light background and chat 7. Replacing it in
    // one must not remove the file while the other still refers to it.
    c->appearance().setPhoto(Brightness::Light, {a});
    c->appearance().setChatPhoto(7, {a});
    c->appearance().setPhoto(Brightness::Light, {b}); // chat 7 still uses a
    EXPECT_TRUE(QFile::exists(backgrounds() + "/" + a));
    c->appearance().clearChatBackground(7); // now nobody does
    EXPECT_FALSE(QFile::exists(backgrounds() + "/" + a));

    // Choosing a preset for a chat keeps its photo for the picker; clearing deletes it.
    c->appearance().setChatPhoto(8, {b});
    c->appearance().setPhoto(Brightness::Light, {own});
    EXPECT_TRUE(QFile::exists(backgrounds() + "/" + b)); // chat 8 uses it
    c->appearance().setChatBackground(8, ChatBackground::byId(QString("sky"), Brightness::Light));
    // The stored photo and the applied choice are separate: after the preset, photoOfChat still
    // names the file while the choice no longer has a photo. The stored one alone is enough to
    // keep the file on disk.
    EXPECT_EQ(c->appearance().photoOfChat(8)->file, b);
    EXPECT_FALSE(c->appearance().choiceForChat(8, Brightness::Light).photo.has_value());
    c->appearance().clearChatBackground(8);
    EXPECT_FALSE(QFile::exists(backgrounds() + "/" + b));

    // The user's own file is never deleted, nor anything outside the folder.
    c->appearance().setPhoto(Brightness::Light, {"bg-3.jpg"});
    EXPECT_TRUE(QFile::exists(own));
    // The record is written by hand because it names a file one level above the backgrounds
    // folder. Clearing the chat must not follow "../" and delete the file there.
    write(QJsonDocument(QJsonObject{{"chats", QJsonObject{{"5", QJsonObject{{"id", "photo"},
                                                                          {"photo", QJsonObject{{"file", "../bg-9.jpg"}}}}}}}})
              .toJson());
    auto reloaded = load();
    reloaded->appearance().clearChatBackground(5);
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(ThemeFile, SettersThatChangeNothingStayQuiet)
{
    auto c = load();
    Heard spy(*c);
    c->appearance().set(ThemeMode::Light);
    c->appearance().setBackground(Brightness::Light, ChatBackground::lightDefault()); // already the default
    c->appearance().setBackground(Brightness::Dark, ChatBackground::darkDefault());
    c->homeTabs().setTabHidden(HomeTab::Bot, false);
    c->homeTabs().setUnreadOnly("all", false);
    // "all" stands for having no default tab, which is already the state here.
    c->homeTabs().setDefaultTab(QString("all"));
    c->homeTabs().forgetTab("folder-3");
    c->appearance().clearChatBackground(1);
    c->homeTabs().setStripOrder({});
    // A setter that finds nothing to change neither notifies nor saves, so after nine such calls
    // there is still no file.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(QFile::exists(file()));

    c->appearance().hideRequests(1, 0); // always notifies
    c->homeTabs().resetTabs();        // likewise
    EXPECT_EQ(spy.count(), 2);

    // A photo chosen and then a preset: the preset applies, the photo stays stored.
    c->appearance().setPhoto(Brightness::Light, {"/p.png"});
    c->appearance().setBackground(Brightness::Light, ChatBackground::lightDefault());
    EXPECT_EQ(c->appearance().photoLight()->file, "/p.png");
    EXPECT_FALSE(c->appearance().choiceFor(Brightness::Light).photo.has_value());
}

TEST_F(ThemeFile, DefaultTabAndForgettingFolders)
{
    auto c = load();
    c->homeTabs().setDefaultTab(QString("folder-4"));
    c->homeTabs().setDefaultTab(QString("all"));
    // Choosing "all" removes the stored value and doesn't save the word, so the key also
    // disappears from the file.
    EXPECT_FALSE(c->homeTabs().defaultTab().has_value());
    EXPECT_FALSE(onDisk().contains("tab_default"));
    c->homeTabs().setDefaultTab(QString("folder-4"));
    c->homeTabs().setUnreadFirst("folder-4", true);
    // Forgetting a tab clears its flags and, when it was the default tab, that choice as well, so
    // nothing refers to a deleted folder any more.
    c->homeTabs().forgetTab("folder-4");
    EXPECT_FALSE(c->homeTabs().defaultTab().has_value());
    EXPECT_FALSE(c->homeTabs().unreadFirst("folder-4"));
}

TEST_F(ThemeFile, StripOrder)
{
    struct Case {
        const char *name;
        QStringList tabOrder; // via "tabs"
        // Goes into the file as "tab_strip", while the folders are those that exist when the order
        // is asked for. The two may disagree.
        QStringList saved;
        QList<qint64> folders;
        QStringList expected;
    };
    const QStringList cupb = {"channel", "user", "group", "bot"};
    // In the first case group and bot are missing from the saved strip. They go in behind user,
    // the last saved built-in tab, and not at the end, so folder-3 stays after them; the unsaved
    // folder-9 comes last. In the second the saved built-in slots are refilled by the tab order:
    // user, folder-3, channel becomes channel, folder-3, user, with group and bot appended.
    const Case cases[] = {
        {"saved when fewer tabs were offered", cupb, {"folder-7", "channel", "user", "folder-3"}, {3, 7, 9},
         {"folder-7", "channel", "user", "group", "bot", "folder-3", "folder-9"}},
        {"built-in tabs follow the order, folders keep their slot", cupb, {"user", "folder-3", "channel"}, {3},
         {"channel", "folder-3", "user", "group", "bot"}},
        {"deleted folders drop out", cupb, {"folder-1", "channel", "user", "group", "bot"}, {},
         {"channel", "user", "group", "bot"}},
        {"repeated saved entries count once", cupb, {"folder-3", "folder-3", "channel"}, {3},
         {"folder-3", "channel", "user", "group", "bot"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(QJsonDocument(QJsonObject{{"tabs", QJsonArray::fromStringList(c.tabOrder)},
                                        {"tab_strip", QJsonArray::fromStringList(c.saved)}})
                  .toJson());
        auto t = load();
        EXPECT_EQ(t->homeTabs().stripOrder(t->homeTabs().visibleTabs(), c.folders), c.expected);
    }
}

TEST_F(ThemeFile, TabOrderFromTheFile)
{
    write(R"({"tabs":["group","nope","group","user"]})");
    // The repeated "group" counts once at its first place, "nope" is dropped, and the unmentioned
    // channel and bot are added in default order.
    EXPECT_EQ(keys(load()->homeTabs().visibleTabs()), QStringList({"group", "user", "channel", "bot"}));
}

TEST_F(ThemeFile, HidingAndArranging)
{
    auto c = load();
    c->homeTabs().setStripOrder({"bot", "folder-3", "channel", "user", "group"});
    c->homeTabs().setTabHidden(HomeTab::Channel, true);
    EXPECT_EQ(c->homeTabs().stripOrder(c->homeTabs().visibleTabs(), {3}), QStringList({"bot", "folder-3", "user", "group"}));
    // Hiding a tab doesn't remove it from the saved strip. Asked with the available tabs, which
    // include hidden ones, channel is back in its old place between folder-3 and user.
    EXPECT_EQ(c->homeTabs().stripOrder(c->homeTabs().availableTabs(), {3}), QStringList({"bot", "folder-3", "channel", "user", "group"}));
    EXPECT_FALSE(c->homeTabs().tabsAsDefault());
    c->homeTabs().setStripOrder({"bot", "folder-3", "bot", "channel"});
    // Repeated entries are removed before saving, with the first place kept, so the second "bot"
    // never reaches the file.
    EXPECT_EQ(onDisk().value("tab_strip").toArray(), QJsonArray({"bot", "folder-3", "channel"}));
    c->homeTabs().resetTabs();
    EXPECT_TRUE(c->homeTabs().tabsAsDefault());
    // The reset also undoes the hiding, so channel is visible again and not just back in its
    // default position.
    EXPECT_EQ(keys(c->homeTabs().visibleTabs()), QStringList({"user", "channel", "group", "bot"}));
}

TEST_F(ThemeFile, HomeLayoutFromTheService)
{
    auto c = load();
    const QJsonObject layout{{"filters", QJsonArray{QJsonObject{{"id", "bot"}, {"label", "   "}},
                                                    QJsonObject{{"id", "nope"}, {"label", "X"}}, 5,
                                                    QJsonObject{{"id", "user"}, {"label", "People"}},
                                                    QJsonObject{{"id", "bot"}, {"label", "Again"}}}}};
    Heard spy(*c);
    c->homeTabs().applyHome(layout);
    // Only tabs the layout lists are offered, in its order. The unknown id, the number 5 and the
    // second "bot" are skipped, and that repeat doesn't supply a label either.
    EXPECT_EQ(keys(c->homeTabs().visibleTabs()), QStringList({"bot", "user"}));
    EXPECT_EQ(c->homeTabs().labelOf(HomeTab::Bot), "Bots"); // blank label keeps the default
    EXPECT_EQ(c->homeTabs().labelOf(HomeTab::User), "People");
    c->homeTabs().applyHome(layout); // the same text again changes nothing
    EXPECT_EQ(spy.count(), 1);

    // Once the user arranges the tabs, their order applies to those the layout offers.
    c->homeTabs().setStripOrder({"user", "bot", "channel", "group"});
    EXPECT_EQ(keys(c->homeTabs().visibleTabs()), QStringList({"user", "bot"}));

    // A layout without filters leaves no built-in tab; a bad one throws and changes nothing.
    c->homeTabs().applyHome(QJsonObject{{"all", "Chats"}});
    EXPECT_TRUE(c->homeTabs().visibleTabs().isEmpty());
    EXPECT_EQ(c->homeTabs().allLabel(), "Chats");
    // The wrong type is found before anything is taken over, so the label from the former layout
    // still holds afterwards.
    EXPECT_THROW(c->homeTabs().applyHome(QJsonObject{{"filters", "bot"}}), json::TypeError);
    EXPECT_EQ(c->homeTabs().allLabel(), "Chats");
    // A null value removes the layout. All four built-in tabs return, in the order the user
    // arranged earlier, which the layouts in between didn't touch.
    c->homeTabs().applyHome(QJsonValue());
    EXPECT_EQ(keys(c->homeTabs().visibleTabs()), QStringList({"user", "bot", "channel", "group"}));
}

TEST_F(ThemeFile, EachChangeNamesWhatChanged)
{
    struct Case {
        const char *name;
        // The change receives the settings as an argument, so a case can be listed before the
        // settings it will work on exist.
        std::function<void(ThemeSettings &)> change;
        QStringList heard;
    };
    const Case cases[] = {
        {"mode", [](ThemeSettings &s) { s.appearance().set(ThemeMode::Dark); }, {"mode"}},
        {"preset", [](ThemeSettings &s) {
             s.appearance().setBackground(Brightness::Dark, ChatBackground::byId(QString("rose"), Brightness::Dark));
         }, {"background"}},
        {"photo", [](ThemeSettings &s) { s.appearance().setPhoto(Brightness::Light, {"/p.png"}); }, {"background"}},
        {"a chat's own", [](ThemeSettings &s) {
             s.appearance().setChatBackground(4, ChatBackground::byId(QString("sky"), Brightness::Light));
             s.appearance().setChatPhoto(5, {"/q.png"});
             s.appearance().clearChatBackground(4);
         }, {"chat background 4", "chat background 5", "chat background 4"}},
        {"requests", [](ThemeSettings &s) { s.appearance().hideRequests(-100, 2); }, {"requests -100"}},
        {"tabs", [](ThemeSettings &s) {
             s.homeTabs().setTabHidden(HomeTab::Bot, true);
             s.homeTabs().setStripOrder({"bot", "user"});
             s.homeTabs().applyHome(QJsonObject{{"all", "Chats"}});
             s.homeTabs().resetTabs();
         }, {"tabs", "tabs", "tabs", "tabs"}},
        {"flags", [](ThemeSettings &s) {
             s.homeTabs().setUnreadOnly("folder-2", true);
             s.homeTabs().setUnreadFirst("group", true);
         }, {"flags folder-2", "flags group"}},
        {"default tab", [](ThemeSettings &s) { s.homeTabs().setDefaultTab(QString("bot")); }, {"default"}},
        {"forgetting the default tab", [](ThemeSettings &s) {
             s.homeTabs().setDefaultTab(QString("folder-3"));
             s.homeTabs().setUnreadOnly("folder-3", true);
             s.homeTabs().forgetTab("folder-3");
         }, {"default", "flags folder-3", "flags folder-3", "default"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each change saves at once, so without this the next case would load the settings of the
        // one before, and a setter might then find nothing to change.
        QFile::remove(file());
        auto settings = load();
        Heard heard(*settings);
        c.change(*settings);
        // The lists are compared whole, so the order of the notifications counts and an extra one
        // fails the case as well.
        EXPECT_EQ(heard.names, c.heard);
        EXPECT_EQ(onDisk(), settings->toJson()); // whichever part changed, the file has it
    }
}
