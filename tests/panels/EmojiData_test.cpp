// The emoji asset as the build writes it, the word search and the recents file.
#include "state/EmojiData.h"
#include "state/EmojiRecents.h"

#include "support/RunTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Runs the event loop while waiting, so work that finishes through queued events can complete on
// this thread. A failed future rethrows its exception from result(), which the missing-asset test
// relies on. For a void future nothing is fetched, so a stored exception goes unnoticed.
template<typename T>
T waitFor(QFuture<T> future)
{
    QElapsedTimer clock;
    clock.start();
    // The ten seconds limit only the event pumping. If the future is still running after that,
    // result() blocks until it finishes.
    while (!future.isFinished() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// The returned pointer goes into the caller's list, so that list must outlive it and stay
// unchanged. With no match the result is null and *group is left as it was.
const Emoji *find(const QList<EmojiGroup> &groups, const QString &text, QString *group = nullptr)
{
    for (const EmojiGroup &g : groups) {
        for (const Emoji &e : g.emoji) {
            if (e.text == text) {
                if (group)
                    *group = g.name;
                return &e;
            }
        }
    }
    return nullptr;
}

QStringList texts(const QList<Emoji> &emoji)
{
    QStringList out;
    for (const Emoji &e : emoji)
        out << e.text;
    return out;
}

} // namespace

TEST(EmojiAsset, GroupsAreTheNineNamesInDisplayOrderWithoutComponents)
{
    // The loaded asset is kept for the whole process, so each test starts from a reset instead of
    // from what an earlier test loaded.
    EmojiData::resetForTests();
    const QList<EmojiGroup> groups = waitFor(EmojiData::load());
    ASSERT_TRUE(EmojiData::groups());
    QStringList names;
    for (const EmojiGroup &g : groups)
        names << g.name;
    EXPECT_EQ(names, (QStringList{"Smileys", "People", "Animals and nature", "Food and drink", "Travel and places",
                                  "Activities", "Objects", "Symbols", "Flags"}));
    // The bare skin tones are components, not emoji of their own.
    EXPECT_EQ(find(groups, QString::fromUtf8("🏻")), nullptr);
    // A later load gives the finished read at once.
    EXPECT_TRUE(EmojiData::load().isFinished());
}

TEST(EmojiAsset, LookupsShowNamesGroupsTonesAndOrder)
{
    EmojiData::resetForTests();
    const QList<EmojiGroup> groups = waitFor(EmojiData::load());
    // The field tones is the expected number of variants, not counting the plain emoji itself.
    struct Case {
        const char *text;
        const char *group;
        const char *nameStart;
        int tones;
    };
    const Case cases[] = {
        {"😀", "Smileys", "grinning face", 0},            // the first emoji of its group
        {"👋", "People", "waving hand", 5},                // five single-tone variants
        {"🇺🇸", "Flags", "flag: united states", 0},        // a flag
        {"#️⃣", "Symbols", "keycap: #", 0},                 // a keycap
        {"👨‍👩‍👦", "People", "family: man, woman, boy", 0}, // a joiner sequence
        {"🧑‍🤝‍🧑", "People", "people holding hands", 5},      // tones of a joined pair, one tone each
        {"❤️", "Smileys", "red heart", 0},                 // CLDR keys it without U+FE0F
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString group;
        const Emoji *e = find(groups, QString::fromUtf8(c.text), &group);
        // This has to be an ASSERT: the lines below dereference e. It ends the whole test, so
        // later cases are not tried after a missing emoji.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(group, QString::fromUtf8(c.group));
        EXPECT_TRUE(e->name.startsWith(QString::fromUtf8(c.nameStart))) << e->name.toStdString();
        // Names are expected in lower case throughout, even where the usual spelling has capitals,
        // as in "flag: united states".
        EXPECT_EQ(e->name, e->name.toLower());
        EXPECT_EQ(e->tones.size(), c.tones);
    }
    EXPECT_EQ(groups[0].emoji[0].text, QString::fromUtf8("😀"));
    EXPECT_EQ(groups[1].emoji[0].text, QString::fromUtf8("👋"));
    EXPECT_EQ(find(groups, QString::fromUtf8("👋"))->tones.first(), QString::fromUtf8("👋🏻"));
    // The search words come from CLDR: "grin" is not in the emoji's Unicode name.
    EXPECT_TRUE(texts(EmojiData::search(QStringLiteral("grin"))).contains(QString::fromUtf8("😀")));
    EXPECT_EQ(groups[0].icon, QStringLiteral("sentiment_satisfied"));
    EXPECT_EQ(groups[8].icon, QStringLiteral("flag"));
}

TEST(EmojiAsset, AFixtureAssetLoadsAndAGroupOutsideTheTableGetsTheSmilingFace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("emoji.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An entry is the text, the name and an optional third element with the tones. "a" leaves it
    // out and must get an empty list.
    file.write(R"([{"name":"Odd","emoji":[["a","alpha"],["b","beta",["b1","b2"]]]}])");
    // Closing flushes the bytes; the loader opens the file by its path and could otherwise find it
    // empty.
    file.close();
    EmojiData::resetForTests(path);
    EXPECT_TRUE(EmojiData::search(QStringLiteral("alpha")).isEmpty()); // not loaded yet
    const QList<EmojiGroup> groups = waitFor(EmojiData::load());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].icon, QStringLiteral("sentiment_satisfied"));
    EXPECT_TRUE(groups[0].emoji[0].tones.isEmpty());
    EXPECT_EQ(groups[0].emoji[1].tones, (QStringList{"b1", "b2"}));
    EXPECT_EQ(texts(EmojiData::search(QStringLiteral("alpha"))), QStringList{"a"});

    // An unreadable asset fails the load and keeps failing; the groups stay none.
    EmojiData::resetForTests(dir.filePath("missing.json"));
    // The future is kept so that the exception comes out of waitFor() below, inside EXPECT_THROW.
    const auto failed = EmojiData::load();
    EXPECT_THROW(waitFor(failed), std::exception);
    EXPECT_FALSE(EmojiData::groups());
    // The failure is remembered like a success: the second future is finished at once and throws
    // again, with no wait in between.
    const auto again = EmojiData::load();
    EXPECT_TRUE(again.isFinished());
    EXPECT_THROW(again.result(), std::exception);
    // Without this the next user of the data would inherit the remembered failure and a path into
    // a directory that is removed when the test ends.
    EmojiData::resetForTests();
}

