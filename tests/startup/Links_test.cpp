// Links and shares that reach the app from outside: the kinds the deep links sort addresses into,
// repeats within 5 seconds, the hand-over from a second copy over the local socket, and the
// reading of a share from the host.
#include "platform/LinkHandOff.h"
#include "state/DeepLinks.h"
#include "state/ShareInbox.h"

#include "support/RunTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Records every pending value a DeepLinks sets, as "kind value".
QStringList sortedInto(DeepLinks &links, const QStringList &addresses)
{
    QStringList log;
    // The ids are stored in the order the listeners are added, and the removals below count on
    // that order. Each listener checks for a value first, so clearing a kind does not reach the
    // log.
    const int ids[] = {
        links.invite.addListener([&] { if (links.invite.value()) log << "invite " + *links.invite.value(); }),
        links.friendCode.addListener([&] { if (links.friendCode.value()) log << "friend " + *links.friendCode.value(); }),
        links.username.addListener([&] {
            // The start parameter is taken inside the notification, so it has to be in place
            // before the username is set. "-" marks a link without one.
            if (links.username.value())
                log << "username " + *links.username.value() + " " + links.takeStart().value_or("-");
        }),
        links.desktopLogin.addListener([&] { if (links.desktopLogin.value()) log << "login " + *links.desktopLogin.value(); }),
        links.messageLink.addListener([&] {
            if (links.messageLink.value())
                log << "message " + links.messageLink.value()->toString();
        }),
    };
    for (const QString &address : addresses) {
        links.got(address);
        // Taken, as the signed-in root does, so the next one of a kind notifies again.
        links.invite.set(std::nullopt);
        links.friendCode.set(std::nullopt);
        links.username.set(std::nullopt);
        links.desktopLogin.set(std::nullopt);
        links.messageLink.set(std::nullopt);
    }
    // The listeners refer to the local log, while the caller's links live on and may be passed in
    // again. Left in place, they would write to a list that is gone.
    links.invite.removeListener(ids[0]);
    links.friendCode.removeListener(ids[1]);
    links.username.removeListener(ids[2]);
    links.desktopLogin.removeListener(ids[3]);
    links.messageLink.removeListener(ids[4]);
    return log;
}

// A source under the test's control: the link the app was started with is set beforehand, and
// later ones are sent by hand.
class FixedSource : public LinkSource {
public:
    std::optional<QString> first;
    std::optional<QString> initialLink() const override { return first; }
    void send(const QString &link) { Q_EMIT linkArrived(link); }
};

} // namespace

TEST(DeepLinks, SortAddressesIntoTheirKindsInOrder)
{
    struct Row {
        const char *address;
        QString expected; // empty: dropped
    };
    const QString token = "abcdefghijklmnop_-12";
    // Case matters by kind: the friend code FRIEND1 comes out in small letters, while the invite
    // AbCdEf123 keeps its capitals. The login token of 20 characters is taken and "short" is
    // dropped, as is an address on another host.
    const QList<Row> rows{
        {"quillmar://login?token=abcdefghijklmnop_-12", "login " + token},
        {"quillmar://login?token=short", ""},
        {"https://quillmar.example/@bob/42", "message @bob/42"}, // a message link, never a profile
        {"https://quillmar.example/i/FRIEND1", "friend friend1"},
        {"https://quillmar.example/@bob?start=go", "username bob go"},
        {"https://quillmar.example/@bob", "username bob -"},
        {"https://quillmar.example/+AbCdEf123", "invite AbCdEf123"},
        {"https://elsewhere.example/@bob", ""},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        DeepLinks links;
        // Each reading of the clock is 10 seconds after the last, so the repeat rule cannot touch
        // these rows.
        links.clock = [&n] { return qint64(++n) * 10000; };
        const QStringList log = sortedInto(links, {row.address});
        EXPECT_EQ(log, row.expected.isEmpty() ? QStringList() : QStringList{row.expected});
    }
}

TEST(DeepLinks, ARepeatWithinFiveSecondsCountsOnce)
{
    DeepLinks links;
    qint64 now = 0;
    links.clock = [&now] { return now; };
    const QString a = "https://quillmar.example/@bob/42";
    const QString b = "https://quillmar.example/@ann/7";
    // Both arrive at time 0. The value is cleared between them, so it is the repeat rule that
    // drops the second, not an unchanged value.
    QStringList log = sortedInto(links, {a, a});
    EXPECT_EQ(log.size(), 1);
    // The clock counts milliseconds, so 6000 is just past the 5 seconds. Without this step the
    // first address below would still be a repeat of the one above.
    now += 6000;
    // Only the last identity is remembered: A, B, A are all taken.
    log = sortedInto(links, {a, b, a});
    // All three arrive at the same moment. The second address takes the place of the first in
    // memory, so the first counts as new when it returns.
    EXPECT_EQ(log, (QStringList{"message @bob/42", "message @ann/7", "message @bob/42"}));
    // With and without a start parameter are two identities.
    now += 6000;
    log = sortedInto(links, {"https://quillmar.example/@bot?start=go", "https://quillmar.example/@bot"});
    EXPECT_EQ(log, (QStringList{"username bot go", "username bot -"}));
}

