// The media stack (calls, players, the recorder, the camera) is loaded at its first use, not at
// start-up: what start-up and the screens make up front (the app's voice player, a composer's
// recorder, the calls' media source) maps none of its libraries, and the first call and the first
// player made through it then work. This folder's executable does not link the stack, so its maps
// show what loading did.
#include "media/AudioPlayer.h"
#include "media/VoicePlayer.h"
#include "platform/MediaStack.h"
#include "platform/PeerConnection.h"
#include "platform/VoiceRecorder.h"

#include "support/MappedLibraries.h"
#include "support/MadeBytes.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// The stack's own module and the libraries only it brings in.
const char *const kStackLibraries[] = {"libquillmar-media.so", "libgstreamer-1.0", "libgstwebrtc-1.0", "libnice",
                                       "libQt6Multimedia", "libQt6Positioning"};

QStringList mappedStackLibraries() { return test::mappedOf(kStackLibraries); }

} // namespace

TEST(MediaStack, WhatIsMadeUpFrontLoadsNothingAndTheFirstUseLoadsAWorkingStack)
{
    ASSERT_TRUE(mappedStackLibraries().isEmpty()) << mappedStackLibraries().join(' ').toStdString();

    // What start-up and an opened chat make before anything plays, records or calls.
    VoicePlayer voice;
    std::unique_ptr<VoiceRecorder> recorder = makeVoiceRecorder();
    std::unique_ptr<MediaSource> devices = deferredSystemMedia();
    std::unique_ptr<AudioPlayer> audio = deferredAudioPlayer();
    EXPECT_TRUE(mappedStackLibraries().isEmpty()) << mappedStackLibraries().join(' ').toStdString();
    EXPECT_FALSE(mediaStackLoaded());

    // The first call: the engine loads and answers an offer with sound.
    std::unique_ptr<PeerConnectionFactory> peers = mediaStack().peerConnections();
    EXPECT_TRUE(mediaStackLoaded());
    EXPECT_EQ(mappedStackLibraries().size(), std::size(kStackLibraries)) << mappedStackLibraries().join(' ').toStdString();
    std::unique_ptr<PeerConnection> caller = peers->create(QJsonObject());
    std::unique_ptr<PeerConnection> callee = peers->create(QJsonObject());
    TestMediaSource tone;
    const std::shared_ptr<LocalStream> stream = test::run(tone.getUserMedia(MediaRequest()));
    ASSERT_FALSE(stream->tracks.isEmpty());
    caller->addTrack(stream->tracks.first());
    const SessionDescription offer = test::run(caller->createOffer(false));
    test::run(caller->setLocalDescription(offer));
    test::run(callee->setRemoteDescription(offer));
    const SessionDescription answer = test::run(callee->createAnswer());
    EXPECT_EQ(answer.type, "answer");
    EXPECT_TRUE(answer.sdp.contains("m=audio")) << answer.sdp.toStdString();
    EXPECT_TRUE(answer.sdp.contains("OPUS/48000", Qt::CaseInsensitive)) << answer.sdp.toStdString();
    caller->close();
    callee->close();

    // The first player made up front opens its file through the stack now loaded.
    QTemporaryDir dir;
    const QString path = test::toneWavIn(dir.path());
    const std::optional<std::chrono::milliseconds> length = test::run(audio->open(path));
    ASSERT_TRUE(length.has_value());
    EXPECT_NEAR(double(length->count()), 1000, 100);
    audio->dispose();
}
