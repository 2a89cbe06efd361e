#include "platform/GstPeerConnection.h"

#include "platform/FrameSink.h"
#include "platform/GstFrames.h"
#include "platform/GstInit.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <agent.h>
#pragma pop_macro("signals")

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <map>
#include <utility>


namespace quillmar {

namespace {

std::atomic<int> g_livePipelines{0};

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// One asynchronous webrtcbin operation: its promise resolves on a GStreamer thread, the result
// is handed over on the UI thread.
class Operation : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::optional<QString> error;
    SessionDescription description;
    QList<StatsReport> stats;
    void finish()
    {
        done = true;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

QString sdpText(const GstSDPMessage *message)
{
    gchar *text = gst_sdp_message_as_text(message);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// The m-lines' mids of an SDP text, in order (empty for an m-line without one).
QStringList midsOf(const QString &sdp)
{
    QStringList mids;
    for (const QString &line : sdp.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("m=")))
            mids.append(QString());
        else if (trimmed.startsWith(QLatin1String("a=mid:")) && !mids.isEmpty())
            mids.last() = trimmed.mid(6);
    }
    return mids;
}

std::optional<QString> ufragOf(const QString &sdp)
{
    static const QRegularExpression ufrag(QStringLiteral("a=ice-ufrag:([^\\r\\n]+)"));
    const QRegularExpressionMatch match = ufrag.match(sdp);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).trimmed();
}

QString withCredentials(QString sdp, const QString &ufrag, const QString &pwd)
{
    static const QRegularExpression ufragLine(QStringLiteral("a=ice-ufrag:[^\\r\\n]*"));
    static const QRegularExpression pwdLine(QStringLiteral("a=ice-pwd:[^\\r\\n]*"));
    sdp.replace(ufragLine, QStringLiteral("a=ice-ufrag:") + ufrag);
    sdp.replace(pwdLine, QStringLiteral("a=ice-pwd:") + pwd);
    return sdp;
}

PeerState peerStateOf(GstWebRTCPeerConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return PeerState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerState::Closed;
    }
    return PeerState::New;
}

QString iceStateName(GstWebRTCICEConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW:
        return QStringLiteral("New");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
        return QStringLiteral("Checking");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
        return QStringLiteral("Connected");
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
        return QStringLiteral("Completed");
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
        return QStringLiteral("Failed");
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
        return QStringLiteral("Disconnected");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED:
        return QStringLiteral("Closed");
    }
    return QStringLiteral("New");
}

QString gatheringName(GstWebRTCICEGatheringState state)
{
    switch (state) {
    case GST_WEBRTC_ICE_GATHERING_STATE_NEW:
        return QStringLiteral("New");
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING:
        return QStringLiteral("Gathering");
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE:
        return QStringLiteral("Complete");
    }
    return QStringLiteral("New");
}

// A TURN or STUN address of an ICE server entry as webrtcbin takes it: "turn://user:pass@host:port".
QString serverUri(const QString &url, const QString &username, const QString &credential)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    const QString scheme = url.left(colon).toLower();
    const QString rest = url.mid(colon + 1);
    if (scheme == QLatin1String("stun"))
        return QStringLiteral("stun://") + rest;
    if (scheme != QLatin1String("turn") && scheme != QLatin1String("turns"))
        return {};
    const QString user = QString::fromUtf8(QUrl::toPercentEncoding(username));
    const QString pass = QString::fromUtf8(QUrl::toPercentEncoding(credential));
    return scheme + QStringLiteral("://") + user + QLatin1Char(':') + pass + QLatin1Char('@') + rest;
}

GstElement *make(const char *factory)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        throw PeerError(std::string("the media element ") + factory + " is missing");
    return element;
}

// The encoder's target bitrate in bits per second: vp8enc counts bits, x264enc kilobits.
bool isX264(GstElement *encoder)
{
    GstElementFactory *factory = gst_element_get_factory(encoder);
    return factory && g_str_equal(GST_OBJECT_NAME(factory), "x264enc");
}

void setEncoderBitrate(GstElement *encoder, qint64 bps)
{
    if (isX264(encoder))
        g_object_set(encoder, "bitrate", guint(std::max<qint64>(1, bps / 1000)), nullptr);
    else
        g_object_set(encoder, "target-bitrate", gint(std::clamp<qint64>(bps, 0, G_MAXINT)), nullptr);
}

qint64 encoderBitrate(GstElement *encoder)
{
    if (isX264(encoder)) {
        guint kbps = 0;
        g_object_get(encoder, "bitrate", &kbps, nullptr);
        return qint64(kbps) * 1000;
    }
    gint bps = 0;
    g_object_get(encoder, "target-bitrate", &bps, nullptr);
    return bps;
}

} // namespace

// Shared between the connection (UI thread) and the GStreamer threads. Everything the threads
// touch is atomic or behind the mutex; the owner pointer is read on the UI thread only.
struct GstPeerConnection::Shared {
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    std::atomic<bool> closed{false};
    std::atomic<bool> silent{false};
    std::atomic<bool> dropIncoming{false};
    std::atomic<qint64> lastPacket{0};
    std::atomic<int> audioFrames{0};
    std::atomic<int> videoFrames{0};
    std::atomic<int> encodedFrames{0}; // own video frames out of the encoder
    // The kinds of the streams that arrived, by their SSRC (from the pads' caps).
    QMutex kindsLock;
    QHash<quint32, QString> incomingKinds;
    // Where decoded frames go: the own camera's preview and the other side's video. Cleared on
    // close, before the pipeline stops, so nothing is pushed afterwards.
    std::atomic<FrameSink *> localFrames{nullptr};
    std::atomic<FrameSink *> remoteFrames{nullptr};
    // Each video track of the other side by its id: where its frames go, and whether it was
    // given a renderer of its own (else it follows the remote one). Kept until the end, as the
    // branches hold their target.
    struct TrackFrames {
        std::atomic<FrameSink *> sink{nullptr};
        bool own = false;
    };
    QMutex tracksLock;
    std::map<QString, std::unique_ptr<TrackFrames>> trackFrames;
    std::atomic<FrameSink *> *framesOf(const QString &trackId)
    {
        QMutexLocker lock(&tracksLock);
        std::unique_ptr<TrackFrames> &slot = trackFrames[trackId];
        if (!slot) {
            slot = std::make_unique<TrackFrames>();
            slot->sink = remoteFrames.load();
        }
        return &slot->sink;
    }
    // With a processed microphone: the playback chain made up front (the echo canceller needs its
    // probe at start), whose free queue the other side's decoded sound links into.
    GstElement *playback = nullptr;
    QPointer<GstPeerConnection> owner; // UI thread only
    QList<GstPad *> dropPads;          // UI thread only
    QList<std::weak_ptr<Operation>> pending; // UI thread only

    template<typename F>
    void post(F f, std::shared_ptr<Shared> self)
    {
        if (closed)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), f = std::move(f)]() mutable {
                if (!self->closed && self->owner)
                    f(*self->owner);
            },
            Qt::QueuedConnection);
    }
};

