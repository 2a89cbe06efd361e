// The voice recorder through its real GStreamer pipeline, with a test tone in the microphone's
// place: the levels it reports, the waveform they give, and the file decoded back (mono AAC-LC,
// 44.1 kHz, about 48 kbit/s) and played to its end through the real audio player. Beside it two
// toys show that the checks catch the faults they are for: a stop without end-of-stream leaves a
// file without its index, and levels read as RMS miss the tone's bars. A real microphone is only
// tried where the system has one.
#include <QElapsedTimer>
#include <QTest>

#include "media/QtAudioPlayer.h"
#include "platform/GstVoiceRecorder.h"
#include "screens/chat/composer/RecordingStrip.h"
#include "support/FakeVoiceRecorder.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#pragma push_macro("signals")
#undef signals
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// What one recording gave: the path is empty when stop() returned no file, and the levels stand in
// the order they were reported.
struct Recorded {
    QString path;
    QList<double> levels;
};

// Makes one recording of about `length`. The level slot is connected before start(), so the first
// levels count too, and stop() is awaited, so the file is finished when this returns.
Recorded record(VoiceRecorder &recorder, const QString &path, std::chrono::milliseconds length)
{
    Recorded out;
    QObject::connect(&recorder, &VoiceRecorder::amplitude, &recorder, [&out](double dbfs) { out.levels << dbfs; });
    run(recorder.start(path, VoiceRecordSettings{}), 10s);
    // qWait keeps the event loop running; a plain sleep would hold back anything delivered through
    // it until the stop.
    QTest::qWait(int(length.count()));
    const std::optional<QString> stopped = run(recorder.stop(), 10s);
    out.path = stopped.value_or(QString());
    return out;
}

// What the decoder finds in a file.
struct Decoded {
    // True only once the file was read and an audio stream was found in it; otherwise the numbers
    // below keep their zeros and `error` says why.
    bool ok = false;
    QString error;
    int channels = 0;
    int rate = 0;
    // The caps name with the MPEG version behind it where there is one, such as "audio/mpeg/4" for
    // AAC.
    QString codec;
    QString profile;
    qint64 durationMs = 0;
};

// Reads a file's stream facts through GStreamer's discoverer, which has to open the container to
// answer. A file that cannot be read comes back with ok false, not as a test failure, because one
// test expects just that.
Decoded decode(const QString &path)
{
    // Repeated calls do nothing, so each helper that needs GStreamer can make its own.
    gst_init(nullptr, nullptr);
    Decoded out;
    GError *error = nullptr;
    GstDiscoverer *discoverer = gst_discoverer_new(5 * GST_SECOND, &error);
    if (!discoverer) {
        out.error = QString::fromUtf8(error ? error->message : "no discoverer");
        return out;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    // An error does not end the function: an info object may have come with it, and that still has
    // to be released below.
    if (error) {
        out.error = QString::fromUtf8(error->message);
        g_error_free(error);
    }
    // The result is checked as well as the pointer, since an info object can also describe a
    // failed discovery.
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        GList *streams = gst_discoverer_info_get_audio_streams(info);
        if (streams) {
            auto *audio = GST_DISCOVERER_AUDIO_INFO(streams->data);
            out.ok = true;
            out.channels = int(gst_discoverer_audio_info_get_channels(audio));
            out.rate = int(gst_discoverer_audio_info_get_sample_rate(audio));
            GstCaps *caps = gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(audio));
            // The structure belongs to the caps, so its name and profile are copied into QStrings
            // before the caps are released.
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            out.codec = QString::fromUtf8(gst_structure_get_name(s));
            int version = 0;
            if (gst_structure_get_int(s, "mpegversion", &version))
                out.codec += QStringLiteral("/%1").arg(version);
            if (const char *profile = gst_structure_get_string(s, "profile"))
                out.profile = QString::fromUtf8(profile);
            gst_caps_unref(caps);
            // The discoverer counts in nanoseconds: 2,000,000,000 divided by GST_MSECOND
            // (1,000,000) gives 2000.
            out.durationMs = qint64(gst_discoverer_info_get_duration(info) / GST_MSECOND);
        } else {
            out.error = QStringLiteral("no audio stream");
        }
        gst_discoverer_stream_info_list_free(streams);
    } else if (out.error.isEmpty()) {
        // Used only when the discoverer gave no message of its own, which would say more.
        out.error = QStringLiteral("not decodable");
    }
    if (info)
        g_object_unref(info);
    g_object_unref(discoverer);
    return out;
}

// Each test gets its own temporary folder, deleted with its recordings when the test ends.
class VoiceRecorderTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
    std::shared_ptr<RecorderScript> script = std::make_shared<RecorderScript>();
};

} // namespace