TEST(EmojiSearch, WordsMatchStrongBeforeWeakWithinTheCaps)
{
    // For "red heart" both words must occur in a name. 2, 3 and 4 have a word beginning with "red"
    // and come first in data order; 1 has it only inside "tired" and follows. 5 lacks "heart" and
    // 6 lacks "red", so neither appears.
    const QList<EmojiGroup> hearts{
        {"A", "", {{"1", "tired heart", {}}, {"2", "red heart", {}}, {"3", "heart with red ribbon", {}}}},
        {"B", "", {{"4", "hearty reds", {}}, {"5", "red apple", {}}, {"6", "heart", {}}}},
    };
    struct Case {
        const char *query;
        QStringList expected;
    };
    // The first two rows differ in word order only. With "heart" first, 1 is no longer moved
    // behind the others, although "red" still sits inside "tired": the first query word decides
    // the rank, and the others only have to occur.
    const Case cases[] = {
        // Upper case and spaces before, between and after; "tired" holds "red" inside a word (weak).
        {"  RED   heart ", {"2", "3", "4", "1"}},
        {"heart red", {"1", "2", "3", "4"}}, // every name has a word beginning with "heart"
        {"   ", {}},
        {"", {}},
        {"ribbon", {"3"}},
        {"red blue", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(texts(EmojiData::search(hearts, QString::fromUtf8(c.query))), c.expected);
    }
}

TEST(EmojiSearch, ResultsAreCutAt120StrongFirst)
{
    // "cat 0" begins with the query and ranks strong; "xcat 0" holds it inside a word and ranks
    // weak. The texts s0, s1 and w0, w1 tell the two kinds apart in the results.
    auto group = [](int strong, int weak) {
        EmojiGroup g{"G", "", {}};
        // Weak ones come first in data order, so a search that did not rank would show them first.
        for (int i = 0; i < weak; ++i)
            g.emoji.append({QStringLiteral("w%1").arg(i), QStringLiteral("xcat %1").arg(i), {}});
        for (int i = 0; i < strong; ++i)
            g.emoji.append({QStringLiteral("s%1").arg(i), QStringLiteral("cat %1").arg(i), {}});
        return QList<EmojiGroup>{g};
    };
    const QList<Emoji> only = EmojiData::search(group(150, 0), QStringLiteral("cat"));
    ASSERT_EQ(only.size(), 120);
    EXPECT_EQ(only.first().text, QStringLiteral("s0"));
    EXPECT_EQ(only.last().text, QStringLiteral("s119"));

    // The 100 strong matches take places 0 to 99, which leaves 20 of the 120 for weak ones: w0 to
    // w19 at places 100 to 119.
    const QList<Emoji> mixed = EmojiData::search(group(100, 50), QStringLiteral("cat"));
    ASSERT_EQ(mixed.size(), 120);
    EXPECT_EQ(mixed[99].text, QStringLiteral("s99"));
    EXPECT_EQ(mixed[100].text, QStringLiteral("w0"));
    EXPECT_EQ(mixed[119].text, QStringLiteral("w19"));

    // 150 strong after 50 weak: the strong ones alone, none weak.
    const QList<Emoji> capped = EmojiData::search(group(150, 50), QStringLiteral("cat"));
    EXPECT_EQ(capped.size(), 120);
    EXPECT_EQ(capped.last().text, QStringLiteral("s119"));
}

// Gives each test its own home directory and an empty recents list. The list is process-wide
// state, so it is reset on both sides of a test.
class EmojiRecentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EmojiRecents::resetForTests();
        // The variable must be set before the first load or add, since the tests look for the
        // recents file in this directory.
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        EmojiRecents::resetForTests();
        qunsetenv("QUILLMAR_HOME");
    }
    // Opening for writing truncates, so the bytes replace whatever was there, and the file is
    // flushed when the local QFile goes away. A failed ASSERT here leaves only this helper, not
    // the calling test.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(home.filePath(EmojiRecents::kFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QJsonArray readFile()
    {
        // Saving happens in the background, so the file is current only once the last save has
        // finished.
        waitFor(EmojiRecents::lastSave());
        QFile file(home.filePath(EmojiRecents::kFileName));
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. Content that is not a JSON array comes back as an empty array.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    QTemporaryDir home;
};