namespace {

using SharedPtr = std::shared_ptr<GstPeerConnection::Shared>;

// Handlers get a heap copy of the shared pointer, freed with the handler.
SharedPtr *holdShared(const SharedPtr &shared)
{
    return new SharedPtr(shared);
}

void dropShared(gpointer data, GClosure *)
{
    delete static_cast<SharedPtr *>(data);
}

void dropSharedPlain(gpointer data)
{
    delete static_cast<SharedPtr *>(data);
}

SharedPtr &sharedOf(gpointer data)
{
    return *static_cast<SharedPtr *>(data);
}

GstPadProbeReturn countFrames(GstPad *, GstPadProbeInfo *, gpointer data)
{
    auto *counter = static_cast<std::atomic<int> *>(data);
    ++*counter;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn notePacket(GstPad *, GstPadProbeInfo *, gpointer data)
{
    sharedOf(data)->lastPacket = nowMs();
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn dropWhenAsked(GstPad *, GstPadProbeInfo *, gpointer data)
{
    return sharedOf(data)->dropIncoming ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void syncBranch(GstElement *queue)
{
    // From the sink back to the queue, so each element is ready before data reaches it.
    QList<GstElement *> chain;
    GstElement *element = queue;
    while (element) {
        chain.prepend(element);
        GstPad *src = gst_element_get_static_pad(element, "src");
        GstPad *peer = src ? gst_pad_get_peer(src) : nullptr;
        GstElement *next = peer ? gst_pad_get_parent_element(peer) : nullptr;
        if (next)
            gst_object_unref(next); // its bin keeps it
        if (peer)
            gst_object_unref(peer);
        if (src)
            gst_object_unref(src);
        element = next;
    }
    for (GstElement *e : chain)
        gst_element_sync_state_with_parent(e);
}

// A decoded stream of the other side: play the sound, count the frames.
void onDecoded(GstElement *decodebin, GstPad *pad, gpointer data)
{
    const SharedPtr &shared = sharedOf(data);
    if (shared->closed)
        return;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    gst_caps_unref(caps);
    const bool audio = name.startsWith(QLatin1String("audio/"));
    if (!audio && !name.startsWith(QLatin1String("video/")))
        return;
    GstElement *queue = gst_element_factory_make("queue", nullptr);
    GstElement *convert = gst_element_factory_make(audio ? "audioconvert" : "videoconvert", nullptr);
    if (!queue || !convert)
        return;
    if (!audio) {
        // The picture goes to the other side's renderer.
        gst_object_unref(gst_object_ref_sink(convert));
        gst_object_unref(gst_object_ref_sink(queue));
        GstElement *appsink = nullptr;
        const auto *trackId = static_cast<const char *>(g_object_get_data(G_OBJECT(decodebin), "quillmar-track"));
        std::atomic<FrameSink *> *target = shared->framesOf(QString::fromUtf8(trackId ? trackId : ""));
        GstElement *first = gstFrameBranch(shared->pipeline, target, &appsink);
        if (!first)
            return;
        GstPad *counted = gst_element_get_static_pad(appsink, "sink");
        gst_pad_add_probe(counted, GST_PAD_PROBE_TYPE_BUFFER, countFrames, &shared->videoFrames, nullptr);
        gst_object_unref(counted);
        syncBranch(first);
        GstPad *firstPad = gst_element_get_static_pad(first, "sink");
        gst_pad_link(pad, firstPad);
        gst_object_unref(firstPad);
        return;
    }
    if (shared->playback) {
        gst_object_unref(gst_object_ref_sink(convert));
        gst_object_unref(gst_object_ref_sink(queue));
        GstPad *entry = gst_element_get_static_pad(shared->playback, "sink");
        if (!gst_pad_is_linked(entry)) {
            gst_pad_add_probe(entry, GST_PAD_PROBE_TYPE_BUFFER, countFrames, &shared->audioFrames, nullptr);
            gst_pad_link(pad, entry);
        }
        gst_object_unref(entry);
        return;
    }
    GstElement *sink = nullptr;
    GstElement *probe = nullptr;
    if (!shared->silent) {
        sink = gst_element_factory_make("autoaudiosink", nullptr);
        // Without a processed microphone nothing reads the probe; it is left out.
        probe = nullptr;
    }
    if (!sink) {
        sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", FALSE, nullptr);
    }
    gst_bin_add_many(GST_BIN(shared->pipeline), queue, convert, sink, nullptr);
    if (probe && gst_bin_add(GST_BIN(shared->pipeline), probe)) {
        GstElement *resample = gst_element_factory_make("audioresample", nullptr);
        gst_bin_add(GST_BIN(shared->pipeline), resample);
        gst_element_link_many(queue, convert, resample, probe, sink, nullptr);
        gst_element_sync_state_with_parent(probe);
        gst_element_sync_state_with_parent(resample);
    } else {
        if (probe)
            gst_object_unref(probe);
        gst_element_link_many(queue, convert, sink, nullptr);
    }
    GstPad *queuePad = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, queuePad);
    gst_object_unref(queuePad);
    GstPad *sinkPad = gst_element_get_static_pad(convert, "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, countFrames,
                      audio ? &shared->audioFrames : &shared->videoFrames, nullptr);
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(sink);
    gst_element_sync_state_with_parent(convert);
    gst_element_sync_state_with_parent(queue);
}

// The id of the track arriving on `pad`: the track id of its m-line's msid in the remote
// description ("a=msid:<stream> <track>", or the same after an "a=ssrc:<n> msid:"), else the mid.
QString trackIdOf(GstElement *webrtc, GstPad *pad)
{
    GObject *transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (!transceiver)
        return {};
    gchar *mid = nullptr;
    g_object_get(transceiver, "mid", &mid, nullptr);
    gst_object_unref(transceiver);
    const QString found = QString::fromUtf8(mid ? mid : "");
    g_free(mid);
    QString msid;
    GstWebRTCSessionDescription *remote = nullptr;
    g_object_get(webrtc, "remote-description", &remote, nullptr);
    if (remote) {
        for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp) && msid.isEmpty(); ++i) {
            const GstSDPMedia *media = gst_sdp_message_get_media(remote->sdp, i);
            const gchar *itsMid = gst_sdp_media_get_attribute_val(media, "mid");
            if (!itsMid || found != QString::fromUtf8(itsMid))
                continue;
            for (guint a = 0; a < gst_sdp_media_attributes_len(media) && msid.isEmpty(); ++a) {
                const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, a);
                const QString value = QString::fromUtf8(attribute->value ? attribute->value : "");
                if (g_strcmp0(attribute->key, "msid") == 0)
                    msid = value.section(QLatin1Char(' '), 1, 1);
                else if (g_strcmp0(attribute->key, "ssrc") == 0 && value.contains(QLatin1String(" msid:")))
                    msid = value.section(QLatin1String(" msid:"), 1).section(QLatin1Char(' '), 1, 1);
            }
        }
        gst_webrtc_session_description_free(remote);
    }
    return msid.trimmed().isEmpty() ? found : msid.trimmed();
}

