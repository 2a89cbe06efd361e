// The appearance and layout settings: "theme.json" round trips, damaged files, the tab strip,
// backgrounds and their photos.
#include "state/ThemeController.h"
#include "support/RunTask.h"
#include "util/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Runs ThemeController against a real "theme.json" in a temporary folder that is new for each
// test. A test either plants a file with write() and then calls load(), or changes a loaded
// controller through its setters and compares onDisk() with toJson(). The order matters: the text
// must be written before the load that is meant to read it. The tests go from defaults and round
// trips through damaged or odd input to photo files, the tab strip and the home layout sent by the
// service. A QSignalSpy on changed counts notifications where silence or a single signal is part
// of the contract.
class ThemeSettings : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.path() + "/theme.json"; }
    QString backgrounds() const { return dir.path() + "/backgrounds"; }

    // Replaces the whole file, since WriteOnly truncates. The QFile closes when it goes out of
    // scope, so the text is flushed before a following load() reads it.
    void write(const QByteArray &text)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing or unparsable file yields an empty object, so comparing it with the toJson() of a
    // changed controller fails unless a sound file was really written.
    QJsonObject onDisk() const
    {
        QFile f(file());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    std::unique_ptr<ThemeController> load() { return ThemeController::loadFrom(dir.path()); }
    // Creates the parent folders first, because QFile does not, and returns the path so that a
    // call can be nested in the code under test.
    QString makeFile(const QString &path, const QByteArray &content = "picture")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
};

// Maps tabs to the ids used in the file, so that the expected orders can be written as plain
// string lists.
QStringList keys(const QList<HomeTab> &tabs)
{
    QStringList out;
    for (HomeTab t : tabs)
        out << keyOf(t);
    return out;
}

} // namespace

TEST_F(ThemeSettings, DefaultsWithoutAFile)
{
    auto c = load();
    EXPECT_EQ(c->mode(), ThemeMode::Light);
    EXPECT_EQ(keys(c->visibleTabs()), QStringList({"user", "channel", "group", "bot"}));
    // Without a saved strip the folders follow the built-in tabs in the order they were passed: 5
    // before 2, not sorted by number.
    EXPECT_EQ(c->stripOrder(c->visibleTabs(), {5, 2}),
              QStringList({"user", "channel", "group", "bot", "folder-5", "folder-2"}));
    EXPECT_EQ(c->backgroundsFolder(), dir.path() + "/backgrounds");
    EXPECT_TRUE(c->tabsAsDefault());
    EXPECT_EQ(c->allLabel(), "All");
    EXPECT_EQ(c->labelOf(HomeTab::Bot), "Bots");
    // Settings at their defaults are left out of the file; only the mode is written regardless.
    EXPECT_EQ(c->toJson(), QJsonObject({{"mode", "light"}}));
    EXPECT_FALSE(QFile::exists(file())); // loading writes nothing
}

TEST_F(ThemeSettings, RoundTripThroughTheFile)
{
    {
        // This controller lives only inside the block, so the one loaded after it has to get its
        // values from the file.
        auto c = load();
        QSignalSpy spy(c.get(), &ThemeController::changed);
        c->set(ThemeMode::Dark);
        c->setBackground(Brightness::Light, ChatBackground::byId(QString("ocean"), Brightness::Light));
        c->setPhoto(Brightness::Dark, BackgroundPhoto{"/home/me/Pictures/sea.png", -0.5, 0.25});
        c->setTabHidden(HomeTab::Channel, true);
        c->setStripOrder({"folder-7", "bot", "user", "group", "channel"});
        c->setUnreadOnly("folder-7", true);
        c->setUnreadFirst("group", true);
        c->setDefaultTab(QString("folder-7"));
        c->hideRequests(-100123, 3);
        c->setChatBackground(42, ChatBackground::byId(QString("rose"), Brightness::Light));
        // The label carries spaces to show that it is trimmed to "Robots", and "extra" is a key to
        // be carried through the file untouched.
        c->applyHome(QJsonObject{{"filters", QJsonArray{QJsonObject{{"id", "bot"}, {"label", " Robots "}}}},
                                 {"all", "Everything"}, {"extra", 1}});
        // Eleven setter calls, one signal for each: nothing is batched and no setter reports
        // twice.
        EXPECT_EQ(spy.count(), 11);
        EXPECT_EQ(onDisk(), c->toJson()); // each change is on disk at once
    }
    auto c = load();
    EXPECT_EQ(c->mode(), ThemeMode::Dark);
    EXPECT_EQ(c->backgroundLight(), QString("ocean"));
    EXPECT_EQ(c->choiceFor(Brightness::Dark).photo, (BackgroundPhoto{"/home/me/Pictures/sea.png", -0.5, 0.25}));
    // A photo does not replace the preset; the choice carries both, and the preset stays available
    // behind the photo.
    EXPECT_EQ(c->choiceFor(Brightness::Dark).background->id, "classic");
    EXPECT_TRUE(c->isTabHidden(HomeTab::Channel));
    // The built-in order is taken from the strip with folder-7 left out. The hidden channel tab
    // keeps its place in it, so hiding and ordering are independent.
    EXPECT_EQ(keys(c->tabOrder()), QStringList({"bot", "user", "group", "channel"}));
    EXPECT_TRUE(c->unreadOnly("folder-7"));
    EXPECT_TRUE(c->unreadFirst("group"));
    EXPECT_EQ(c->defaultTab(), QString("folder-7"));
    EXPECT_FALSE(c->showsRequests(-100123, 3));
    // The stored 3 is a threshold: a count of 3 stays hidden, while 4 shows the requests again.
    EXPECT_TRUE(c->showsRequests(-100123, 4));
    // Stored with a light preset and asked for in dark: a chat has one choice that holds for both
    // brightnesses.
    EXPECT_EQ(c->choiceForChat(42, Brightness::Dark).background->id, "rose");
    EXPECT_EQ(c->labelOf(HomeTab::Bot), "Robots");
    EXPECT_EQ(c->allLabel(), "Everything");
    EXPECT_EQ(c->homeLayout()->value("extra"), 1);
    EXPECT_EQ(c->toJson(), onDisk());
}