TEST_F(EmojiRecentsTest, FilesReadAsTheirStringsOrAsNothing)
{
    struct Case {
        const char *name;
        QByteArray file; // empty: no file
        QStringList before;
        QStringList expected;
    };
    const Case cases[] = {
        {"no file keeps the list", {}, {"x"}, {"x"}},
        {"an array of strings", R"(["a","b"])", {}, {"a", "b"}},
        {"other elements are skipped", R"(["a",1,null,{"b":2},["c"],"d"])", {}, {"a", "d"}},
        {"not JSON", "{oops", {"x"}, {}},
        {"an object", R"({"a":"b"})", {"x"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmojiRecents::resetForTests();
        QFile::remove(home.filePath(EmojiRecents::kFileName));
        // Each add goes to the front, so the list is fed backwards to end up in the written order:
        // for {"p","q"}, "q" is added first and "p" then lands before it.
        for (auto it = c.before.rbegin(); it != c.before.rend(); ++it)
            EmojiRecents::add(*it);
        // The adds above have started a save. Without waiting for it, a late write could bring the
        // file back after the removal below and spoil the case.
        waitFor(EmojiRecents::lastSave());
        QFile::remove(home.filePath(EmojiRecents::kFileName));
        // A missing file and a broken one differ: with none the list {"x"} survives the load,
        // while "{oops" or an object empties it.
        if (!c.file.isEmpty())
            writeFile(c.file);
        test::run(EmojiRecents::load());
        EXPECT_EQ(EmojiRecents::list(), c.expected);
    }
}

TEST_F(EmojiRecentsTest, AddMovesToTheFrontKeepsFortyAndTheLastAddWins)
{
    writeFile(R"(["1","2","3","4","5","6"])");
    test::run(EmojiRecents::load());
    // "5" is already fifth in the list, so it moves instead of being added twice, and the length
    // stays six.
    EmojiRecents::add("5");
    EXPECT_EQ(EmojiRecents::list(), (QStringList{"5", "1", "2", "3", "4", "6"}));
    // A second load in the process reads nothing.
    writeFile(R"(["z"])");
    test::run(EmojiRecents::load());
    EXPECT_EQ(EmojiRecents::list().first(), QStringLiteral("5"));

    // The adds e0 to e40 are 41 new entries before the six old ones. Only the newest 40 stay, e40
    // down to e1, so e0 and all the older entries fall off the end.
    for (int i = 0; i < 41; ++i)
        EmojiRecents::add(QStringLiteral("e%1").arg(i));
    ASSERT_EQ(EmojiRecents::list().size(), 40);
    EXPECT_EQ(EmojiRecents::list().first(), QStringLiteral("e40"));
    EXPECT_EQ(EmojiRecents::list().last(), QStringLiteral("e1"));
    // Many writes in quick succession: the file ends with the newest list.
    const QJsonArray saved = readFile();
    ASSERT_EQ(saved.size(), 40);
    EXPECT_EQ(saved.first().toString(), QStringLiteral("e40"));
    EXPECT_EQ(saved.last().toString(), QStringLiteral("e1"));
}
