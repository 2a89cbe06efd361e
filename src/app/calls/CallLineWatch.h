#pragma once
// The call's quality watcher: each statistics run becomes a "stats" note, judges the line (a weak
// line lowers the cap on the video bitrate step by step, a good one lifts it again), and repairs
// video that stalled: remote video that arrives but is not drawn is drawn afresh, remote video
// that does not arrive makes the other side restart its camera, and an own camera that encodes
// nothing is restarted.

#include "calls/CallParts.h"

#include <QJsonObject>
#include <QList>

namespace quillmar {

// The video bitrate caps by level, in bits per second.
inline constexpr qint64 kVideoCaps[] = {900'000, 450'000, 200'000};

class CallLineWatch : public CallQuality {
public:
    QCoro::Task<> noteStats(PeerConnection &pc, CallWatch &call) override;
    void capVideo(PeerConnection &pc, CallWatch &call) override;

    // The note's keys from the reports (later reports of a kind overwrite earlier ones);
    // `cam_off` and `peer_cam` only when `video`.
    static QJsonObject statsNote(const QList<StatsReport> &reports, bool video, bool cameraOff, bool peerCameraOn);
    static void judgeLine(const QJsonObject &stats, PeerConnection &pc, CallWatch &call);
    static QCoro::Task<> watchVideo(const QJsonObject &stats, CallWatch &call);
};

} // namespace quillmar
