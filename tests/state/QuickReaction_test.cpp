// The quick reaction's file (read once, every bad content leaving "❤️"), its writes (whole, the
// latest choice last), the emoji a chat gets and the sheet's grid.
#include "state/QuickReaction.h"

#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Two code points: U+2764 and the variation selector U+FE0F. QString compares code units, so the
// same heart without the selector would not be equal.
const QString kHeart = QStringLiteral("\u2764\uFE0F");

class QuickReactionTest : public ::testing::Test {
protected:
    // The folder is set before the reset, so the first load() after it looks in this test's own
    // folder.
    void SetUp() override
    {
        before = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        QuickReaction::resetForTesting();
    }
    // The choice is static state that outlives the fixture, so it is reset again once the old
    // folder is back.
    void TearDown() override
    {
        qputenv("QUILLMAR_HOME", before);
        QuickReaction::resetForTesting();
    }
    QString path() const { return home.filePath(QuickReaction::kFileName); }
    // Opening with WriteOnly truncates, so each call replaces the whole file. The QFile closes on
    // return, which puts the bytes on disk before a following load() reads them.
    void write(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir home;
    QByteArray before;
};

Chat chatOf(const QString &type, QStringList reactions)
{
    Chat chat;
    chat.type = type;
    chat.reactions = std::move(reactions);
    return chat;
}

} // namespace

TEST_F(QuickReactionTest, TheFileIsReadOnceAndBadContentLeavesTheHeart)
{
    struct Case {
        const char *what;
        // nullopt leaves no file at all, while an empty QByteArray creates a file of zero bytes.
        std::optional<QByteArray> file;
        QString expected;
    };
    // The valid emoji has to stay the last row: the check after the loop expects its 🔥 to be the
    // value still held.
    const Case cases[] = {
        {"no file", std::nullopt, kHeart},
        {"an empty file", QByteArray(), kHeart},
        {"a number", R"({"emoji": 5})", kHeart},
        {"an empty text", R"({"emoji": ""})", kHeart},
        {"bad JSON", R"({"emoji": "🔥")", kHeart},
        {"not an object", R"(["🔥"])", kHeart},
        {"a chosen emoji", R"({"emoji": "🔥"})", QStringLiteral("🔥")},
    };
    for (const Case &c : cases) {
        // Clears the read-once flag. Without it every row after the first would get the first
        // row's result.
        QuickReaction::resetForTesting();
        QFile::remove(path());
        if (c.file)
            write(*c.file);
        EXPECT_EQ(QuickReaction::chosen(), kHeart) << c.what << ": the heart until read";
        EXPECT_EQ(run(QuickReaction::load()), c.expected) << c.what;
        EXPECT_EQ(QuickReaction::chosen(), c.expected) << c.what;
    }
    // Once read, the file is not read again.
    write(R"({"emoji": "😂"})");
    // The file now says 😂, but the last row's load already used up the single read, so 🔥 is
    // returned.
    EXPECT_EQ(run(QuickReaction::load()), QStringLiteral("🔥"));
}

TEST_F(QuickReactionTest, ChoosingNotifiesWritesAtOnceAndTheLatestStays)
{
    // The instance is shared between tests. The spy starts here, so it counts only the changes
    // made below.
    QSignalSpy changed(&QuickReaction::instance(), &QuickReaction::chosenChanged);
    run(QuickReaction::choose(QStringLiteral("👍")));
    run(QuickReaction::choose(QStringLiteral("🎉")));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("🎉"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared exactly: compact JSON with no space after the colon, and the emoji as
    // raw UTF-8 instead of an escape.
    EXPECT_EQ(file.readAll(), QStringLiteral(R"({"emoji":"🎉"})").toUtf8());
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".part")));
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("*.json*")}, QDir::Files) == QStringList{QuickReaction::kFileName})
        << "no temporary file left beside it";
    // A choice sets the once-only flag: a later load keeps it.
    write(R"({"emoji": "😂"})");
    EXPECT_EQ(run(QuickReaction::load()), QStringLiteral("🎉"));
    // The same emoji again tells nobody.
    run(QuickReaction::choose(QStringLiteral("🎉")));
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(QuickReactionTest, WhatAChatGetsAndTheSheetsGrid)
{
    run(QuickReaction::choose(QStringLiteral("🔥")));
    struct Case {
        const char *what;
        Chat chat;
        std::optional<QString> expected;
    };
    // An empty list gives no emoji, whatever the chat type. A private chat takes the choice even
    // if its list lacks it: 🔥 with only 👍 listed. The group and channel rows take the choice when
    // it is listed and otherwise the first entry, so 👍, 😂 gives 👍.
    const Case cases[] = {
        {"no reactions allowed", chatOf("group", {}), std::nullopt},
        {"no reactions in a private chat", chatOf("private", {}), std::nullopt},
        {"a private chat: the choice", chatOf("private", {QStringLiteral("👍")}), QStringLiteral("🔥")},
        {"a group allowing it", chatOf("group", {QStringLiteral("👍"), QStringLiteral("🔥")}), QStringLiteral("🔥")},
        {"a group with other reactions: its first", chatOf("group", {QStringLiteral("👍"), QStringLiteral("😂")}),
         QStringLiteral("👍")},
        {"a channel with other reactions", chatOf("channel", {QStringLiteral("🎉")}), QStringLiteral("🎉")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickReaction::forChat(c.chat), c.expected) << c.what;

    EXPECT_EQ(QuickReaction::choicesFor(kHeart), QuickReaction::defaults());
    EXPECT_EQ(QuickReaction::defaults().size(), 18);
    // An emoji outside the defaults goes to the front and the last default, 😭, drops out: 1 + 17
    // keeps the grid at 18.
    const QStringList outside = QuickReaction::choicesFor(QStringLiteral("🦄"));
    ASSERT_EQ(outside.size(), 18);
    EXPECT_EQ(outside.first(), QStringLiteral("🦄"));
    EXPECT_FALSE(outside.contains(QStringLiteral("😭"))) << "the defaults lose their last";
}
