// The call's audio outputs: the desktop case without routes, and the phone bridge's case over a
// fake bridge ("quillmar/audio" served by a test handler): the starting route, a headset plugged
// in, the system moving the sound away from the wanted route, and Bluetooth by its id.
#include "CallFixture.h"

#include "platform/HostChannel.h"

#include <QElapsedTimer>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The phone's audio bridge: its devices, the route in use, and every request it got with the
// time since the test began.
struct FakeBridge {
    QVariantList devices;
    QVariantMap active;
    // The system moves the sound back to this kind whenever something else is selected.
    std::optional<QString> systemKeeps;
    QStringList requests;
    QList<qint64> selectTimes;
    QElapsedTimer clock;

    static QVariantMap device(const QString &kind, QVariant id = {}, QString name = {})
    {
        QVariantMap made{{"kind", kind}};
        if (id.isValid())
            made.insert("id", id);
        if (!name.isEmpty())
            made.insert("name", name);
        return made;
    }

    void install()
    {
        clock.start();
        HostChannel::setHandler([this](QString channel, QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
            if (channel != "quillmar/audio")
                throw MissingChannel("no such channel");
            requests << method + (arguments.isEmpty() ? QString() : " " + arguments.value("kind").toString());
            if (method == "devices")
                co_return devices;
            if (method == "active")
                co_return active;
            if (method == "select") {
                selectTimes << clock.elapsed();
                active = arguments;
                if (systemKeeps)
                    active = QVariantMap{{"kind", *systemKeeps}};
                co_return QVariantMap{{"ok", true}, {"via", "test"}};
            }
            co_return QVariant();
        });
    }
};

class CallAudioTest : public CallFixture {
public:
    void TearDown() override
    {
        HostChannel::setHandler({});
        CallFixture::TearDown();
    }

    // Outputs the media stack would list, and a way to announce a change.
    class Outputs : public CallAudioOutputs {
    public:
        QList<Output> listed;
        QCoro::Task<QList<Output>> outputs() override
        {
            QList<Output> copy = listed;
            co_return copy;
        }
    };

    CallService &makeWith(std::unique_ptr<CallAudioOutputs> outputs = nullptr)
    {
        CallTimings timings = shortClocks();
        timings.noAnswer = 20s; // the desktop case rings out for its whole length
        CallParts parts = fakeCallParts(record, peers, media, timings);
        if (outputs)
            parts.audio = std::move(outputs);
        calls = std::make_unique<CallService>(*api, *store, std::move(parts));
        QObject::connect(calls.get(), &CallService::noted, [this](const QJsonObject &note) { notes.append(note); });
        calls->start(1, &owner);
        return *calls;
    }

    // A running voice call on a phone with the earpiece and the speaker, the earpiece in use;
    // `announce` tells of changes.
    CallService &phoneCall(Outputs *&announce)
    {
        bridge.devices = {FakeBridge::device("earpiece"), FakeBridge::device("speaker")};
        bridge.active = {{"kind", "earpiece"}};
        bridge.install();
        auto outputs = std::make_unique<Outputs>();
        announce = outputs.get();
        CallService &service = makeWith(std::move(outputs));
        active9();
        return service;
    }

    FakeBridge bridge;
};

QStringList keysOf(const QList<AudioRoute> &routes)
{
    QStringList keys;
    for (const AudioRoute &route : routes)
        keys << route.key();
    return keys;
}

} // namespace

TEST_F(CallAudioTest, OnTheDesktopACallStartsOnTheLoudspeakerAndTheToggleOnlyFlipsTheKey)
{
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "video" : "voice");
        notes.clear();
        auto outputs = std::make_unique<Outputs>();
        // The desktop's outputs carry the sound server's names: no route among them.
        outputs->listed = {{"alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo"}};
        CallService &calls = makeWith(std::move(outputs));
        calls.placeCall(bob(), video);
        ASSERT_TRUE(waitUntil([&] { return peers->last() != nullptr; }));
        EXPECT_TRUE(calls.routes().isEmpty());
        EXPECT_EQ(calls.routeKey(), "speaker");
        EXPECT_TRUE(calls.speakerOn());
        // The bridge is not there: the pick is noted with why.
        ASSERT_FALSE(notesNamed("audio_pick").isEmpty());
        EXPECT_EQ(notesNamed("audio_pick").first().value("to"), "speaker");
        EXPECT_TRUE(notesNamed("audio_pick").first().value("ok").isString());
        EXPECT_EQ(notesNamed("audio_routes").value(0).value("src"), "plugin");

        calls.toggleSpeaker();
        EXPECT_EQ(calls.routeKey(), "earpiece");
        EXPECT_FALSE(calls.speakerOn());
        // The check after the choice forgets the wanted route and keeps what shows.
        settle(1800ms);
        EXPECT_EQ(calls.routeKey(), "earpiece");
        calls.toggleSpeaker();
        EXPECT_EQ(calls.routeKey(), "speaker");
        EXPECT_TRUE(calls.speakerOn());
        run(calls.hangUp());
        settle(400ms);
        EXPECT_EQ(calls.routeKey(), "earpiece"); // back as it was between calls
    }
}

TEST_F(CallAudioTest, ABridgeThatListsNothingIsStillToldToStopWatching)
{
    // No devices, and no word of the route in use, even after a choice.
    bridge.devices = {};
    bridge.active = {};
    bridge.systemKeeps = QString();
    bridge.install();
    CallService &calls = makeWith();
    active9();
    ASSERT_TRUE(waitUntil([&] { return bridge.requests.contains("watch"); }));
    EXPECT_TRUE(calls.routes().isEmpty());
    settle(1800ms); // the check after the starting choice forgets the wanted route
    run(calls.hangUp());
    settle(400ms);
    EXPECT_EQ(bridge.requests.count("unwatch"), 1);
}