// Separates two kinds of bad input. Some wrong types just fall back to a default and reading goes
// on; others end the reading, and what was taken before them stays. A text that is not a JSON
// object gives plain defaults.
TEST_F(ThemeSettings, DamagedFilesKeepWhatWasReadBeforeTheFault)
{
    struct Case {
        const char *name;
        QByteArray text;
        ThemeMode mode;
        QStringList order;    // tabOrder after loading
        QStringList visible;  // visibleTabs after loading
        bool stripRead;       // "tab_strip" (folder 2 before folder 1) taken
    };
    const QStringList def = {"user", "channel", "group", "bot"};
    // The faults show the reading order. A bad "tabs_hidden" or "home" costs the strip as well, so
    // "tab_strip" is read after both, while the mode is already taken. In the "tabs_hidden" case
    // tabOrder has bot first from "tabs", yet visibleTabs is still the default list. A wrong
    // "mode", "tabs", "req_hidden" or "chats" does not stop the reading, and "DARK" shows that
    // mode names are case sensitive.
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
        EXPECT_EQ(t->mode(), c.mode);
        EXPECT_EQ(keys(t->tabOrder()), c.order);
        EXPECT_EQ(keys(t->visibleTabs()), c.visible);
        // The folders are offered as 1, 2. Without a saved strip they keep that order and folder-2
        // comes last; with the strip read, folder-2 moves ahead and folder-1 is last.
        EXPECT_EQ(t->stripOrder(allHomeTabs(), {1, 2}).last() == "folder-1", c.stripRead);
        // Still usable: a change saves a sound file.
        t->setUnreadOnly("all", true);
        EXPECT_EQ(onDisk(), t->toJson());
    }
}

TEST_F(ThemeSettings, RecordsAreReadLeniently)
{
    // One file with good and bad entries side by side: a bad entry is dropped or clamped by itself
    // and its neighbours are still read.
    write(R"({"photo_light":{"file":"bg-1.png","light":5,"blur":-2},
              "photo_dark":{"file":7},
              "bg_light":"photo","bg_dark":12,
              "tabs":["group",3,"nope","group","user"],
              "tabs_hidden":["bot","x",1,"bot"],
              "req_hidden":{"5":2.9,"x":1,"6":"3","-7":1e300},
              "chats":{"9":{"id":"mint","extra":true},"y":{"id":"sky"},"10":"sky"}})");
    auto c = load();
    // Values out of range are clamped, not refused: light 5 becomes 1 and blur -2 becomes 0.
    EXPECT_EQ(c->photoLight(), (BackgroundPhoto{"bg-1.png", 1, 0}));
    EXPECT_FALSE(c->photoDark().has_value());
    EXPECT_FALSE(c->backgroundDark().has_value());
    EXPECT_EQ(c->choiceFor(Brightness::Light).photo->file, "bg-1.png");
    // The stored id "photo" names no preset, so the background beside the photo is the light
    // default.
    EXPECT_EQ(c->choiceFor(Brightness::Light).background->id, "sage");
    // 3 and "nope" are skipped and the second "group" is ignored, which leaves group, user; the
    // missing channel and bot follow in default order.
    EXPECT_EQ(keys(c->tabOrder()), QStringList({"group", "user", "channel", "bot"}));
    EXPECT_EQ(keys(c->visibleTabs()), QStringList({"group", "user", "channel"}));
    // The fraction 2.9 still hides a count of 2, the string "3" for chat 6 is not taken as a
    // number, and 1e300, far beyond any integer type, must still act as a very high threshold.
    EXPECT_FALSE(c->showsRequests(5, 2));
    EXPECT_TRUE(c->showsRequests(6, 1));
    EXPECT_FALSE(c->showsRequests(-7, 1000000));
    EXPECT_TRUE(c->hasOwn(9));
    EXPECT_FALSE(c->hasOwn(10));
    // Unknown keys inside a chat's record survive loading, so saving again does not lose them.
    EXPECT_EQ(c->toJson().value("chats").toObject().value("9").toObject().value("extra"), true);
}

