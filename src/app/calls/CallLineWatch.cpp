/*
 * Reads a connection's statistics during a call, writes them as one note and acts on what they
 * show. noteStats() drives it: statsNote() flattens the reports into a small object, judgeLine()
 * rates loss and delay and adjusts the video bitrate, and watchVideo() tries to revive a missing
 * picture. Counters and streaks live in the CallLine that the call hands out, so a run is judged
 * against the one before. judgeLine() therefore has to see each sample once and in order.
 */
#include "calls/CallLineWatch.h"

#include <QHash>
#include <QPointer>

#include <cmath>

namespace quillmar {

namespace {

QString kindOf(const QJsonObject &values)
{
    const QJsonValue kind = values.value(QStringLiteral("kind"));
    if (kind.isString())
        return kind.toString();
    return values.value(QStringLiteral("mediaType")).toString();
}

void copy(QJsonObject &note, const char *key, const QJsonObject &values, const char *from)
{
    // A value that is absent stays absent in the note, so "not reported" differs from 0.
    const QJsonValue value = values.value(QLatin1String(from));
    if (!value.isUndefined())
        note.insert(QLatin1String(key), value);
}

QString text(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
}

double number(const QJsonObject &stats, const char *key)
{
    return stats.value(QLatin1String(key)).toDouble(0);
}

} // namespace

QJsonObject CallLineWatch::statsNote(const QList<StatsReport> &reports, bool video, bool cameraOff, bool peerCameraOn)
{
    // Reports refer to each other by id, also to later ones, so the index is built first. It
    // points into `reports`, which must stay unchanged while it is used.
    QHash<QString, const StatsReport *> byId;
    for (const StatsReport &report : reports)
        byId.insert(report.id, &report);
    const auto valuesOf = [&](const QJsonValue &id) -> const QJsonObject * {
        const StatsReport *found = id.isString() ? byId.value(id.toString()) : nullptr;
        return found ? &found->values : nullptr;
    };
    // Gives for instance "relay/udp"; judgeLine() relies on the type coming first. An id that
    // leads nowhere gives an empty text.
    const auto candidate = [&](const QJsonValue &id) -> QString {
        const QJsonObject *values = valuesOf(id);
        if (!values)
            return {};
        return values->value(QStringLiteral("candidateType")).toString() + QLatin1Char('/') +
               values->value(QStringLiteral("protocol")).toString();
    };
    const auto codec = [&](const QJsonObject &values, QJsonObject &note, const char *key) {
        if (const QJsonObject *found = valuesOf(values.value(QStringLiteral("codecId"))))
            copy(note, key, *found, "mimeType");
    };

    QJsonObject note;
    // Kept apart until the loop is done, so that the order of the reports does not decide which
    // round trip is used.
    QJsonValue pairRtt(QJsonValue::Undefined), remoteRtt(QJsonValue::Undefined);
    const auto takePair = [&](const QJsonObject &pair) {
        note.insert(QStringLiteral("local"), candidate(pair.value(QStringLiteral("localCandidateId"))));
        note.insert(QStringLiteral("remote"), candidate(pair.value(QStringLiteral("remoteCandidateId"))));
        const QJsonValue rtt = pair.value(QStringLiteral("currentRoundTripTime"));
        if (!rtt.isUndefined())
            pairRtt = rtt;
    };
    for (const StatsReport &report : reports) {
        const QJsonObject &v = report.values;
        const QString kind = kindOf(v);
        if (report.type == QLatin1String("candidate-pair")) {
            const bool chosen = v.value(QStringLiteral("nominated")).toBool() || v.value(QStringLiteral("selected")).toBool();
            if (chosen && v.value(QStringLiteral("state")) == QLatin1String("succeeded"))
                takePair(v);
        } else if (report.type == QLatin1String("transport")) {
            // Stacks without a pair's state name the pair in use here.
            if (const QJsonObject *pair = valuesOf(v.value(QStringLiteral("selectedCandidatePairId"))))
                takePair(*pair);
        } else if (report.type == QLatin1String("remote-inbound-rtp")) {
            const QJsonValue rtt = v.value(QStringLiteral("roundTripTime"));
            if (!rtt.isUndefined())
                remoteRtt = rtt;
        } else if (report.type == QLatin1String("inbound-rtp") && kind == QLatin1String("audio")) {
            // If several reports of one kind hold the same field, the last one's value replaces
            // the earlier ones.
            copy(note, "a_lost", v, "packetsLost");
            copy(note, "a_recv", v, "packetsReceived");
            copy(note, "a_jitter", v, "jitter");
            copy(note, "a_conceal", v, "concealedSamples");
            copy(note, "a_total", v, "totalSamplesReceived");
        } else if (report.type == QLatin1String("outbound-rtp") && kind == QLatin1String("audio")) {
            copy(note, "a_sent", v, "packetsSent");
        } else if (report.type == QLatin1String("media-source") && kind == QLatin1String("audio")) {
            copy(note, "mic_level", v, "audioLevel");
        } else if (report.type == QLatin1String("inbound-rtp") && kind == QLatin1String("video")) {
            copy(note, "v_recv", v, "packetsReceived");
            copy(note, "v_frames", v, "framesReceived");
            copy(note, "v_decoded", v, "framesDecoded");
            copy(note, "v_dropped", v, "framesDropped");
            if (v.contains(QStringLiteral("frameWidth")) && v.contains(QStringLiteral("frameHeight")))
                note.insert(QStringLiteral("v_size"), text(v.value(QStringLiteral("frameWidth"))) + QLatin1Char('x') +
                                                          text(v.value(QStringLiteral("frameHeight"))));
            copy(note, "v_dec", v, "decoderImplementation");
            codec(v, note, "v_codec_in");
        } else if (report.type == QLatin1String("outbound-rtp") && kind == QLatin1String("video")) {
            copy(note, "v_sent", v, "packetsSent");
            copy(note, "v_encoded", v, "framesEncoded");
            copy(note, "v_enc", v, "encoderImplementation");
            copy(note, "v_limit", v, "qualityLimitationReason");
            codec(v, note, "v_codec_out");
        } else if (report.type == QLatin1String("media-source") && kind == QLatin1String("video")) {
            // Gives for instance "1280x720@30"; without a frame rate the text ends at the "@".
            if (v.contains(QStringLiteral("width")) && v.contains(QStringLiteral("height")))
                note.insert(QStringLiteral("cam"), text(v.value(QStringLiteral("width"))) + QLatin1Char('x') +
                                                       text(v.value(QStringLiteral("height"))) + QLatin1Char('@') +
                                                       text(v.value(QStringLiteral("framesPerSecond"))));
        }
    }
    // The pair's own round trip first; a stack without it measures one on the RTCP reports.
    if (!pairRtt.isUndefined())
        note.insert(QStringLiteral("rtt"), pairRtt);
    else if (!remoteRtt.isUndefined())
        note.insert(QStringLiteral("rtt"), remoteRtt);
    if (video) {
        note.insert(QStringLiteral("cam_off"), cameraOff);
        note.insert(QStringLiteral("peer_cam"), peerCameraOn);
    }
    return note;
}

QCoro::Task<> CallLineWatch::noteStats(PeerConnection &pc, CallWatch &call)
{
    // The connection lives as long as the controller at least: once it is gone, so is `call`.
    QPointer<PeerConnection> alive(&pc);
    // The handler below only stores the text: when a wait throws, the connection and `call` may be
    // gone, so the note waits for the check of `alive`.
    std::optional<QString> failure;
    try {
        const QList<StatsReport> reports = co_await pc.statistics();
        if (!alive)
            co_return;
        const QJsonObject stats = statsNote(reports, call.video(), call.cameraOff(), call.peerCameraOn());
        // Noted before it is judged, so that a "video_cap" note follows the numbers that led to
        // it.
        call.note(QStringLiteral("stats"), stats);
        judgeLine(stats, pc, call);
        co_await watchVideo(stats, call);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!alive)
        co_return;
    if (failure)
        call.note(QStringLiteral("stats_error"), {{QStringLiteral("err"), *failure}});
    call.sendNotes();
}

// Rates the newest stretch of audio and turns it into a bitrate level from 0 to 2 and the
// weak-connection flag. Packet counts are running totals, so the stretch is the difference from
// the last run: 130 lost after 120 means 10 lost now.
void CallLineWatch::judgeLine(const QJsonObject &stats, PeerConnection &pc, CallWatch &call)
{
    CallLine &line = call.line();
    const double lost = number(stats, "a_lost");
    const double received = number(stats, "a_recv");
    const double lostNow = lost - line.audioLost;
    const double receivedNow = received - line.audioReceived;
    line.audioLost = lost;
    line.audioReceived = received;
    // Taken over the totals: 30 lost and 970 received give 30. The clamp matters because a
    // reported loss can be negative when duplicates arrive.
    if (lost + received > 0)
        line.lossPermille = std::clamp(int(std::lround(lost * 1000 / (lost + received))), 0, 1000);
    const QJsonValue rtt = stats.value(QStringLiteral("rtt"));
    // Seconds become milliseconds, so 0.25 gives 250. A missing value leaves the last one in
    // place.
    if (rtt.isDouble())
        line.rttMs = int(std::lround(rtt.toDouble() * 1000));
    const QString local = stats.value(QStringLiteral("local")).toString();
    const QString remote = stats.value(QStringLiteral("remote")).toString();
    // One relayed end is enough for "relay". When neither end is known, the last path stays.
    if (!local.isEmpty() || !remote.isEmpty())
        line.path = local.startsWith(QLatin1String("relay")) || remote.startsWith(QLatin1String("relay"))
                        ? QStringLiteral("relay")
                        : QStringLiteral("direct");
    // Fewer than 50 packets say too little about loss, so both streaks stay as they are. The
    // values above are already updated by then.
    if (lostNow + receivedNow < 50)
        return;
    // 10 lost and 90 received give 0.1, which is bad; 5 and 95 give 0.05, which is not unless the
    // round trip exceeds 0.8 s. Negative loss counts as none.
    const double rate = lostNow > 0 ? lostNow / (lostNow + receivedNow) : 0;
    const bool bad = rate > 0.08 || (rtt.isDouble() && rtt.toDouble() > 0.8);
    if (bad) {
        ++line.badStreak;
        line.goodStreak = 0;
    } else {
        ++line.goodStreak;
        line.badStreak = 0;
    }
    const int level = line.capLevel;
    bool weak = call.weakConnection();
    // Two bad samples in a row raise the level by one, three good ones lower it, and the streak
    // then starts over. From level 0, four bad samples lead to 2; three good ones then lead to 1
    // and already clear the weak flag, three more lead to 0.
    if (line.badStreak >= 2) {
        weak = true;
        line.capLevel = std::min(line.capLevel + 1, 2);
        line.badStreak = 0;
    } else if (line.goodStreak >= 3) {
        weak = false;
        line.capLevel = std::max(line.capLevel - 1, 0);
        line.goodStreak = 0;
    }
    // At the ends of the range the level does not move, so nothing is noted or sent again.
    if (line.capLevel != level) {
        call.note(QStringLiteral("video_cap"), {{QStringLiteral("bps"), kVideoCaps[line.capLevel]},
                                                {QStringLiteral("loss"), int(std::lround(rate * 100))}});
        CallLineWatch().capVideo(pc, call);
    }
    if (weak != call.weakConnection())
        call.setWeakConnection(weak);
}

void CallLineWatch::capVideo(PeerConnection &pc, CallWatch &call)
{
    if (!call.video())
        return;
    try {
        const QList<RtpSenderInfo> senders = pc.senders();
        for (int i = 0; i < senders.size(); ++i) {
            if (senders[i].trackKind != QLatin1String("video") || senders[i].encodings.isEmpty())
                continue;
            // The list is edited as a copy and written back whole, so the other encodings go back
            // unchanged. `i` has to be the position in senders(), skipped senders included.
            QList<RtpEncoding> encodings = senders[i].encodings;
            encodings.first().maxBitrate = kVideoCaps[std::clamp(call.line().capLevel, 0, 2)];
            pc.setEncodings(i, encodings);
        }
    } catch (const std::exception &error) {
        // A failure is only noted, so that noteStats() still goes on to watchVideo().
        call.note(QStringLiteral("video_cap_error"), {{QStringLiteral("err"), QString::fromUtf8(error.what())}});
    }
}

QCoro::Task<> CallLineWatch::watchVideo(const QJsonObject &stats, CallWatch &call)
{
    if (!call.video() || !call.active())
        co_return;
    CallLine &line = call.line();
    // The count is a running total, so a number above 0 means that some frame has been decoded
    // already. A missing count is treated like 0.
    const QJsonValue decoded = stats.value(QStringLiteral("v_decoded"));
    if (call.peerCameraOn() && (!decoded.isDouble() || decoded.toDouble() == 0))
        ++line.notDrawn;
    else
        line.notDrawn = 0;
    // Acts from the second such sample in a row. Arriving packets point to the local view, none to
    // the other side. Each remedy is tried at most twice: with packets arriving throughout,
    // samples 2 and 3 show the view again and sample 4 does nothing.
    if (line.notDrawn > 1) {
        if (number(stats, "v_recv") > 0) {
            if (line.viewAgain < 2) {
                ++line.viewAgain;
                call.note(QStringLiteral("video_fix"), {{QStringLiteral("what"), QStringLiteral("view_again")},
                                                        {QStringLiteral("why"), QStringLiteral("arrives_but_not_drawn")}});
                call.showRemoteAgain();
            }
        } else if (line.askPeer < 2) {
            ++line.askPeer;
            call.note(QStringLiteral("video_fix"), {{QStringLiteral("what"), QStringLiteral("ask_peer")},
                                                    {QStringLiteral("why"), QStringLiteral("nothing_arrives")}});
            call.askPeerForVideo();
        }
    }
    // With the own camera off no frames are expected, so the count starts afresh once it is on
    // again.
    if (call.cameraOff()) {
        line.nothingSent = 0;
        co_return;
    }
    const QJsonValue encoded = stats.value(QStringLiteral("v_encoded"));
    if (!encoded.isDouble() || encoded.toDouble() == 0) {
        ++line.nothingSent;
        // A single sample without encoded frames is let pass; the second in a row restarts the
        // camera.
        if (line.nothingSent > 1)
            co_await call.restartCamera(QStringLiteral("nothing_sent"));
    } else {
        line.nothingSent = 0;
    }
}

} // namespace quillmar