void onIncomingPad(GstElement *webrtc, GstPad *pad, gpointer data)
{
    const SharedPtr &shared = sharedOf(data);
    if (shared->closed || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *described = gst_caps_get_structure(caps, 0);
    const gchar *media = gst_structure_get_string(described, "media");
    const QString kind = QString::fromUtf8(media ? media : "");
    guint ssrc = 0;
    if (gst_structure_get_uint(described, "ssrc", &ssrc)) {
        QMutexLocker lock(&shared->kindsLock);
        shared->incomingKinds.insert(ssrc, kind);
    }
    gst_caps_unref(caps);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, notePacket, holdShared(shared), dropSharedPlain);
    const QString trackId = trackIdOf(webrtc, pad);
    GstElement *decode = gst_element_factory_make("decodebin", nullptr);
    if (!decode)
        return;
    g_object_set_data_full(G_OBJECT(decode), "quillmar-track", g_strdup(trackId.toUtf8().constData()), g_free);
    g_signal_connect_data(decode, "pad-added", G_CALLBACK(onDecoded), holdShared(shared), dropShared, GConnectFlags(0));
    gst_bin_add(GST_BIN(shared->pipeline), decode);
    gst_element_sync_state_with_parent(decode);
    GstPad *sinkPad = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    shared->post(
        [kind, trackId](GstPeerConnection &pc) {
            Q_EMIT pc.remoteTrack(kind, 1);
            Q_EMIT pc.remoteTrackId(kind, trackId);
        },
        shared);
}

void onIceCandidate(GstElement *webrtc, guint mline, gchar *candidate, gpointer data)
{
    const SharedPtr &shared = sharedOf(data);
    IceCandidate found;
    found.candidate = QString::fromUtf8(candidate);
    if (found.candidate.startsWith(QLatin1String("a=")))
        found.candidate = found.candidate.mid(2);
    found.sdpMLineIndex = int(mline);
    // webrtcbin names the m-line by index only; the mid comes from the local description.
    GstWebRTCSessionDescription *local = nullptr;
    g_object_get(webrtc, "local-description", &local, nullptr);
    if (local) {
        if (mline < gst_sdp_message_medias_len(local->sdp)) {
            const gchar *mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(local->sdp, mline), "mid");
            if (mid)
                found.sdpMid = QString::fromUtf8(mid);
        }
        gst_webrtc_session_description_free(local);
    }
    shared->post([found](GstPeerConnection &pc) { Q_EMIT pc.localCandidate(found); }, shared);
}

void onConnectionState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState state;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    const SharedPtr &shared = sharedOf(data);
    const PeerState mapped = peerStateOf(state);
    shared->post(
        [mapped](GstPeerConnection &pc) {
            // Read through the watch, which also knows whether packets still arrive.
            QMetaObject::invokeMethod(&pc, "baseState", Qt::DirectConnection, Q_ARG(int, int(mapped)));
        },
        shared);
}

void onIceState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCICEConnectionState state;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    const QString name = iceStateName(state);
    sharedOf(data)->post([name](GstPeerConnection &pc) { Q_EMIT pc.iceConnectionState(name); }, sharedOf(data));
}

void onGathering(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCICEGatheringState state;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    const QString name = gatheringName(state);
    sharedOf(data)->post([name](GstPeerConnection &pc) { Q_EMIT pc.gatheringState(name); }, sharedOf(data));
}

struct PromiseContext {
    SharedPtr shared;
    QPointer<Operation> operation; // read on the UI thread only
    std::shared_ptr<Operation> keep;
    const char *field = nullptr; // "offer", "answer" or none
};

void onPromise(GstPromise *promise, gpointer data)
{
    auto *context = static_cast<PromiseContext *>(data);
    std::optional<QString> error;
    SessionDescription description;
    const bool replied = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
    const GstStructure *reply = replied ? gst_promise_get_reply(promise) : nullptr;
    if (!replied) {
        error = QStringLiteral("the WebRTC operation was interrupted");
    } else if (reply && gst_structure_has_field(reply, "error")) {
        GError *failure = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &failure, nullptr);
        error = QStringLiteral("the WebRTC operation failed");
        if (failure)
            g_error_free(failure); // its text may quote the SDP
    } else if (context->field) {
        GstWebRTCSessionDescription *made = nullptr;
        if (reply)
            gst_structure_get(reply, context->field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &made, nullptr);
        if (!made) {
            error = QStringLiteral("the WebRTC stack made no description");
        } else {
            description.type = QString::fromUtf8(context->field);
            description.sdp = sdpText(made->sdp);
            gst_webrtc_session_description_free(made);
        }
    }
    std::shared_ptr<Operation> keep = context->keep;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [keep, error, description] {
            if (keep->done)
                return;
            keep->error = error;
            keep->description = description;
            keep->finish();
        },
        Qt::QueuedConnection);
    gst_promise_unref(promise);
    delete context;
}

QCoro::Task<> finished(std::shared_ptr<Operation> operation)
{
    if (!operation->done)
        co_await qCoro(operation.get(), &Operation::finished);
    if (operation->error)
        throw PeerError(operation->error->toStdString());
}

// "packets-lost" as the W3C model spells it: "packetsLost".
QString camelName(const char *name)
{
    QString out;
    bool up = false;
    for (const char *c = name; *c; ++c) {
        if (*c == '-') {
            up = true;
            continue;
        }
        out += up ? QChar::fromLatin1(*c).toUpper() : QChar::fromLatin1(*c);
        up = false;
    }
    return out;
}

QJsonValue jsonOf(const GValue *value)
{
    const GType type = G_VALUE_TYPE(value);
    if (type == G_TYPE_STRING)
        return QString::fromUtf8(g_value_get_string(value));
    if (type == G_TYPE_BOOLEAN)
        return bool(g_value_get_boolean(value));
    if (type == G_TYPE_INT)
        return g_value_get_int(value);
    if (type == G_TYPE_UINT)
        return qint64(g_value_get_uint(value));
    if (type == G_TYPE_INT64)
        return qint64(g_value_get_int64(value));
    if (type == G_TYPE_UINT64)
        return qint64(g_value_get_uint64(value));
    if (type == G_TYPE_DOUBLE)
        return g_value_get_double(value);
    if (type == G_TYPE_FLOAT)
        return double(g_value_get_float(value));
    if (G_TYPE_IS_ENUM(type)) {
        GEnumClass *enums = G_ENUM_CLASS(g_type_class_ref(type));
        const GEnumValue *found = g_enum_get_value(enums, g_value_get_enum(value));
        const QJsonValue nick = found ? QJsonValue(QString::fromUtf8(found->value_nick)) : QJsonValue();
        g_type_class_unref(enums);
        return nick;
    }
    return {}; // nested structures of the elements: not part of the model
}

gboolean collectValue(GQuark field, const GValue *value, gpointer data)
{
    auto *values = static_cast<QJsonObject *>(data);
    const QJsonValue json = jsonOf(value);
    if (!json.isNull() && !json.isUndefined())
        values->insert(camelName(g_quark_to_string(field)), json);
    return TRUE;
}

gboolean collectReport(GQuark, const GValue *value, gpointer data)
{
    if (G_VALUE_TYPE(value) != GST_TYPE_STRUCTURE)
        return TRUE;
    const GstStructure *inner = gst_value_get_structure(value);
    StatsReport report;
    gst_structure_foreach(inner, collectValue, &report.values);
    report.id = report.values.take(QStringLiteral("id")).toString();
    report.type = report.values.take(QStringLiteral("type")).toString();
    static_cast<QList<StatsReport> *>(data)->append(report);
    return TRUE;
}

struct StatsContext {
    std::shared_ptr<Operation> keep;
};

void onStats(GstPromise *promise, gpointer data)
{
    auto *context = static_cast<StatsContext *>(data);
    QList<StatsReport> reports;
    std::optional<QString> error;
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        error = QStringLiteral("the statistics were interrupted");
    else if (const GstStructure *reply = gst_promise_get_reply(promise))
        gst_structure_foreach(reply, collectReport, &reports);
    std::shared_ptr<Operation> keep = context->keep;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [keep, error, reports] {
            if (keep->done)
                return;
            keep->error = error;
            keep->stats = reports;
            keep->finish();
        },
        Qt::QueuedConnection);
    gst_promise_unref(promise);
    delete context;
}

} // namespace

