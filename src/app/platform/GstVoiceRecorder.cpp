/*
 * Drives one recording pipeline at a time. start() builds it, hooks its bus and waits for it to
 * play; stop() sends end-of-stream and waits for that to come back. Bus messages are caught on
 * GStreamer's threads by onBus(), reduced to a type, a text and a peak, and queued to onMessage(),
 * which sets the flags that both waits poll. Every ending goes through tearDown() or the
 * destruction of the Pipeline.
 */
#include "platform/GstVoiceRecorder.h"

#include "platform/GstInit.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>

namespace quillmar {

namespace {

// How often a wait looks at what the bus handed over.
constexpr std::chrono::milliseconds kPoll{10};

// Numbering starts at 1 because onBus() uses 0 for a message nobody needs.
enum MessageType { kPlaying = 1, kEos = 2, kError = 3, kLevel = 4 };

} // namespace

// The running pipeline and what its bus handler needs; the handler runs on GStreamer's threads
// and only posts to the recorder, which lives on the UI thread.
struct GstVoiceRecorder::Pipeline {
    // The element and the bus are references held here and released by the destructor; the owner
    // is a plain back pointer.
    GstElement *element = nullptr;
    GstBus *bus = nullptr;
    GstVoiceRecorder *owner = nullptr;

    ~Pipeline()
    {
        if (element) {
            // NULL joins the streaming threads, so no handler runs once the state change returns.
            gst_element_set_state(element, GST_STATE_NULL);
            if (bus) {
                gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
                gst_object_unref(bus);
            }
            gst_object_unref(element);
        }
    }

    // Runs on whichever thread posted the message, so it touches no recorder state itself.
    static GstBusSyncReply onBus(GstBus *, GstMessage *message, gpointer data)
    {
        auto *self = static_cast<Pipeline *>(data);
        int type = 0;
        QString error;
        double peak = 0;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_STATE_CHANGED:
            // Every element in the pipeline posts its own state changes; only the pipeline's own
            // change to PLAYING means that the whole chain runs.
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->element)) {
                GstState old = GST_STATE_NULL, now = GST_STATE_NULL;
                gst_message_parse_state_changed(message, &old, &now, nullptr);
                if (now == GST_STATE_PLAYING)
                    type = kPlaying;
            }
            break;
        case GST_MESSAGE_EOS:
            type = kEos;
            break;
        case GST_MESSAGE_ERROR:
            error = errorTextOf(message, QStringLiteral("unknown error"));
            type = kError;
            break;
        case GST_MESSAGE_ELEMENT: {
            const GstStructure *s = gst_message_get_structure(message);
            if (!s || !gst_structure_has_name(s, "level"))
                break;
            // The level element reports one peak per channel, in decibels: 0 is full scale and
            // quieter sound is negative.
            const GValue *value = gst_structure_get_value(s, "peak");
            if (!value || !G_VALUE_HOLDS_BOXED(value))
                break;
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            auto *array = static_cast<GValueArray *>(g_value_get_boxed(value));
            if (!array || array->n_values < 1)
                break;
            peak = g_value_get_double(g_value_array_get_nth(array, 0));
            G_GNUC_END_IGNORE_DEPRECATIONS
            type = kLevel;
            break;
        }
        default:
            break;
        }
        // The values are copied into the call because it runs later, when the message may be gone.
        // With the recorder as context object, Qt discards calls still queued when it is
        // destroyed.
        if (type)
            QMetaObject::invokeMethod(
                self->owner, [owner = self->owner, type, error, peak] { owner->onMessage(type, error, peak); },
                Qt::QueuedConnection);
        return GST_BUS_DROP;
    }
};

GstVoiceRecorder::GstVoiceRecorder(QString source, std::function<bool()> granted, QObject *parent)
    : VoiceRecorder(parent), m_source(std::move(source)), m_granted(std::move(granted))
{
}

GstVoiceRecorder::~GstVoiceRecorder() { tearDown(); }

// The level interval is given in nanoseconds, so a setting of 100 ms is written as
// interval=100000000. The sink is named so that start() can find it and set the location.
QString GstVoiceRecorder::pipelineFor(const QString &source, const VoiceRecordSettings &settings)
{
    return QStringLiteral("%1 ! audioconvert ! audioresample ! audio/x-raw,rate=%2,channels=%3 ! level interval=%4 "
                          "! voaacenc bitrate=%5 ! mp4mux ! filesink name=sink")
        .arg(source)
        .arg(settings.sampleRate)
        .arg(settings.channels)
        .arg(qint64(std::chrono::nanoseconds(settings.levelInterval).count()))
        .arg(settings.bitRate);
}