TEST_F(ThemeSettings, PhotoNamesOfOtherFormsAreRefused)
{
    // Only the app's own "bg-" names inside the backgrounds folder, or full paths.
    struct Case {
        const char *file;
        bool accepted;
    };
    // The prefix alone is not enough: "bg-1/../../theme.json" starts correctly but would climb out
    // of the folder, and a backslash is refused like a slash.
    const Case cases[] = {{"bg-1700000000000000.jpg", true}, {"/home/me/a.png", true}, {"../theme.json", false},
                          {"bg-1/../../theme.json", false},  {"photo.jpg", false},     {"", false},
                          {"bg-1\\..\\x", false}};
    for (const auto &c : cases) {
        write(QJsonDocument(QJsonObject{{"bg_light", "photo"}, {"photo_light", QJsonObject{{"file", c.file}}}}).toJson());
        auto t = load();
        EXPECT_EQ(t->photoLight().has_value(), c.accepted) << c.file;
        // The same rule is checked twice, when the file is read and when a path is resolved,
        // because a BackgroundPhoto can also be built in code without passing through the reader.
        EXPECT_EQ(t->pathOf(BackgroundPhoto{c.file}).has_value(), c.accepted) << c.file;
    }
    auto t = load();
    EXPECT_EQ(t->pathOf(BackgroundPhoto{"bg-5.png"}), backgrounds() + "/bg-5.png");
    EXPECT_EQ(t->pathOf(BackgroundPhoto{"/x/y.png"}), QString("/x/y.png"));
    // Without a settings folder there is nothing to join the name to, so it comes back as it is.
    EXPECT_EQ(ThemeController::loadFrom(QString())->pathOf(BackgroundPhoto{"bg-5.png"}), QString("bg-5.png"));
}

// keep() only produces the copy and describes it; the caller has to pass the result to a setter
// for it to take effect. The source file is copied, not moved.
TEST_F(ThemeSettings, KeepCopiesIntoTheBackgroundsFolder)
{
    auto c = load();
    const QString picked = makeFile(dir.path() + "/Pictures/Holiday.JPEG", "jpeg bytes");
    const BackgroundPhoto kept = test::run(c->keep(picked, 0.3, 0.1));
    EXPECT_TRUE(kept.file.startsWith("bg-")) << kept.file.toStdString();
    // The extension is carried over in lower case: Holiday.JPEG gives ".jpeg".
    EXPECT_TRUE(kept.file.endsWith(".jpeg"));
    EXPECT_EQ(kept.light, 0.3);
    QFile copy(*c->pathOf(kept));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "jpeg bytes");
    EXPECT_TRUE(QFile::exists(picked));
    EXPECT_FALSE(QFile::exists(file())); // keeping changes no setting

    // The dot sits in the folder name "some.dir", not in the file name, so it must not be taken
    // for an extension; ".jpg" is used instead.
    const BackgroundPhoto noExtension = test::run(c->keep(makeFile(dir.path() + "/some.dir/raw"), 0, 0));
    EXPECT_TRUE(noExtension.file.endsWith(".jpg"));

    // A copy that fails keeps the picked file's own full path.
    const BackgroundPhoto missing = test::run(c->keep(dir.path() + "/nowhere.png", 0, 0));
    EXPECT_EQ(missing.file, dir.path() + "/nowhere.png");
    // The temporary controller lives until the end of this full expression, and run() has returned
    // the finished photo by then.
    const BackgroundPhoto folderless = test::run(ThemeController::loadFrom(QString())->keep(picked, 0, 0));
    EXPECT_EQ(folderless.file, picked);
}