namespace {

NiceAgent *agentOf(GstElement *webrtc)
{
    GstWebRTCICE *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return nullptr;
    NiceAgent *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    gst_object_unref(ice);
    return agent; // a reference: g_object_unref when done
}

} // namespace

int GstPeerConnection::livePipelines()
{
    return g_livePipelines;
}

GstPeerConnection::GstPeerConnection(const QJsonObject &configuration, GstPeerOptions options)
    : m_shared(std::make_shared<Shared>()), m_options(std::move(options)),
      m_streamId(QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1())
{
    ensureGstreamer();
    m_shared->owner = this;
    m_shared->silent = m_options.silent;
    m_shared->pipeline = gst_pipeline_new(nullptr);
    m_shared->webrtc = make("webrtcbin");
    ++g_livePipelines;
    GstElement *webrtc = m_shared->webrtc;
    gst_bin_add(GST_BIN(m_shared->pipeline), webrtc);
    gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");

    // ICE servers: webrtcbin takes one STUN server and any number of TURN servers. Credentials
    // stay inside the stack: they are never logged.
    // libnice gathers continually and keeps no candidate pool; rtcp-mux is webrtcbin's only way.
    for (const QString &key : configuration.keys()) {
        if (key == QLatin1String("iceCandidatePoolSize") || key == QLatin1String("continualGatheringPolicy"))
            m_unmapped << key;
        else if (key != QLatin1String("iceServers") && key != QLatin1String("sdpSemantics") &&
                 key != QLatin1String("bundlePolicy") && key != QLatin1String("rtcpMuxPolicy"))
            m_unmapped << key;
    }
    bool haveStun = false;
    for (const QJsonValue &entry : configuration.value(QStringLiteral("iceServers")).toArray()) {
        const QJsonObject server = entry.toObject();
        for (const QString &key : server.keys()) {
            if (key != QLatin1String("urls") && key != QLatin1String("username") && key != QLatin1String("credential") &&
                !m_unmapped.contains(QStringLiteral("iceServers.") + key))
                m_unmapped << QStringLiteral("iceServers.") + key;
        }
        QStringList urls;
        const QJsonValue given = server.value(QStringLiteral("urls"));
        if (given.isString())
            urls << given.toString();
        for (const QJsonValue &url : given.toArray())
            urls << url.toString();
        for (const QString &url : urls) {
            const QString uri = serverUri(url, server.value(QStringLiteral("username")).toString(),
                                          server.value(QStringLiteral("credential")).toString());
            if (uri.startsWith(QLatin1String("stun://"))) {
                if (!haveStun)
                    g_object_set(webrtc, "stun-server", uri.toUtf8().constData(), nullptr);
                else if (!m_unmapped.contains(QStringLiteral("iceServers.stun")))
                    m_unmapped << QStringLiteral("iceServers.stun"); // webrtcbin takes one STUN server
                haveStun = true;
            } else if (uri.isEmpty()) {
                if (!m_unmapped.contains(QStringLiteral("iceServers.urls")))
                    m_unmapped << QStringLiteral("iceServers.urls");
            } else {
                gboolean added = FALSE;
                g_signal_emit_by_name(webrtc, "add-turn-server", uri.toUtf8().constData(), &added);
            }
        }
    }
    // No UPnP port mapping: it would announce the call's ports to the local network.
    if (NiceAgent *agent = agentOf(webrtc)) {
        g_object_set(agent, "upnp", FALSE, nullptr);
        g_object_unref(agent);
    }
    if (!m_options.localAddresses.isEmpty()) {
        GstWebRTCICE *ice = nullptr;
        g_object_get(webrtc, "ice-agent", &ice, nullptr);
        if (ice) {
            for (const QString &address : m_options.localAddresses) {
                gboolean added = FALSE;
                g_signal_emit_by_name(ice, "add-local-ip-address", address.toUtf8().constData(), &added);
            }
            gst_object_unref(ice);
        }
    }

    const SharedPtr &shared = m_shared;
    g_signal_connect_data(webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), holdShared(shared), dropShared,
                          GConnectFlags(0));
    g_signal_connect_data(webrtc, "pad-added", G_CALLBACK(onIncomingPad), holdShared(shared), dropShared,
                          GConnectFlags(0));
    g_signal_connect_data(webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), holdShared(shared),
                          dropShared, GConnectFlags(0));
    g_signal_connect_data(webrtc, "notify::ice-connection-state", G_CALLBACK(onIceState), holdShared(shared),
                          dropShared, GConnectFlags(0));
    g_signal_connect_data(webrtc, "notify::ice-gathering-state", G_CALLBACK(onGathering), holdShared(shared),
                          dropShared, GConnectFlags(0));

    m_watch.setInterval(250);
    connect(&m_watch, &QTimer::timeout, this, &GstPeerConnection::_watch);
}

GstPeerConnection::~GstPeerConnection()
{
    close();
}

void GstPeerConnection::addTrack(std::shared_ptr<LocalTrack> track)
{
    if (m_closed)
        return;
    // The video's encoder is chosen once the codec is known (our offer, or the other side's);
    // its place among the m-lines is taken now.
    GstPad *sink = gst_element_request_pad_simple(m_shared->webrtc, "sink_%u");
    m_senderKinds << track->kind;
    // Every track of ours is in one stream; its id in the msid is its transceiver's name.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "msid"))
        g_object_set(sink, "msid", m_streamId.constData(), nullptr);
    GObject *transceiver = nullptr;
    g_object_get(sink, "transceiver", &transceiver, nullptr);
    const QString offeredId = transceiver ? QString::fromUtf8(GST_OBJECT_NAME(transceiver)) : QString();
    if (transceiver)
        gst_object_unref(transceiver);
    m_offeredIds.insert(track.get(), offeredId);
    m_senderIds << offeredId;
    m_senderPads << GST_PAD(gst_object_ref(sink));
    if (track->kind == QLatin1String("video")) {
        if (!m_videoTrack)
            m_videoTrack = track;
        m_pendingVideo.append(PendingVideo{sink, track});
        return;
    }
    _linkTrack(*track, sink, QStringLiteral("OPUS"), 111);
    gst_object_unref(sink);
}

void GstPeerConnection::_linkVideo(const QString &codec, int payload)
{
    if (m_pendingVideo.isEmpty() || m_closed)
        return;
    m_videoCodec = codec;
    m_videoPayload = payload;
    const QList<PendingVideo> pending = std::exchange(m_pendingVideo, {});
    for (const PendingVideo &video : pending) {
        _linkTrack(*video.track, video.sink, codec, payload);
        gst_object_unref(video.sink);
    }
}