TEST(DeepLinks, TakeTheStartingLinkAndTheStreamOnce)
{
    // The clock is left as it is here; the repeat below follows at once, well within 5 seconds.
    DeepLinks links;
    FixedSource source;
    source.first = "https://quillmar.example/i/abc";
    // The starting link is handled during this call, as the next check shows, and links sent later
    // come in through the signal.
    links.init(source);
    EXPECT_EQ(links.friendCode.value(), "abc");
    // The same link again on the stream is a repeat.
    links.friendCode.set(std::nullopt);
    source.send("https://quillmar.example/i/abc");
    // The code was cleared just before, so an empty value means the repeated link was dropped and
    // not merely equal.
    EXPECT_EQ(links.friendCode.value(), std::nullopt);
    source.send("https://quillmar.example/+Invite99");
    EXPECT_EQ(links.invite.value(), "Invite99");
}

TEST(LinkHandOff, ALinkGivenToASecondCopyReachesTheFirst)
{
    // The folder is where the two copies meet, so a fresh one keeps this test away from a copy
    // that is really running.
    QTemporaryDir folder;
    LinkHandOff running(folder.path(), std::nullopt);
    ASSERT_TRUE(running.listen());
    DeepLinks links;
    links.init(running);

    EXPECT_TRUE(test::run(LinkHandOff::handOver(folder.path(), "https://quillmar.example/i/fromtwo")));
    // A successful hand-over does not mean the link has been sorted yet, so its arrival is waited
    // for.
    ASSERT_TRUE(test::waitUntil([&] { return links.friendCode.value().has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(links.friendCode.value(), "fromtwo");

    // A second copy started without a link only asks the first to come to the front.
    int fronts = 0;
    // Connected only now, after the first link has been through, so that link is not counted.
    QStringList arrived;
    QObject::connect(&running, &LinkHandOff::secondCopyStarted, [&] { ++fronts; });
    QObject::connect(&running, &LinkSource::linkArrived, [&](const QString &link) { arrived << link; });
    EXPECT_TRUE(test::run(LinkHandOff::handOver(folder.path(), QString())));
    ASSERT_TRUE(test::waitUntil([&] { return fronts == 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(arrived.isEmpty());

    // Nobody listening: the hand-over says so.
    QTemporaryDir empty;
    // No copy has listened in this folder, so the caller gets false and can tell that the link
    // went nowhere.
    EXPECT_FALSE(test::run(LinkHandOff::handOver(empty.path(), "https://quillmar.example/i/lost")));
}

TEST(LinkHandOff, FindsTheLinkAmongTheArguments)
{
    // The option is passed over and the spaces around the link are trimmed. The token is not
    // judged here: "x" is accepted, although the links above drop one as short as "short".
    EXPECT_EQ(LinkHandOff::linkInArguments({"--verbose", " quillmar://login?token=x "}), "quillmar://login?token=x");
    EXPECT_EQ(LinkHandOff::linkInArguments({"-v"}), std::nullopt);
    EXPECT_EQ(LinkHandOff::linkInArguments({}), std::nullopt);
}

TEST(IncomingShare, IsReadFromTheHostsMap)
{
    struct Row {
        const char *what;
        QVariant value;
        // Without a value, the map held nothing to share.
        std::optional<IncomingShare> expected;
    };
    // The expected shares are compared whole, so fields not set here must keep their defaults. The
    // "open" row also carries a text, which has to be left out of the result.
    IncomingShare openOnly;
    openOnly.open = 12;
    IncomingShare failedOnly;
    failedOnly.failed = 2;
    IncomingShare withFile;
    withFile.text = "look";
    withFile.chat = 3;
    withFile.more = true;
    // Of the three entries in the row below, one has a number for its path and one is not a map,
    // so a single file remains. It has no name and gets "file", and its size of 10.7 is cut to 10.
    withFile.files = {SharedFile{"/tmp/a.png", "file", QString("image/png"), 10}};
    // A subject alone is not a share, but a count of failures alone is. "yes" for "more" leaves it
    // at its default, since only a true boolean sets it.
    const QList<Row> rows{
        {"not a map", QVariant(QStringLiteral("x")), std::nullopt},
        {"open alone", QVariantMap{{"open", 12}, {"text", "ignored"}}, openOnly},
        {"only a subject", QVariantMap{{"subject", "Hi"}}, std::nullopt},
        {"nothing but failures", QVariantMap{{"failed", 2}}, failedOnly},
        {"files, bad entries skipped",
         QVariantMap{{"text", "look"},
                     {"chat", 3},
                     {"more", true},
                     {"files", QVariantList{QVariantMap{{"path", 5}}, QString("x"),
                                            QVariantMap{{"path", "/tmp/a.png"}, {"mime", "image/png"}, {"size", 10.7}}}}},
         withFile},
        {"more only when exactly true", QVariantMap{{"text", "t"}, {"more", "yes"}},
         IncomingShare{.text = "t"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(IncomingShare::from(row.value), row.expected);
    }
    EXPECT_TRUE(withFile.files.first().isImage());
}