// A photo file is deleted when its last user lets go of it, and then only if it lies in the
// backgrounds folder. The steps hand the same file between the light setting and a chat to show
// that each reference counts.
TEST_F(ThemeSettings, ReplacedPhotosAreDeletedOnlyWhenOursAndUnused)
{
    auto c = load();
    const QString a = "bg-1.jpg", b = "bg-2.jpg";
    makeFile(backgrounds() + "/" + a);
    makeFile(backgrounds() + "/" + b);
    const QString own = makeFile(dir.path() + "/Pictures/mine.jpg");
    const QString outside = makeFile(dir.path() + "/bg-9.jpg"); // beside the folder, not in it

    c->setPhoto(Brightness::Light, {a});
    c->setChatPhoto(7, {a});
    c->setPhoto(Brightness::Light, {b}); // chat 7 still uses a
    EXPECT_TRUE(QFile::exists(backgrounds() + "/" + a));
    c->clearChatBackground(7); // now nobody does
    EXPECT_FALSE(QFile::exists(backgrounds() + "/" + a));

    // Choosing a preset for a chat keeps its photo for the picker; clearing deletes it.
    c->setChatPhoto(8, {b});
    c->setPhoto(Brightness::Light, {own});
    EXPECT_TRUE(QFile::exists(backgrounds() + "/" + b)); // chat 8 uses it
    // The preset takes effect, but chat 8 still stores bg-2.jpg, and that counts as a use: the
    // file goes only with the clear below.
    c->setChatBackground(8, ChatBackground::byId(QString("sky"), Brightness::Light));
    EXPECT_EQ(c->photoOfChat(8)->file, b);
    EXPECT_FALSE(c->choiceForChat(8, Brightness::Light).photo.has_value());
    c->clearChatBackground(8);
    EXPECT_FALSE(QFile::exists(backgrounds() + "/" + b));

    // The user's own file is never deleted, nor anything outside the folder.
    c->setPhoto(Brightness::Light, {"bg-3.jpg"});
    EXPECT_TRUE(QFile::exists(own));
    // Planted by hand: seen from the backgrounds folder, "../bg-9.jpg" leads to the existing file
    // beside it. Clearing chat 5 must not follow that path.
    write(QJsonDocument(QJsonObject{{"chats", QJsonObject{{"5", QJsonObject{{"id", "photo"},
                                                                          {"photo", QJsonObject{{"file", "../bg-9.jpg"}}}}}}}})
              .toJson());
    auto reloaded = load();
    reloaded->clearChatBackground(5);
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(ThemeSettings, SettersThatChangeNothingStayQuiet)
{
    auto c = load();
    QSignalSpy spy(c.get(), &ThemeController::changed);
    c->set(ThemeMode::Light);
    // Nothing is stored yet, so the call is compared with the effective value: choosing sage when
    // sage already applies is no change.
    c->setBackground(Brightness::Light, ChatBackground::lightDefault()); // already the default
    c->setBackground(Brightness::Dark, ChatBackground::darkDefault());
    c->setTabHidden(HomeTab::Bot, false);
    c->setUnreadOnly("all", false);
    c->setDefaultTab(QString("all"));
    c->forgetTab("folder-3");
    c->clearChatBackground(1);
    c->setStripOrder({});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(QFile::exists(file()));

    c->hideRequests(1, 0); // always notifies
    c->resetTabs();        // likewise
    EXPECT_EQ(spy.count(), 2);

    // A photo chosen and then a preset: the preset applies, the photo stays stored.
    c->setPhoto(Brightness::Light, {"/p.png"});
    // The same call that was silent above matters here, since the photo is in effect and the
    // preset has to take over from it.
    c->setBackground(Brightness::Light, ChatBackground::lightDefault());
    EXPECT_EQ(c->photoLight()->file, "/p.png");
    EXPECT_FALSE(c->choiceFor(Brightness::Light).photo.has_value());
}

TEST_F(ThemeSettings, DefaultTabAndForgettingFolders)
{
    auto c = load();
    c->setDefaultTab(QString("folder-4"));
    // "all" is the default and is stored as no value, so choosing it removes "tab_default" from
    // the file.
    c->setDefaultTab(QString("all"));
    EXPECT_FALSE(c->defaultTab().has_value());
    EXPECT_FALSE(onDisk().contains("tab_default"));
    c->setDefaultTab(QString("folder-4"));
    c->setUnreadFirst("folder-4", true);
    // Forgetting a deleted folder clears whatever refers to it: the default tab and its
    // unread-first flag.
    c->forgetTab("folder-4");
    EXPECT_FALSE(c->defaultTab().has_value());
    EXPECT_FALSE(c->unreadFirst("folder-4"));
}

TEST_F(ThemeSettings, StripOrder)
{
    struct Case {
        const char *name;
        QStringList tabOrder; // via "tabs"
        QStringList saved;
        QList<qint64> folders;
        QStringList expected;
    };
    const QStringList cupb = {"channel", "user", "group", "bot"};
    // In the first case folder-7 leads, and channel and user take the two built-in places. The
    // missing group and bot go right after the last built-in tab, ahead of folder-3, and folder-9,
    // which was not saved, comes at the end. In the second, the saved places are built-in, folder,
    // built-in; the built-in ones are refilled in tab order, so channel comes first and user third
    // although they were saved the other way round.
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
        EXPECT_EQ(t->stripOrder(t->visibleTabs(), c.folders), c.expected);
    }
}