void GstPeerConnection::_linkTrack(const LocalTrack &track, GstPad *sink, const QString &codec, int payload)
{
    const bool audio = track.kind == QLatin1String("audio");
    const bool h264 = codec == QLatin1String("H264");
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *source = nullptr;
    GstElement *last = nullptr;
    const auto chain = [&](GstElement *element) {
        gst_bin_add(GST_BIN(bin), element);
        if (last)
            gst_element_link(last, element);
        last = element;
        return element;
    };
    // A device track brings its capture chain (the microphone with its processing, the camera at
    // its size); a test track the generated tone or picture.
    const auto capture = [&]() -> GstElement * {
        GError *error = nullptr;
        GstElement *made = gst_parse_bin_from_description(track.capture.toUtf8().constData(), TRUE, &error);
        if (!made) {
            const std::string why = error ? error->message : "unknown";
            if (error)
                g_error_free(error);
            throw PeerError("the capture cannot be built: " + why);
        }
        return chain(made);
    };
    const bool device = !track.capture.isEmpty();
    if (audio) {
        if (device) {
            source = capture();
            _processMicrophone(source);
        } else {
            source = chain(make("audiotestsrc"));
            g_object_set(source, "is-live", TRUE, "volume", 0.05, nullptr);
        }
        GstElement *volume = chain(make("volume"));
        gst_object_set_name(GST_OBJECT(volume), "level");
        g_object_set(volume, "mute", !track.enabled, nullptr);
        chain(make("audioconvert"));
        chain(make("audioresample"));
        chain(make("opusenc"));
        GstElement *pay = chain(make("rtpopuspay"));
        g_object_set(pay, "pt", payload, nullptr);
    } else {
        if (device) {
            source = capture();
            // A camera turned off sends black: the balance takes all light out.
            GstElement *shade = gst_element_factory_make("videobalance", "shade");
            if (!shade)
                throw PeerError("the media element videobalance is missing");
            chain(shade);
            if (!track.enabled)
                g_object_set(shade, "brightness", -1.0, "contrast", 0.0, nullptr);
        } else {
            source = chain(make("videotestsrc"));
            gst_object_set_name(GST_OBJECT(source), "picture");
            g_object_set(source, "is-live", TRUE, nullptr);
            gst_util_set_object_arg(G_OBJECT(source), "pattern", track.enabled ? "ball" : "black");
            GstElement *filter = chain(make("capsfilter"));
            GstCaps *raw = gst_caps_from_string("video/x-raw,width=320,height=240,framerate=15/1");
            g_object_set(filter, "caps", raw, nullptr);
            gst_caps_unref(raw);
        }
        // The own preview branches off before the encoder.
        GstElement *tee = chain(make("tee"));
        GstElement *appsink = nullptr;
        if (GstElement *preview = gstFrameBranch(bin, &m_shared->localFrames, &appsink))
            gst_element_link(tee, preview);
        chain(make("queue"));
        chain(make("videoconvert"));
        GstElement *encode = nullptr;
        if (h264) {
            encode = chain(make("x264enc"));
            gst_util_set_object_arg(G_OBJECT(encode), "tune", "zerolatency");
            gst_util_set_object_arg(G_OBJECT(encode), "speed-preset", "ultrafast");
            g_object_set(encode, "key-int-max", 30, nullptr);
            GstElement *profile = chain(make("capsfilter"));
            GstCaps *baseline = gst_caps_from_string("video/x-h264,profile=constrained-baseline");
            g_object_set(profile, "caps", baseline, nullptr);
            gst_caps_unref(baseline);
            GstElement *pay = chain(make("rtph264pay"));
            g_object_set(pay, "pt", payload, "config-interval", -1, nullptr);
        } else {
            encode = chain(make("vp8enc"));
            g_object_set(encode, "deadline", G_GINT64_CONSTANT(1), "keyframe-max-dist", 30, nullptr);
            GstElement *pay = chain(make("rtpvp8pay"));
            g_object_set(pay, "pt", payload, nullptr);
        }
        gst_object_set_name(GST_OBJECT(encode), "encoder");
        if (m_videoCap)
            setEncoderBitrate(encode, *m_videoCap);
        GstPad *encoded = gst_element_get_static_pad(encode, "src");
        gst_pad_add_probe(encoded, GST_PAD_PROBE_TYPE_BUFFER, countFrames, &m_shared->encodedFrames, nullptr);
        gst_object_unref(encoded);
    }
    GstElement *rtpCaps = chain(make("capsfilter"));
    const QString capsText =
        audio ? QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000").arg(payload)
        : h264 ? QStringLiteral("application/x-rtp,media=video,encoding-name=H264,payload=%1,clock-rate=90000,"
                                "packetization-mode=(string)1")
                     .arg(payload)
               : QStringLiteral("application/x-rtp,media=video,encoding-name=VP8,payload=%1,clock-rate=90000").arg(payload);
    GstCaps *caps = gst_caps_from_string(capsText.toUtf8().constData());
    g_object_set(rtpCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstPad *out = gst_element_get_static_pad(last, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);
    // The first track of a kind is "<kind>-out", a further one "<kind>-out-<n>" (a bin takes no
    // two children of one name).
    QString binName = track.kind + QStringLiteral("-out");
    for (int n = 1;; ++n) {
        GstElement *taken = gst_bin_get_by_name(GST_BIN(m_shared->pipeline), binName.toUtf8().constData());
        if (!taken)
            break;
        gst_object_unref(taken);
        binName = track.kind + QStringLiteral("-out-") + QString::number(n);
    }
    gst_object_set_name(GST_OBJECT(bin), binName.toUtf8().constData());
    gst_bin_add(GST_BIN(m_shared->pipeline), bin);
    GstPad *binPad = gst_element_get_static_pad(bin, "src");
    gst_pad_link(binPad, sink);
    gst_object_unref(binPad);
    if (m_playing)
        gst_element_sync_state_with_parent(bin);
}

// The microphone's echo canceller reads what is played from its probe: the playback chain, with
// the probe named for this connection, is made now (the canceller looks for it when it starts).
void GstPeerConnection::_processMicrophone(GstElement *capture)
{
    GstIterator *elements = gst_bin_iterate_recurse(GST_BIN(capture));
    GValue item = G_VALUE_INIT;
    GstElement *dsp = nullptr;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "webrtcdsp") == 0)
            dsp = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    if (!dsp)
        return;
    static std::atomic<int> probes{0};
    const QByteArray name = "quillmar-echo-" + QByteArray::number(++probes);
    if (!m_shared->playback) {
        GstElement *queue = make("queue");
        GstElement *convert = make("audioconvert");
        GstElement *resample = make("audioresample");
        GstElement *probe = gst_element_factory_make("webrtcechoprobe", name.constData());
        GstElement *sink = m_options.silent ? nullptr : gst_element_factory_make("autoaudiosink", nullptr);
        if (!sink)
            sink = make("fakesink");
        g_object_set(sink, "sync", !m_options.silent, "async", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(m_shared->pipeline), queue, convert, resample, probe, sink, nullptr);
        gst_element_link_many(queue, convert, resample, probe, sink, nullptr);
        m_shared->playback = queue;
        if (m_playing) {
            for (GstElement *e : {sink, probe, resample, convert, queue})
                gst_element_sync_state_with_parent(e);
        }
        m_probeName = QString::fromLatin1(name);
    }
    g_object_set(dsp, "probe", m_probeName.toUtf8().constData(), nullptr);
    gst_object_unref(dsp);
}

void GstPeerConnection::setRenderers(FrameSink *local, FrameSink *remote)
{
    if (m_closed)
        return;
    m_shared->localFrames = local;
    QMutexLocker lock(&m_shared->tracksLock);
    m_shared->remoteFrames = remote;
    for (auto &[id, slot] : m_shared->trackFrames)
        if (!slot->own)
            slot->sink = remote;
}

