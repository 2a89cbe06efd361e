// The audio routes: keys, the builders from the phone bridge and the media stack, the order,
// and the two rules that pick a route by themselves.
#include "calls/AudioRoute.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Makes a route by hand, leaving its name unset, so the two rules are tested on kind, flag and id
// alone. An Undefined id stands for a route without one, whose key is then just its kind.
AudioRoute route(const QString &kind, bool wearable = false, QJsonValue id = QJsonValue(QJsonValue::Undefined))
{
    AudioRoute made;
    made.kind = kind;
    made.wearable = wearable;
    made.id = id;
    return made;
}

// Keeps the list's order, so one comparison checks sorting and dropped duplicates together.
QStringList keysOf(const QList<AudioRoute> &routes)
{
    QStringList keys;
    for (const AudioRoute &r : routes)
        keys << r.key();
    return keys;
}

// Folds the wearable flag into the text, so a route named Pebble with the flag set reads "Pebble
// (watch)" and a single list covers both fields.
QStringList namesOf(const QList<AudioRoute> &routes)
{
    QStringList names;
    // The inner parentheses are needed: + binds tighter than ?:, so without them the sum would
    // become the condition.
    for (const AudioRoute &r : routes)
        names << r.name + (r.wearable ? " (watch)" : "");
    return names;
}

} // namespace

TEST(AudioRoute, TheBridgesAnswerBecomesSortedRoutesWithOneOfEachKey)
{
    // The answer is a plain QJsonValue and not an array, because two cases pass a map and a null,
    // which must give an empty list without throwing.
    struct Case {
        const char *name;
        QJsonValue answer;
        QStringList keys;
        QStringList names;
    };
    const auto bt = [](QJsonValue id, QJsonValue name = QJsonValue(QJsonValue::Undefined)) {
        QJsonObject device{{"kind", "bluetooth"}, {"id", id}};
        // Leaves the key out altogether when no name is given, which is a different input from the
        // empty text in bt(2, ""). Both must end up as "Bluetooth headset".
        if (!name.isUndefined())
            device.insert("name", name);
        return device;
    };
    // Two things decide a name. Bluetooth keeps its own trimmed label, while the other kinds
    // ignore theirs: the speaker labelled "x" is still "Speaker" and the wired headset labelled
    // "USB" is "Headphones". When a key repeats the first one stays, so 7, 9, 7 gives two routes
    // and the name "Buds", not "Buds again".
    const QList<Case> cases = {
        {"two Bluetooth devices differ after the colon; a later 7 is dropped",
         QJsonArray{bt(7, "Buds"), bt(9, "Car"), bt(7, "Buds again")}, {"bluetooth:7", "bluetooth:9"}, {"Buds", "Car"}},
        {"a watch by its trimmed label, a band as a whole word, not inside a word",
         QJsonArray{bt(1, "  Galaxy Watch5  "), bt(2, "My Band Pro"), bt(3, "Bandit")},
         {"bluetooth:1", "bluetooth:2", "bluetooth:3"}, {"Galaxy Watch5 (watch)", "My Band Pro (watch)", "Bandit"}},
        {"the platform's own wearable flag; false does not hide the name",
         QJsonArray{QJsonObject{{"kind", "bluetooth"}, {"id", 4}, {"name", "Pebble"}, {"wearable", true}},
                    QJsonObject{{"kind", "bluetooth"}, {"id", 5}, {"name", "Fitbit"}, {"wearable", false}}},
         {"bluetooth:4", "bluetooth:5"}, {"Pebble (watch)", "Fitbit (watch)"}},
        {"Bluetooth without a label or labelled Bluetooth",
         QJsonArray{bt(1), bt(2, ""), bt(3, "BLUETOOTH")}, {"bluetooth:1", "bluetooth:2", "bluetooth:3"},
         {"Bluetooth headset", "Bluetooth headset", "Bluetooth headset"}},
        {"a Bluetooth device without an id has the bare key",
         QJsonArray{QJsonObject{{"kind", "bluetooth"}, {"name", "Buds"}}}, {"bluetooth"}, {"Buds"}},
        {"the kinds' order and their own names",
         QJsonArray{QJsonObject{{"kind", "speaker"}, {"name", "x"}}, QJsonObject{{"kind", "earpiece"}},
                    bt("aa:bb", "Buds"), QJsonObject{{"kind", "wired-headset"}, {"name", "USB"}}},
         {"bluetooth:aa:bb", "wired-headset", "earpiece", "speaker"}, {"Buds", "Headphones", "Earpiece", "Speaker"}},
        {"elements that are no map, without a text kind, or of another kind are skipped",
         QJsonArray{1, "speaker", QJsonObject{{"kind", 3}}, QJsonObject{{"kind", "hdmi"}}, QJsonObject{{"kind", "speaker"}}},
         {"speaker"}, {"Speaker"}},
        {"a map in place of a list", QJsonObject{{"kind", "speaker"}}, {}, {}},
        {"nothing", QJsonValue(), {}, {}},
    };
    for (const Case &c : cases) {
        // The checks below are shared by all cases, so a failure needs the case's name to be
        // traceable.
        SCOPED_TRACE(c.name);
        const QList<AudioRoute> routes = AudioRoute::fromNative(c.answer);
        EXPECT_EQ(keysOf(routes), c.keys);
        EXPECT_EQ(namesOf(routes), c.names);
    }
    // A wrongly typed name or wearable flag makes the whole answer unusable.
    EXPECT_THROW(AudioRoute::fromNative(QJsonArray{QJsonObject{{"kind", "bluetooth"}, {"name", 5}}}), AudioRouteError);
    // Stricter than for the kind: a kind of 3 only drops its own element, but a flag that is text
    // instead of a boolean throws.
    EXPECT_THROW(AudioRoute::fromNative(QJsonArray{QJsonObject{{"kind", "bluetooth"}, {"wearable", "yes"}}}), AudioRouteError);
    EXPECT_TRUE(AudioRoute::fromNative(QJsonArray{bt(7)}).first().isHeadset());
}