bool GstVoiceRecorder::microphonePresent() { return !QMediaDevices::audioInputs().isEmpty(); }

QCoro::Task<bool> GstVoiceRecorder::hasMicrophone()
{
    co_return m_granted ? true : microphonePresent();
}

QCoro::Task<bool> GstVoiceRecorder::hasPermission()
{
    co_return m_granted ? m_granted() : true;
}

void GstVoiceRecorder::onMessage(int type, QString error, double peak)
{
    if (!m_pipeline)
        return; // a message of a pipeline already torn down
    switch (type) {
    case kPlaying:
        m_running = true;
        break;
    case kEos:
        m_eos = true;
        break;
    case kError:
        // The first error is kept; later ones do not overwrite it.
        if (!m_error)
            m_error = error;
        break;
    case kLevel:
        // Levels count only between PLAYING and stop(), so none are emitted while the pipeline
        // starts up or drains.
        if (m_running)
            Q_EMIT amplitude(peak);
        break;
    }
}

QCoro::Task<> GstVoiceRecorder::start(QString path, VoiceRecordSettings settings)
{
    ensureGstreamer();
    // A recording still running is ended here without end-of-stream, so its file is not finished.
    tearDown();
    QString text;
    GstElement *element = parsePipeline(pipelineFor(m_source, settings).toUtf8(), text);
    if (!element)
        throw VoiceRecorderError(text.toStdString());
    m_pipeline = std::make_unique<Pipeline>();
    m_pipeline->element = element;
    m_pipeline->owner = this;
    // The file's name goes in as a property, never through the description's parser.
    GstElement *sink = gst_bin_get_by_name(GST_BIN(element), "sink");
    g_object_set(sink, "location", path.toUtf8().constData(), nullptr);
    gst_object_unref(sink);
    m_pipeline->bus = gst_element_get_bus(element);
    gst_bus_set_sync_handler(m_pipeline->bus, &Pipeline::onBus, m_pipeline.get(), nullptr);
    m_path = path;
    // The flags are reset before the state change. Messages reach onMessage() only through the
    // event loop, which first gets to run at a co_await below.
    m_running = false;
    m_eos = false;
    m_error.reset();

    // The recorder can be destroyed during any sleep below, so self is checked after each one
    // before a member is touched.
    QPointer<GstVoiceRecorder> self(this);
    if (gst_element_set_state(element, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The error message, when one came, follows queued; let it arrive.
        QElapsedTimer waited;
        waited.start();
        while (!m_error && waited.elapsed() < 500) {
            co_await QCoro::sleepFor(kPoll);
            if (!self)
                co_return;
        }
        const QString why = m_error.value_or(QStringLiteral("the recording pipeline did not start"));
        tearDown();
        throw VoiceRecorderError(why.toStdString());
    }
    QElapsedTimer waited;
    waited.start();
    // The state change may complete asynchronously, so success is read from the PLAYING message
    // and not from the call's return value.
    while (!m_running && !m_error && waited.elapsed() < kStartLimit.count()) {
        co_await QCoro::sleepFor(kPoll);
        if (!self)
            co_return;
    }
    // An error fails the start even if PLAYING arrived too, as when both came within one 10 ms
    // poll.
    if (!m_running || m_error) {
        const QString why = m_error.value_or(QStringLiteral("the microphone did not start in time"));
        tearDown();
        throw VoiceRecorderError(why.toStdString());
    }
}

QCoro::Task<std::optional<QString>> GstVoiceRecorder::stop()
{
    if (!m_pipeline)
        co_return std::nullopt;
    QPointer<GstVoiceRecorder> self(this);
    const QString path = m_path;
    m_running = false;
    // End-of-stream goes in at the source and passes through encoder and muxer, so sound already
    // captured still reaches the file.
    gst_element_send_event(m_pipeline->element, gst_event_new_eos());
    QElapsedTimer waited;
    waited.start();
    while (!m_eos && !m_error && waited.elapsed() < kStopLimit.count()) {
        co_await QCoro::sleepFor(kPoll);
        if (!self)
            co_return std::nullopt;
    }
    // End-of-stream decides: if an error was seen as well, the path is still returned.
    const bool finishedWell = m_eos;
    const std::optional<QString> error = m_error;
    tearDown();
    if (!finishedWell)
        throw VoiceRecorderError(error ? error->toStdString() : std::string("the recording did not finish in time"));
    co_return path;
}

void GstVoiceRecorder::dispose() { tearDown(); }

void GstVoiceRecorder::tearDown()
{
    // Does nothing when there is no pipeline, so repeated calls are fine. m_eos and m_error keep
    // their values until the next start().
    m_pipeline.reset();
    m_running = false;
}

} // namespace quillmar