void GstPeerConnection::setTrackRenderer(const QString &trackId, FrameSink *sink)
{
    if (m_closed)
        return;
    std::atomic<FrameSink *> *target = m_shared->framesOf(trackId);
    QMutexLocker lock(&m_shared->tracksLock);
    m_shared->trackFrames[trackId]->own = true;
    *target = sink;
}

QString GstPeerConnection::offeredTrackId(const LocalTrack &track) const
{
    return m_offeredIds.value(&track);
}

bool GstPeerConnection::replaceVideoTrack(std::shared_ptr<LocalTrack> track)
{
    if (m_closed || !m_videoTrack)
        return false;
    for (PendingVideo &video : m_pendingVideo) {
        if (video.track != m_videoTrack)
            continue;
        // Not linked yet (the codec is not known): the new track is linked in its place later.
        m_offeredIds.insert(track.get(), m_offeredIds.value(m_videoTrack.get()));
        video.track = track;
        m_videoTrack = std::move(track);
        return true;
    }
    GstElement *bin = gst_bin_get_by_name(GST_BIN(m_shared->pipeline), "video-out");
    if (!bin)
        return false;
    // The camera branch is taken out and the new one linked into the same sender.
    GstPad *out = gst_element_get_static_pad(bin, "src");
    GstPad *sender = gst_pad_get_peer(out);
    if (sender)
        gst_pad_unlink(out, sender);
    gst_object_unref(out);
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(m_shared->pipeline), bin);
    gst_object_unref(bin);
    m_offeredIds.insert(track.get(), m_offeredIds.value(m_videoTrack.get()));
    m_videoTrack = std::move(track);
    if (sender) {
        _linkTrack(*m_videoTrack, sender, m_videoCodec, m_videoPayload);
        gst_object_unref(sender);
    }
    return true;
}

void GstPeerConnection::trackChanged(const LocalTrack &track)
{
    if (m_closed)
        return;
    // Muted sends silence and a camera turned off sends black: the call never stops sending.
    GstElement *bin = gst_bin_get_by_name(GST_BIN(m_shared->pipeline), (track.kind + QStringLiteral("-out")).toUtf8().constData());
    if (!bin)
        return;
    if (GstElement *level = gst_bin_get_by_name(GST_BIN(bin), "level")) {
        g_object_set(level, "mute", !track.enabled, nullptr);
        gst_object_unref(level);
    }
    if (GstElement *picture = gst_bin_get_by_name(GST_BIN(bin), "picture")) {
        gst_util_set_object_arg(G_OBJECT(picture), "pattern", track.enabled ? "ball" : "black");
        gst_object_unref(picture);
    }
    if (GstElement *shade = gst_bin_get_by_name(GST_BIN(bin), "shade")) {
        g_object_set(shade, "brightness", track.enabled ? 0.0 : -1.0, "contrast", track.enabled ? 1.0 : 0.0, nullptr);
        gst_object_unref(shade);
    }
    gst_object_unref(bin);
}

void GstPeerConnection::_ensurePlaying()
{
    if (m_playing || m_closed)
        return;
    m_playing = true;
    gst_element_set_state(m_shared->pipeline, GST_STATE_PLAYING);
    m_watch.start();
}

QList<unsigned> GstPeerConnection::_streams() const
{
    QList<unsigned> streams;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(m_shared->webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "nicesrc")) {
            guint stream = 0;
            g_object_get(element, "stream", &stream, nullptr);
            if (stream && !streams.contains(stream))
                streams.append(stream);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return streams;
}


void GstPeerConnection::_restartStreams()
{
    NiceAgent *agent = agentOf(m_shared->webrtc);
    if (!agent)
        throw PeerError("the ICE agent is missing");
    for (unsigned stream : _streams())
        nice_agent_restart_stream(agent, stream);
    g_object_unref(agent);
    m_resend = true;
}

void GstPeerConnection::_resendLocalCandidates()
{
    NiceAgent *agent = agentOf(m_shared->webrtc);
    if (!agent)
        return;
    const QList<unsigned> streams = _streams();
    QString mid;
    GstWebRTCSessionDescription *local = nullptr;
    g_object_get(m_shared->webrtc, "local-description", &local, nullptr);
    if (local) {
        mid = midsOf(sdpText(local->sdp)).value(0);
        gst_webrtc_session_description_free(local);
    }
    for (unsigned stream : streams) {
        GSList *candidates = nice_agent_get_local_candidates(agent, stream, 1);
        for (GSList *item = candidates; item; item = item->next) {
            auto *candidate = static_cast<NiceCandidate *>(item->data);
            gchar *text = nice_agent_generate_local_candidate_sdp(agent, candidate);
            IceCandidate found;
            found.candidate = QString::fromUtf8(text);
            g_free(text);
            if (found.candidate.startsWith(QLatin1String("a=")))
                found.candidate = found.candidate.mid(2);
            found.sdpMLineIndex = 0;
            if (!mid.isEmpty())
                found.sdpMid = mid;
            QMetaObject::invokeMethod(this, [this, found] { Q_EMIT localCandidate(found); }, Qt::QueuedConnection);
        }
        g_slist_free_full(candidates, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
    }
    g_object_unref(agent);
}

// webrtcbin keeps the old ICE credentials in the descriptions it makes after a restart: `sdp`
// with the agent's current ones written in.
QString GstPeerConnection::_withAgentCredentials(QString sdp) const
{
    NiceAgent *agent = agentOf(m_shared->webrtc);
    if (!agent)
        return sdp;
    const QList<unsigned> streams = _streams();
    if (!streams.isEmpty()) {
        gchar *ufrag = nullptr;
        gchar *pwd = nullptr;
        if (nice_agent_get_local_credentials(agent, streams.first(), &ufrag, &pwd))
            sdp = withCredentials(std::move(sdp), QString::fromUtf8(ufrag), QString::fromUtf8(pwd));
        g_free(ufrag);
        g_free(pwd);
    }
    g_object_unref(agent);
    return sdp;
}

QCoro::Task<SessionDescription> GstPeerConnection::createOffer(bool iceRestart)
{
    if (m_closed)
        throw PeerError("the connection is closed");
    _linkVideo(m_options.offerVideoCodec, m_options.offerVideoCodec == QLatin1String("H264") ? 102 : 96);
    _ensurePlaying();
    if (iceRestart)
        _restartStreams();
    co_await _senderCaps();
    SessionDescription offer = co_await _create(true);
    if (!m_closed)
        offer.sdp = _withTrackIds(offer.sdp);
    if (iceRestart && !m_closed) {
        offer.sdp = _withAgentCredentials(offer.sdp);
        m_readdRemote = true;
    }
    co_return offer;
}

// An offer names each sent stream's SSRC (and with it the track's msid) only once its sender
// has caps: the offer waits for them a little (a track that never starts is offered without).
QCoro::Task<> GstPeerConnection::_senderCaps()
{
    const auto ready = [this] {
        for (GstPad *pad : std::as_const(m_senderPads)) {
            if (!gst_pad_is_linked(pad))
                continue;
            GstCaps *caps = gst_pad_get_current_caps(pad);
            const bool named = caps && gst_structure_has_field(gst_caps_get_structure(caps, 0), "ssrc");
            if (caps)
                gst_caps_unref(caps);
            if (!named)
                return false;
        }
        return true;
    };
    QPointer<GstPeerConnection> self(this);
    for (int waited = 0; waited < 2000 && !ready(); waited += 10) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (!self || m_closed)
            throw PeerError("the connection is closed");
    }
}