TEST(VoiceRecorderPipeline, DescribesTheVoiceSettingsAfterItsSource)
{
    // Compared as a whole string, so the order counts too: level comes after the conversion to
    // mono and therefore measures one channel. Its interval is in nanoseconds, 100 ms here. The
    // sink's name is how the file location is set later.
    EXPECT_EQ(GstVoiceRecorder::pipelineFor(QStringLiteral("pulsesrc"), VoiceRecordSettings{}),
              "pulsesrc ! audioconvert ! audioresample ! audio/x-raw,rate=44100,channels=1 ! level interval=100000000 "
              "! voaacenc bitrate=48000 ! mp4mux ! filesink name=sink");
}

TEST_F(VoiceRecorderTest, ATwoSecondToneGivesItsPeakBarsAndDecodesBackAsMonoAacPlayingToItsEnd)
{
    // A full-scale tone peaks at 0 dBFS and one of half the amplitude at 20 * log10(0.5) = -6.02.
    // For silence the -1000 is never compared; the loop only asks for less than -50.
    struct Case {
        double volume;
        double peak;      // dBFS expected of every level
        qint64 bar;       // every bar of the waveform
    } cases[] = {{0.5, -6.02, 27}, {1.0, 0.0, 31}, {0.0, -1000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume);
        ToneRecorder recorder(c.volume, script);
        ASSERT_TRUE(run(recorder.hasPermission()));
        const Recorded got = record(recorder, file(QStringLiteral("tone-%1.m4a").arg(c.volume)), 2000ms);
        ASSERT_EQ(got.path, file(QStringLiteral("tone-%1.m4a").arg(c.volume)));
        // Two seconds at ten levels a second make about 20; the bounds of 15 and 25 leave room for
        // a slow start and stop.
        ASSERT_GE(got.levels.size(), 15) << "a level every 100 ms";
        EXPECT_LE(got.levels.size(), 25);
        for (double level : got.levels) {
            if (c.volume > 0)
                EXPECT_NEAR(level, c.peak, 0.2);
            else
                EXPECT_LT(level, -50);
        }
        const QList<qint64> bars = chat::recordingWaveform(got.levels);
        // A steady tone has to fill all 40 bars with one value, however many levels came in.
        EXPECT_EQ(bars, QList<qint64>(40, c.bar));
        // The file's format does not depend on the volume, so decoding and playing are checked for
        // one tone only.
        if (c.volume != 0.5)
            continue;

        const Decoded decoded = decode(got.path);
        ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
        EXPECT_EQ(decoded.channels, 1);
        EXPECT_EQ(decoded.rate, 44100);
        EXPECT_EQ(decoded.codec, "audio/mpeg/4");
        EXPECT_EQ(decoded.profile, "lc");
        EXPECT_NEAR(double(decoded.durationMs), 2000, 250);
        // Bits per millisecond equal kilobits per second: 12,000 bytes over 2000 ms are 96,000 /
        // 2000 = 48. The container's own bytes count too, hence the wide tolerance.
        const double kbps = QFileInfo(got.path).size() * 8.0 / decoded.durationMs;
        EXPECT_NEAR(kbps, 48, 8) << "bit rate from the file's size over its length";

        // The real player adapter plays it to its end (also where the system has no sound device).
        QtAudioPlayer player;
        // Once set it stays set, so a later report that is not "done" cannot hide the end.
        bool completed = false;
        QObject::connect(&player, &AudioPlayer::stateReported, &player,
                         [&completed](bool, bool done) { completed = completed || done; });
        const auto length = run(player.open(got.path), 10s);
        ASSERT_TRUE(length.has_value());
        EXPECT_NEAR(double(length->count()), 2000, 250);
        run(player.play(), 10s);
        // Checked without a further wait: the end must have been reported by the time play()'s
        // task is over.
        EXPECT_TRUE(completed);
        player.dispose();
    }
}

TEST_F(VoiceRecorderTest, StartFailuresSayWhyAndAStopWithNothingRecordingGivesNothing)
{
    // The second argument answers the permission question, so no dialog or device is involved.
    GstVoiceRecorder broken(QStringLiteral("nosuchsource"), [] { return true; });
    try {
        run(broken.start(file("a.m4a"), VoiceRecordSettings{}), 10s);
        ADD_FAILURE() << "an unknown source element started";
    } catch (const VoiceRecorderError &error) {
        // The message has to name the element, or a missing plugin would be hard to tell from
        // other failures.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("nosuchsource")) << error.what();
    }
    EXPECT_EQ(run(broken.stop()), std::nullopt);

    // A folder that does not exist: the file sink fails as the pipeline starts.
    GstVoiceRecorder recorder(ToneRecorder::sourceFor(0.5), [] { return true; });
    // The source is a working one here, so only the file's location can make the start fail.
    EXPECT_THROW(run(recorder.start(file("missing/a.m4a"), VoiceRecordSettings{}), 10s), VoiceRecorderError);
    EXPECT_FALSE(QFileInfo::exists(file("missing/a.m4a")));

    GstVoiceRecorder refused(ToneRecorder::sourceFor(0.5), [] { return false; });
    EXPECT_FALSE(run(refused.hasPermission()));
    // Permission and presence are separate answers: a refusal does not make the microphone count
    // as missing.
    EXPECT_TRUE(run(refused.hasMicrophone()));

    // The system's microphone: missing when the system offers no input, never refused.
    GstVoiceRecorder system;
    // Compared with the recorder's own lookup rather than a fixed value, so it holds on machines
    // with and without an input.
    EXPECT_EQ(run(system.hasMicrophone()), GstVoiceRecorder::microphonePresent());
    EXPECT_TRUE(run(system.hasPermission()));
}