TEST(AudioRoute, OnlyOutputsWhoseIdNamesAKindBecomeRoutes)
{
    // What a desktop's enumeration gives: ids of its own, no route kinds.
    EXPECT_TRUE(AudioRoute::from({{"alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio"},
                                  {"default", "Default"}})
                    .isEmpty());
    // Here the output's id is matched against the kinds. The second "speaker" repeats a key and is
    // dropped, and the wired headset moves ahead of the speaker.
    const QList<AudioRoute> routes = AudioRoute::from({{"speaker", "Loud"}, {"wired-headset", "Jack"}, {"speaker", "Again"}});
    EXPECT_EQ(keysOf(routes), (QStringList{"wired-headset", "speaker"}));
    // The output's id was used up as the kind, so the route has no id of its own and keeps the
    // bare key.
    EXPECT_FALSE(routes.first().hasId());
}

TEST(AudioRoute, TheRulesPickHeadsetsFirstAndNeverAWearable)
{
    // The watch and the buds share a kind and differ in flag and id, so a case that picks between
    // Bluetooth routes shows which one was taken by its key.
    const AudioRoute earpiece = route("earpiece"), speaker = route("speaker"), wired = route("wired-headset"),
                     watch = route("bluetooth", true, 3), buds = route("bluetooth", false, 4);
    struct Start {
        const char *name;
        QList<AudioRoute> routes;
        bool preferSpeaker;
        QString key;
    };
    // The preference for the speaker yields to a headset: the buds win although it is true. An
    // empty list still gives a usable key, "speaker", even with the preference off.
    for (const Start &c : QList<Start>{
             {"earpiece and speaker", {earpiece, speaker}, false, "earpiece"},
             {"the loudspeaker preferred", {earpiece, speaker}, true, "speaker"},
             {"a wearable is passed over", {watch, earpiece}, false, "earpiece"},
             {"Bluetooth before wired", {buds, wired, earpiece}, true, "bluetooth:4"},
             {"no routes at all", {}, false, "speaker"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioRoute::startFor(c.routes, c.preferSpeaker), c.key);
    }
    struct Change {
        const char *name;
        QList<AudioRoute> before, after;
        // Empty means that no newly connected headset calls for a switch, unlike startFor, which
        // has an answer for every case above.
        std::optional<QString> key;
    };
    // Newness goes by key and not by kind: bluetooth:4 was there before, yet bluetooth:5 still
    // counts as connected.
    for (const Change &c : QList<Change>{
             {"a wired headset plugged in", {earpiece, speaker}, {wired, earpiece, speaker}, "wired-headset"},
             {"nothing changed", {earpiece, speaker}, {earpiece, speaker}, std::nullopt},
             {"a wearable connected", {earpiece}, {watch, earpiece}, std::nullopt},
             {"a second Bluetooth device", {buds, earpiece}, {buds, route("bluetooth", false, 5), earpiece}, "bluetooth:5"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioRoute::justConnected(c.before, c.after), c.key);
    }
}