// webrtcbin writes a track's msid only once its sender has caps (an "a=ssrc:<n> msid:" line),
// so an offer made as the track starts names none: each sending m-line without one gets
// "a=msid:<stream> <track>". Our offers' m-lines follow the senders' order (webrtcbin keeps
// the earlier lines' places and adds new ones after them), checked by kind.
QString GstPeerConnection::_withTrackIds(const QString &sdp) const
{
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("m=")))
            starts << i;
    for (qsizetype section = qsizetype(starts.size()) - 1; section >= 0; --section) {
        if (section >= m_senderIds.size() || m_senderIds[section].isEmpty())
            continue;
        const qsizetype from = starts[section];
        const qsizetype to = section + 1 < starts.size() ? starts[section + 1] : lines.size();
        const QString kind = lines[from].mid(2).section(QLatin1Char(' '), 0, 0);
        if (kind != m_senderKinds.value(section))
            continue;
        bool named = false;
        bool sending = true;
        qsizetype midAt = -1;
        for (qsizetype i = from + 1; i < to; ++i) {
            const QString &line = lines[i];
            if (line.startsWith(QLatin1String("a=msid:")) || (line.startsWith(QLatin1String("a=ssrc:")) && line.contains(QLatin1String(" msid:"))))
                named = true;
            else if (line == QLatin1String("a=recvonly") || line == QLatin1String("a=inactive"))
                sending = false;
            else if (line.startsWith(QLatin1String("a=mid:")))
                midAt = i;
        }
        if (named || !sending)
            continue;
        const qsizetype at = midAt >= 0 ? midAt + 1 : (to == lines.size() && lines.last().isEmpty() ? to - 1 : to);
        lines.insert(at, QStringLiteral("a=msid:") + QString::fromLatin1(m_streamId) + QLatin1Char(' ') + m_senderIds[section]);
    }
    return lines.join(QStringLiteral("\r\n"));
}

QCoro::Task<SessionDescription> GstPeerConnection::createAnswer()
{
    if (m_closed)
        throw PeerError("the connection is closed");
    _linkVideo(QStringLiteral("VP8"), 96);
    _ensurePlaying();
    SessionDescription answer = co_await _create(false);
    if (m_restartedForAnswer && !m_closed) {
        m_restartedForAnswer = false;
        answer.sdp = _withAgentCredentials(answer.sdp);
    }
    co_return answer;
}