TEST_F(VoiceRecorderTest, ToyStopWithoutEndOfStreamLeavesAFileWithoutItsIndex)
{
    // Dropping the pipeline at once, as a stop that skips the end-of-stream would, leaves the
    // samples without the index the muxer writes last: the decode-back rejects the file.
    GstVoiceRecorder recorder(ToneRecorder::sourceFor(0.5), [] { return true; });
    const QString path = file("toy.m4a");
    run(recorder.start(path, VoiceRecordSettings{}), 10s);
    QTest::qWait(1000);
    recorder.dispose();
    // Without this, an empty file would also fail to decode and the check below would prove
    // nothing.
    ASSERT_TRUE(QFileInfo(path).size() > 0) << "samples were written";
    EXPECT_FALSE(decode(path).ok);

    // The same recording stopped properly decodes.
    const Recorded proper = record(recorder, file("proper.m4a"), 1000ms);
    EXPECT_TRUE(decode(proper.path).ok) << decode(proper.path).error.toStdString();
}

TEST_F(VoiceRecorderTest, ToyLevelsReadAsRmsMissTheTonesBars)
{
    // The level element's RMS of the same tone is about -9 dBFS: bars of 25, not the peak's 27.
    gst_init(nullptr, nullptr);
    // num-buffers makes the source end by itself after 100 buffers, and that end-of-stream is what
    // finishes the loop below.
    const QByteArray description =
        GstVoiceRecorder::pipelineFor(ToneRecorder::sourceFor(0.5) + QStringLiteral(" num-buffers=100"),
                                      VoiceRecordSettings{})
            .toUtf8();
    GstElement *pipeline = gst_parse_launch(description.constData(), nullptr);
    ASSERT_TRUE(pipeline);
    // The lookup returns a new reference, released once the location is set. The location must be
    // there before the pipeline plays, because the sink opens its file on the way up.
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(sink, "location", file("rms.m4a").toUtf8().constData(), nullptr);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    QList<double> rms;
    for (;;) {
        // Five seconds without a message give null and end the loop, so a stuck pipeline cannot
        // hang the test.
        GstMessage *message = gst_bus_timed_pop_filtered(
            bus, 5 * GST_SECOND, GstMessageType(GST_MESSAGE_ELEMENT | GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message)
            break;
        // Read before the message is released. Of the three kinds let through, the two that are
        // not element messages both end the run.
        const bool end = GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT;
        if (!end) {
            const GstStructure *s = gst_message_get_structure(message);
            if (s && gst_structure_has_name(s, "level")) {
                G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                auto *array = static_cast<GValueArray *>(g_value_get_boxed(gst_structure_get_value(s, "rms")));
                // One value per channel; the pipeline is mono, so the first is the only one.
                rms << g_value_get_double(g_value_array_get_nth(array, 0));
                G_GNUC_END_IGNORE_DEPRECATIONS
            }
        }
        gst_message_unref(message);
        if (end)
            break;
    }
    gst_object_unref(bus);
    // A pipeline must be brought down to NULL before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    ASSERT_FALSE(rms.isEmpty());
    // A sine's RMS is its peak over the square root of 2, which is 3.01 dB lower: -6.02 - 3.01 =
    // -9.03.
    EXPECT_NEAR(rms.first(), -9.03, 0.3);
    EXPECT_NE(chat::recordingWaveform(rms), QList<qint64>(40, 27));
}

TEST_F(VoiceRecorderTest, RecordsFromTheRealMicrophoneWhereThereIsOne)
{
    if (!GstVoiceRecorder::microphonePresent())
        GTEST_SKIP() << "the system lists no audio input (QMediaDevices::audioInputs is empty)";
    GstVoiceRecorder recorder;
    ASSERT_TRUE(run(recorder.hasPermission()));
    const Recorded got = record(recorder, file("mic.m4a"), 1000ms);
    // Only the presence of levels is checked, since how loud the room is cannot be known.
    EXPECT_FALSE(got.levels.isEmpty());
    const Decoded decoded = decode(got.path);
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_EQ(decoded.rate, 44100);
}