TEST_F(ThemeSettings, TabOrderFromTheFile)
{
    write(R"({"tabs":["group","nope","group","user"]})");
    EXPECT_EQ(keys(load()->visibleTabs()), QStringList({"group", "user", "channel", "bot"}));
}

TEST_F(ThemeSettings, HidingAndArranging)
{
    auto c = load();
    c->setStripOrder({"bot", "folder-3", "channel", "user", "group"});
    c->setTabHidden(HomeTab::Channel, true);
    EXPECT_EQ(c->stripOrder(c->visibleTabs(), {3}), QStringList({"bot", "folder-3", "user", "group"}));
    // The hidden tab keeps its place: given the available tabs instead of the visible ones,
    // channel reappears right after folder-3.
    EXPECT_EQ(c->stripOrder(c->availableTabs(), {3}), QStringList({"bot", "folder-3", "channel", "user", "group"}));
    EXPECT_FALSE(c->tabsAsDefault());
    c->setStripOrder({"bot", "folder-3", "bot", "channel"});
    // The repeated "bot" is dropped on saving, but user and group are not filled in; stripOrder()
    // adds missing tabs when it is asked.
    EXPECT_EQ(onDisk().value("tab_strip").toArray(), QJsonArray({"bot", "folder-3", "channel"}));
    // Resetting undoes the hiding as well as the order, so channel is visible again.
    c->resetTabs();
    EXPECT_TRUE(c->tabsAsDefault());
    EXPECT_EQ(keys(c->visibleTabs()), QStringList({"user", "channel", "group", "bot"}));
}

TEST_F(ThemeSettings, HomeLayoutFromTheService)
{
    auto c = load();
    // Entries with an unknown id or of the wrong type are skipped, and the first entry for an id
    // wins: the later "Again" does not replace bot's blank label.
    const QJsonObject layout{{"filters", QJsonArray{QJsonObject{{"id", "bot"}, {"label", "   "}},
                                                    QJsonObject{{"id", "nope"}, {"label", "X"}}, 5,
                                                    QJsonObject{{"id", "user"}, {"label", "People"}},
                                                    QJsonObject{{"id", "bot"}, {"label", "Again"}}}}};
    QSignalSpy spy(c.get(), &ThemeController::changed);
    c->applyHome(layout);
    EXPECT_EQ(keys(c->visibleTabs()), QStringList({"bot", "user"}));
    EXPECT_EQ(c->labelOf(HomeTab::Bot), "Bots"); // blank label keeps the default
    EXPECT_EQ(c->labelOf(HomeTab::User), "People");
    c->applyHome(layout); // the same text again changes nothing
    EXPECT_EQ(spy.count(), 1);

    // Once the user arranges the tabs, their order applies to those the layout offers.
    c->setStripOrder({"user", "bot", "channel", "group"});
    // The layout decides which tabs exist and the user's order how they are arranged, so channel
    // and group stay away although the strip names them.
    EXPECT_EQ(keys(c->visibleTabs()), QStringList({"user", "bot"}));

    // A layout without filters leaves no built-in tab; a bad one throws and changes nothing.
    c->applyHome(QJsonObject{{"all", "Chats"}});
    EXPECT_TRUE(c->visibleTabs().isEmpty());
    EXPECT_EQ(c->allLabel(), "Chats");
    // The bad layout must be rejected before anything is replaced; the label still being "Chats"
    // shows that the previous one is in force.
    EXPECT_THROW(c->applyHome(QJsonObject{{"filters", "bot"}}), json::TypeError);
    EXPECT_EQ(c->allLabel(), "Chats");
    // A null value removes the layout: the four built-in tabs are back, in the order the user gave
    // them.
    c->applyHome(QJsonValue());
    EXPECT_EQ(keys(c->visibleTabs()), QStringList({"user", "bot", "channel", "group"}));
}