TEST_F(CallAudioTest, AHeadsetWinsAtTheStartAndWhenItIsPluggedIn)
{
    Outputs *announce = nullptr;
    CallService &calls = phoneCall(announce);
    EXPECT_EQ(keysOf(calls.routes()), (QStringList{"earpiece", "speaker"}));
    EXPECT_EQ(calls.routeKey(), "earpiece"); // a voice call without a headset
    EXPECT_EQ(notesNamed("audio_routes").first().value("src"), "phone");

    // A wired headset comes: after the changes settle the refresh selects it.
    bridge.devices.prepend(FakeBridge::device("wired-headset"));
    Q_EMIT announce->bridgeCalled("changed", {});
    Q_EMIT announce->outputsChanged(); // a burst folds into one refresh
    ASSERT_TRUE(waitUntil([&] { return calls.routeKey() == "wired-headset"; }, 2s));
    EXPECT_TRUE(bridge.requests.contains("select wired-headset"));
    EXPECT_EQ(notesNamed("audio_pick").last().value("by_person"), false);
    EXPECT_EQ(notesNamed("audio_routes").last().value("moved"), true);

    // What the bridge tells of a route's outcome is noted.
    Q_EMIT announce->bridgeCalled("routeOutcome", 3);
    EXPECT_EQ(notesNamed("audio_result").value(0).value("r"), "3");
}

TEST_F(CallAudioTest, TheWantedRouteIsAppliedAgainThreeTimesWhenTheSystemMovesTheSound)
{
    Outputs *announce = nullptr;
    CallService &calls = phoneCall(announce);
    settle(4200ms); // past the starting route's two later looks
    bridge.systemKeeps = "earpiece";
    bridge.selectTimes.clear();
    run(calls.selectRoute("speaker"));
    EXPECT_TRUE(calls.speakerOn());
    const qint64 chosen = bridge.selectTimes.value(0);
    // 500 ms later the system says it moved the sound: the look waits for 1550 ms after the choice.
    QTimer::singleShot(500, [&] { Q_EMIT announce->bridgeCalled("changed", {}); });
    ASSERT_TRUE(waitUntil([&] { return notesNamed("audio_again").size() == 3; }, 9s));
    ASSERT_GE(bridge.selectTimes.size(), 4);
    const qint64 first = bridge.selectTimes[1] - chosen;
    EXPECT_GE(first, 1545); // 1550 after the choice, which the bridge heard a moment later
    EXPECT_LT(first, 1800);
    for (int i = 2; i < 4; ++i)
        EXPECT_GE(bridge.selectTimes[i] - bridge.selectTimes[i - 1], 1500); // one check per choice
    settle(2000ms);
    // After the third, the system's choice stands and shows.
    EXPECT_EQ(bridge.selectTimes.size(), 4);
    EXPECT_EQ(notesNamed("audio_again").last().value("n"), 3);
    EXPECT_EQ(calls.routeKey(), "earpiece");
    EXPECT_FALSE(calls.speakerOn());
    // A choice of the person counts afresh.
    run(calls.selectRoute("speaker"));
    ASSERT_TRUE(waitUntil([&] { return notesNamed("audio_again").size() == 4; }, 3s));
    EXPECT_EQ(notesNamed("audio_again").last().value("n"), 1);
}

TEST_F(CallAudioTest, BluetoothInUseIsFoundByItsIdOrNamedBluetooth)
{
    struct Case {
        const char *name;
        QVariantList devices;
        QVariantMap active;
        QString now;
    };
    const QList<Case> cases = {
        {"by its id", {FakeBridge::device("bluetooth", 7, "Buds"), FakeBridge::device("bluetooth", 9, "Car"), FakeBridge::device("earpiece")},
         {{"kind", "bluetooth"}, {"id", 9}}, "bluetooth:9"},
        {"an unknown id among two", {FakeBridge::device("bluetooth", 7, "Buds"), FakeBridge::device("bluetooth", 9, "Car"), FakeBridge::device("earpiece")},
         {{"kind", "bluetooth"}, {"id", 42}}, "bluetooth"},
        {"an unknown id and only one", {FakeBridge::device("bluetooth", 7, "Buds"), FakeBridge::device("earpiece")},
         {{"kind", "bluetooth"}, {"id", 42}}, "bluetooth:7"},
        {"a watch counts among the Bluetooth routes", {FakeBridge::device("bluetooth", 5, "Galaxy Watch"), FakeBridge::device("earpiece")},
         {{"kind", "bluetooth"}, {"id", 42}}, "bluetooth:5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        bridge.requests.clear();
        bridge.devices = c.devices;
        bridge.active = c.active;
        bridge.install();
        CallService &calls = makeWith();
        // Only the first look is of interest: the answer stays as it is.
        bridge.systemKeeps = std::nullopt;
        accepted9();
        ASSERT_FALSE(notesNamed("audio_routes").isEmpty());
        EXPECT_EQ(notesNamed("audio_routes").first().value("now"), c.now);
        EXPECT_EQ(bridge.requests.count("askBluetooth"), 1);
        run(calls.hangUp());
        settle(400ms);
        EXPECT_TRUE(bridge.requests.contains("unwatch"));
    }
}
