// Drafts and recent search entries in memory: what a text keeps, and the entries' order, keys
// and limit.
#include "state/ChatDrafts.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Drives ChatDrafts directly, with no store or database around it. The draft test feeds a row of
// texts to one chat and checks both the reported change and the text held afterwards; the entry
// test compares key lists, so order and duplicates show in one comparison.
FoundEntry entry(const char *kind, qint64 id, const QString &title = {})
{
    FoundEntry e;
    e.kind = QString::fromLatin1(kind);
    e.id = id;
    e.title = title;
    return e;
}

QStringList keysOf(const QList<FoundEntry> &entries)
{
    QStringList keys;
    for (const FoundEntry &e : entries)
        keys.append(e.key());
    return keys;
}

} // namespace

TEST(ChatDrafts, ADraftKeepsItsTextAsTypedAndBlanksRemoveIt)
{
    ChatDrafts drafts;
    const struct {
        QString text;
        // In change, nullopt means the call altered nothing, while an empty string reports that a
        // draft was removed. The last step gets nullopt because the blank text before it had
        // already removed the draft.
        std::optional<QString> change, kept;
    } steps[] = {
        {"  hello ", QString("  hello "), QString("  hello ")},
        {"  hello ", std::nullopt, QString("  hello ")},
        {" \n\t", QString(), QString()},
        {"", std::nullopt, QString()},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_EQ(drafts.setDraft(7, s.text), s.change);
        EXPECT_EQ(drafts.draftOf(7), s.kept);
    }
}

TEST(ChatDrafts, EntriesAreNewestFirstOncePerKeyAndAtMostFifty)
{
    ChatDrafts drafts;
    drafts.setFound({entry("user", 1), entry("chat", 1), entry("user", 1, "older copy"), entry("user", 2)});
    EXPECT_EQ(keysOf(drafts.found()), keysOf({entry("user", 1), entry("chat", 1), entry("user", 2)}))
        << "a key read twice is kept once, at its first place";

    drafts.remember(entry("user", 2, "again"));
    EXPECT_EQ(keysOf(drafts.found()), keysOf({entry("user", 2), entry("user", 1), entry("chat", 1)}));
    EXPECT_EQ(drafts.found().first().title, "again");

    for (int id = 100; id < 160; ++id)
        drafts.remember(entry("chat", id));
    ASSERT_EQ(drafts.found().size(), ChatDrafts::kFoundKept);
    EXPECT_EQ(drafts.found().first().id, 159);
    // Sixty new entries, 100 to 159, went in at the front. The fifty kept run from 159 down to
    // 110, so the three earlier ones and 100 to 109 have dropped off the end.
    EXPECT_EQ(drafts.found().last().id, 110);

    drafts.forget(entry("chat", 159).key());
    EXPECT_EQ(drafts.found().first().id, 158);
    drafts.clear();
    EXPECT_TRUE(drafts.found().isEmpty());
}