QCoro::Task<SessionDescription> GstPeerConnection::_create(bool offer)
{
    auto operation = std::make_shared<Operation>();
    m_shared->pending.append(operation);
    auto *context = new PromiseContext{m_shared, operation.get(), operation, offer ? "offer" : "answer"};
    GstPromise *promise = gst_promise_new_with_change_func(onPromise, context, nullptr);
    g_signal_emit_by_name(m_shared->webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
    co_await finished(operation);
    co_return operation->description;
}

QCoro::Task<> GstPeerConnection::setLocalDescription(SessionDescription description)
{
    co_await _setDescription(true, std::move(description));
    if (m_resend && !m_closed) {
        m_resend = false;
        _resendLocalCandidates();
    }
}

QCoro::Task<> GstPeerConnection::setRemoteDescription(SessionDescription description)
{
    if (m_closed)
        throw PeerError("the connection is closed");
    const std::optional<QString> ufrag = ufragOf(description.sdp);
    const bool offer = description.type == QLatin1String("offer");
    if (offer && !m_pendingVideo.isEmpty()) {
        // VP8 when the other side offers it; H.264 only when it offers no VP8.
        static const QRegularExpression vp8(QStringLiteral("a=rtpmap:(\\d+) VP8/90000"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression h264(QStringLiteral("a=rtpmap:(\\d+) H264/90000"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch offeredVp8 = vp8.match(description.sdp);
        const QRegularExpressionMatch offeredH264 = h264.match(description.sdp);
        if (offeredVp8.hasMatch())
            _linkVideo(QStringLiteral("VP8"), offeredVp8.captured(1).toInt());
        else if (offeredH264.hasMatch())
            _linkVideo(QStringLiteral("H264"), offeredH264.captured(1).toInt());
    }
    bool restarted = false;
    if (offer && m_remoteUfrag && ufrag && *ufrag != *m_remoteUfrag) {
        // The other side restarted ICE: restart our stream before taking its offer, so the
        // answer carries our new credentials.
        _ensurePlaying();
        _restartStreams();
        m_restartedForAnswer = true;
        restarted = true;
    }
    co_await _setDescription(false, description);
    if (ufrag)
        m_remoteUfrag = ufrag;
    m_remoteMids = midsOf(description.sdp);
    if ((restarted || m_readdRemote) && !m_closed) {
        // libnice forgot the remote candidates with the restart.
        m_readdRemote = false;
        const QList<IceCandidate> known = m_remoteCandidates;
        m_remoteCandidates.clear();
        for (const IceCandidate &candidate : known)
            co_await addIceCandidate(candidate);
    }
}

QCoro::Task<> GstPeerConnection::_setDescription(bool local, SessionDescription description)
{
    if (m_closed)
        throw PeerError("the connection is closed");
    GstWebRTCSDPType type;
    if (description.type == QLatin1String("offer"))
        type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (description.type == QLatin1String("answer"))
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else
        throw PeerError("the description's type is neither offer nor answer");
    GstSDPMessage *message = nullptr;
    const QByteArray text = description.sdp.toUtf8();
    if (!text.startsWith("v=0") || gst_sdp_message_new_from_text(text.constData(), &message) != GST_SDP_OK ||
        gst_sdp_message_medias_len(message) == 0) {
        if (message)
            gst_sdp_message_free(message);
        throw PeerError(local ? "the local description does not parse" : "the remote description does not parse");
    }
    _ensurePlaying();
    GstWebRTCSessionDescription *made = gst_webrtc_session_description_new(type, message);
    auto operation = std::make_shared<Operation>();
    m_shared->pending.append(operation);
    auto *context = new PromiseContext{m_shared, operation.get(), operation, nullptr};
    GstPromise *promise = gst_promise_new_with_change_func(onPromise, context, nullptr);
    g_signal_emit_by_name(m_shared->webrtc, local ? "set-local-description" : "set-remote-description", made, promise);
    gst_webrtc_session_description_free(made);
    co_await finished(operation);
}

QCoro::Task<> GstPeerConnection::addIceCandidate(IceCandidate candidate)
{
    if (m_closed)
        throw PeerError("the connection is closed");
    std::optional<int> line = candidate.sdpMLineIndex;
    if (!line && candidate.sdpMid) {
        const qsizetype found = m_remoteMids.indexOf(*candidate.sdpMid);
        if (found >= 0)
            line = int(found);
    }
    if (!line || *line < 0)
        throw PeerError("the candidate names no m-line");
    if (candidate.candidate.isEmpty())
        co_return;
    m_remoteCandidates.append(candidate);
    g_signal_emit_by_name(m_shared->webrtc, "add-ice-candidate", guint(*line), candidate.candidate.toUtf8().constData());
    co_return;
}

void GstPeerConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_shared->closed = true;
    m_shared->localFrames = nullptr;
    {
        QMutexLocker lock(&m_shared->tracksLock);
        m_shared->remoteFrames = nullptr;
        for (auto &[id, slot] : m_shared->trackFrames)
            slot->sink = nullptr;
    }
    m_watch.stop();
    for (const PendingVideo &video : std::exchange(m_pendingVideo, {})) {
        gst_element_release_request_pad(m_shared->webrtc, video.sink);
        gst_object_unref(video.sink);
    }
    for (GstPad *pad : std::exchange(m_senderPads, {}))
        gst_object_unref(pad);
    for (GstPad *pad : m_shared->dropPads)
        gst_object_unref(pad);
    m_shared->dropPads.clear();
    // Operations webrtcbin leaves unanswered at shutdown fail, from the event loop.
    for (const std::weak_ptr<Operation> &waiting : std::as_const(m_shared->pending)) {
        if (std::shared_ptr<Operation> operation = waiting.lock()) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [operation] {
                    if (operation->done)
                        return;
                    operation->error = QStringLiteral("the connection is closed");
                    operation->finish();
                },
                Qt::QueuedConnection);
        }
    }
    m_shared->pending.clear();
    gst_element_set_state(m_shared->pipeline, GST_STATE_NULL);
    gst_object_unref(m_shared->pipeline);
    m_shared->pipeline = nullptr;
    m_shared->webrtc = nullptr;
    --g_livePipelines;
}

QCoro::Task<QList<StatsReport>> GstPeerConnection::statistics()
{
    if (m_closed)
        throw PeerError("the connection is closed");
    // The connection may be deleted while the report is on its way: past the wait only the
    // shared state (kept alive here) is read, never this object.
    const std::shared_ptr<Shared> shared = m_shared;
    auto operation = std::make_shared<Operation>();
    shared->pending.append(operation);
    auto *context = new StatsContext{operation};
    GstPromise *promise = gst_promise_new_with_change_func(onStats, context, nullptr);
    g_signal_emit_by_name(shared->webrtc, "get-stats", nullptr, promise);
    co_await finished(operation);
    QList<StatsReport> reports = operation->stats;
    // With one bundled transport webrtcbin 1.22 calls every stream "audio" and gives each the
    // same empty codec: the kind of a stream that arrived is read from its pad, the kind and
    // codec of one sent from the encoder's codec report of its SSRC. A stream known neither
    // way (a retransmission, a probe) keeps no kind, so it counts for neither.
    QHash<qint64, const StatsReport *> sentCodecs;
    for (const StatsReport &report : reports) {
        if (report.type == QLatin1String("codec") && report.values.contains(QStringLiteral("ssrc")) &&
            report.values.value(QStringLiteral("mimeType")).isString())
            sentCodecs.insert(report.values.value(QStringLiteral("ssrc")).toInteger(), &report);
    }
    QHash<quint32, QString> incoming;
    {
        QMutexLocker lock(&shared->kindsLock);
        incoming = shared->incomingKinds;
    }
    QList<std::pair<int, QString>> kinds; // by the report's place
    for (int i = 0; i < reports.size(); ++i) {
        StatsReport &report = reports[i];
        const bool in = report.type == QLatin1String("inbound-rtp");
        const bool out = report.type == QLatin1String("outbound-rtp");
        if (!in && !out)
            continue;
        const qint64 ssrc = report.values.value(QStringLiteral("ssrc")).toInteger(-1);
        QString kind;
        if (in) {
            kind = incoming.value(quint32(ssrc));
        } else if (const StatsReport *codec = sentCodecs.value(ssrc)) {
            kind = codec->values.value(QStringLiteral("mimeType")).toString().section(QLatin1Char('/'), 0, 0).toLower();
            report.values.insert(QStringLiteral("codecId"), codec->id);
        }
        report.values.remove(QStringLiteral("mediaType"));
        if (kind.isEmpty()) {
            report.values.remove(QStringLiteral("kind"));
            continue;
        }
        report.values.insert(QStringLiteral("kind"), kind);
        // webrtcbin counts no frames: ours are the frames out of the decoder (drawn) and out of
        // the encoder (sent).
        if (kind == QLatin1String("video") && in)
            report.values.insert(QStringLiteral("framesDecoded"), shared->videoFrames.load());
        else if (kind == QLatin1String("video"))
            report.values.insert(QStringLiteral("framesEncoded"), shared->encodedFrames.load());
    }
    co_return reports;
}

QList<RtpSenderInfo> GstPeerConnection::senders() const
{
    QList<RtpSenderInfo> senders;
    for (const QString &kind : m_senderKinds) {
        RtpSenderInfo sender{kind, {RtpEncoding{}}};
        if (kind == QLatin1String("video"))
            sender.encodings.first().maxBitrate = videoBitrate();
        senders << sender;
    }
    return senders;
}

void GstPeerConnection::setEncodings(int sender, const QList<RtpEncoding> &encodings)
{
    if (m_closed)
        throw PeerError("the connection is closed");
    if (sender < 0 || sender >= m_senderKinds.size() || encodings.size() != 1)
        throw PeerError("the sender takes one encoding");
    if (m_senderKinds[sender] != QLatin1String("video") || !encodings.first().maxBitrate)
        return;
    m_videoCap = *encodings.first().maxBitrate;
    if (GstElement *encoder = _encoder()) {
        setEncoderBitrate(encoder, *m_videoCap);
        gst_object_unref(encoder);
    }
}

qint64 GstPeerConnection::videoBitrate() const
{
    if (GstElement *encoder = _encoder()) {
        const qint64 bps = encoderBitrate(encoder);
        gst_object_unref(encoder);
        return bps;
    }
    return m_videoCap.value_or(0);
}

GstElement *GstPeerConnection::_encoder() const
{
    if (m_closed)
        return nullptr;
    GstElement *bin = gst_bin_get_by_name(GST_BIN(m_shared->pipeline), "video-out");
    if (!bin)
        return nullptr;
    GstElement *encoder = gst_bin_get_by_name(GST_BIN(bin), "encoder");
    gst_object_unref(bin);
    return encoder;
}

int GstPeerConnection::framesReceived(const QString &kind) const
{
    return kind == QLatin1String("audio") ? m_shared->audioFrames.load() : m_shared->videoFrames.load();
}

void GstPeerConnection::setDropIncoming(bool drop)
{
    if (m_closed)
        return;
    m_shared->dropIncoming = drop;
    if (!drop || !m_shared->dropPads.isEmpty())
        return;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(m_shared->webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "nicesrc")) {
            GstPad *pad = gst_element_get_static_pad(element, "src");
            gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                              dropWhenAsked, holdShared(m_shared), dropSharedPlain);
            m_shared->dropPads.append(pad);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

void GstPeerConnection::_watch()
{
    if (m_closed)
        return;
    PeerState effective = m_baseState;
    if (m_baseState == PeerState::Connected) {
        const qint64 last = m_shared->lastPacket.load();
        const qint64 since = last ? last : m_connectedSince;
        if (nowMs() - since > m_options.staleAfter.count())
            effective = PeerState::Disconnected;
    }
    if (effective != m_reported) {
        m_reported = effective;
        Q_EMIT connectionState(effective);
    }
}

void GstPeerConnection::baseState(int state)
{
    const auto next = PeerState(state);
    if (next == PeerState::Connected && m_baseState != PeerState::Connected && !m_connectedSince)
        m_connectedSince = nowMs();
    m_baseState = next;
    _watch();
}

std::unique_ptr<PeerConnection> GstPeerConnectionFactory::create(const QJsonObject &configuration)
{
    return std::make_unique<GstPeerConnection>(configuration, m_options);
}

} // namespace quillmar

#include "GstPeerConnection.moc"
