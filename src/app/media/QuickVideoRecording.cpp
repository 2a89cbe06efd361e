/*
 * Records one round video note over a CameraLayer and turns the result into an attachment. start()
 * opens a camera, prepares it and begins recording; flip() adds a stretch to m_spans; stop() ends
 * the recording and keeps or deletes the file. Each of them can be overtaken while it waits, so
 * after a wait they test a QPointer to the recorder, and start() also tests m_stopped and the
 * controller. The kit at the end creates the layer on first need and joins recorders to the
 * remembered camera choice.
 */
#include "media/QuickVideoRecording.h"

#include "media/MediaTools.h"
#include "media/QuickVideoCamera.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace quillmar {

namespace {

LensDirection directionOf(const QString &name)
{
    if (name == QLatin1String("front"))
        return LensDirection::front;
    if (name == QLatin1String("back"))
        return LensDirection::back;
    // Any unknown name ends up here too; start() then takes the first camera if none faces this
    // way.
    return LensDirection::external;
}

QString nameOf(LensDirection direction)
{
    switch (direction) {
    case LensDirection::front:
        return QStringLiteral("front");
    case LensDirection::back:
        return QStringLiteral("back");
    case LensDirection::external:
        break;
    }
    return QStringLiteral("external");
}

// Counts from its own first call, so single values mean nothing by themselves and only differences
// are used.
qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

bool refusedCamera(const QString &code)
{
    return code == QLatin1String("CameraAccessDenied") || code == QLatin1String("CameraAccessDeniedWithoutPrompt") ||
           code == QLatin1String("CameraAccessRestricted");
}

bool refusedMicrophone(const QString &code)
{
    return code == QLatin1String("AudioAccessDenied") || code == QLatin1String("AudioAccessDeniedWithoutPrompt") ||
           code == QLatin1String("AudioAccessRestricted");
}

QString whatOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

// An empty clock selects steadyMs; passing another one lets the caller control every measured
// length.
CameraQuickVideoRecorder::CameraQuickVideoRecorder(std::shared_ptr<CameraLayer> layer, const QString &direction,
                                                   Clock clock)
    : m_layer(std::move(layer)), m_direction(directionOf(direction)), m_clock(clock ? std::move(clock) : Clock(steadyMs))
{
}

CameraQuickVideoRecorder::~CameraQuickVideoRecorder()
{
    release();
}

void CameraQuickVideoRecorder::notify()
{
    Q_EMIT changed();
}

void CameraQuickVideoRecorder::release()
{
    // The one way the camera goes. While start waits on the camera the object stays (start lets
    // it go when its wait is over); otherwise the field is cleared first, so a second release
    // does nothing.
    m_ready = false;
    if (!m_controller)
        return;
    // release() also runs from the destructor, where an escaping exception would end the program,
    // so failures of the camera are swallowed.
    try {
        m_controller->release();
    } catch (...) {
    }
    if (m_starting)
        return;
    m_controller.release()->deleteLater(); // it may be inside one of its own signals
}

// Refused access gets its own advice; other camera errors show the description and the code. With
// code "Busy" and no description the text ends in "Busy (Busy)".
QString CameraQuickVideoRecorder::startFailureText(const std::exception &failure)
{
    if (const auto *camera = dynamic_cast<const CameraError *>(&failure)) {
        if (refusedCamera(camera->code()))
            return QStringLiteral("Allow the camera (in the system's settings for Quillmar) to record quick videos");
        if (refusedMicrophone(camera->code()))
            return QStringLiteral("Allow the microphone (in the system's settings for Quillmar) to record quick videos");
        const QString description = camera->description().isEmpty() ? camera->code() : camera->description();
        return QStringLiteral("The camera couldn't start: ") + description + QStringLiteral(" (") + camera->code() +
               QLatin1Char(')');
    }
    return QStringLiteral("The camera couldn't start: ") + whatOf(failure);
}

QCoro::Task<> CameraQuickVideoRecorder::start()
{
    QPointer<CameraQuickVideoRecorder> self(this);
    std::optional<QString> failure;
    m_starting = true;
    // Ends the starting phase. Clearing m_starting first matters: release() keeps the controller
    // while it is set, and only now can it really be let go.
    const auto done = [this] {
        m_starting = false;
        if (m_stopped || !m_startedAt)
            release();
    };
    try {
        QList<CameraDescription> cameras = co_await m_layer->cameras();
        if (!self)
            co_return;
        m_cameras = cameras;
        if (m_cameras.isEmpty())
            throw QuickVideoError(QStringLiteral("This computer has no camera"));
        // The first camera is the fallback, and m_direction then takes the real direction of the
        // one chosen, so direction() and the mirroring follow the camera in use.
        CameraDescription chosen = m_cameras.first();
        for (const CameraDescription &camera : m_cameras)
            if (camera.direction == m_direction) {
                chosen = camera;
                break;
            }
        m_direction = chosen.direction;
        m_controller = m_layer->open(chosen, CaptureSettings());
        CameraCapture *controller = m_controller.get();
        co_await controller->initialise();
        if (!self)
            co_return;
        // stop() or dispose() may have run during the wait. They left the controller alive for
        // this coroutine, so done() has to let it go here, as after the two waits below.
        if (m_stopped || m_controller.get() != controller) {
            done();
            co_return;
        }
        // From here camera() gives out the controller, so the preview can show before recording
        // begins.
        m_ready = true;
        notify();
        // Preparing is optional: its failure is ignored, and only a failure of startRecording()
        // ends the start.
        try {
            co_await controller->prepareRecording();
        } catch (...) {
        }
        if (!self)
            co_return;
        if (m_stopped || m_controller.get() != controller) {
            done();
            co_return;
        }
        co_await controller->startRecording();
        if (!self)
            co_return;
        if (m_stopped || m_controller.get() != controller) {
            done();
            co_return;
        }
        // The clock is read after recording has begun, so the time spent opening the camera does
        // not count towards the note.
        m_startedAt = m_clock();
        m_spans = {{0, m_direction == LensDirection::front}};
        m_starting = false;
        notify();
        co_return;
    } catch (const QuickVideoError &error) {
        failure = error.text();
    } catch (const std::exception &error) {
        // Once stopped, a camera error is the expected result of closing it mid-start, so the
        // start ends quietly.
        if (self && !m_stopped)
            failure = startFailureText(error);
    }
    if (!self)
        co_return;
    done();
    if (failure)
        throw QuickVideoError(*failure);
}

std::chrono::milliseconds CameraQuickVideoRecorder::elapsed() const
{
    if (!m_startedAt)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::max<qint64>(0, m_clock() - *m_startedAt));
}

// Each span holds its start and whether the front camera filmed it; it ends where the next begins.
// Spans (0, front), (3000, back), (5000, front) with a length of 8000 give "0-3000,5000-8500".
std::optional<QString> CameraQuickVideoRecorder::frontSpans(const QList<std::pair<qint64, bool>> &spans,
                                                            qint64 lengthMs)
{
    QStringList kept;
    for (int i = 0; i < spans.size(); ++i) {
        if (!spans[i].second)
            continue;
        const qint64 from = spans[i].first;
        // The last stretch runs a little past the length, so that the note's last frames, which
        // arrive after the clock was read, stay mirrored.
        const qint64 to = i + 1 < spans.size() ? spans[i + 1].first : lengthMs + 500;
        // Drops empty stretches, such as those between two switches in the same millisecond.
        if (from < to)
            kept << QStringLiteral("%1-%2").arg(from).arg(to);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char(','));
}

QCoro::Task<std::optional<LocalAttachment>> CameraQuickVideoRecorder::stop(bool send)
{
    QPointer<CameraQuickVideoRecorder> self(this);
    // Set before anything else, so that a start() still waiting gives up at its next check. Taking
    // m_startedAt away makes a second stop() find nothing to save and sets elapsed() back to zero.
    m_stopped = true;
    const std::optional<qint64> startedAt = std::exchange(m_startedAt, std::nullopt);
    CameraCapture *controller = m_ready ? m_controller.get() : nullptr;
    if (!controller || !startedAt || !controller->recording()) {
        release();
        notify();
        co_return std::nullopt;
    }
    // Length and spans are taken before the wait: writing the file must not lengthen the note, and
    // the recorder may be gone afterwards. From there on, members are touched only under the self
    // test.
    const qint64 length = std::max<qint64>(0, m_clock() - *startedAt);
    const QList<std::pair<qint64, bool>> spans = m_spans;
    std::optional<QString> file;
    std::optional<QString> failure;
    try {
        QString written = co_await controller->stopRecording();
        if (!written.isEmpty() && QFileInfo(written).isFile())
            file = written;
        else
            failure = QStringLiteral("the camera wrote no file");
    } catch (const std::exception &error) {
        failure = whatOf(error);
    }
    if (self) {
        release();
        notify();
    }
    // A missing file is an error only if the note was to be sent; when it is discarded there is
    // nothing to report.
    if (!file) {
        if (send)
            throw QuickVideoError(QStringLiteral("The video couldn't be saved: ") + failure.value_or(QString()));
        co_return std::nullopt;
    }
    // A recording of 999 ms is deleted even when sending; one of 1000 ms is kept.
    if (!send || length < shortestMs) {
        QFile::remove(*file);
        co_return std::nullopt;
    }
    const QString target = newQuickVideoPath();
    if (!QFile::rename(*file, target)) {
        // Another file system: a copy, then the recording goes.
        const bool copied = QFile::copy(*file, target);
        QFile::remove(*file);
        if (!copied) {
            // A failed copy may leave part of a file, which must not stay in the outbox.
            QFile::remove(target);
            throw std::runtime_error("the recording could not be moved into the outbox");
        }
    }
    LocalAttachment attachment;
    attachment.path = target;
    attachment.kind = QStringLiteral("note");
    attachment.name = QStringLiteral("quick-video.mp4");
    attachment.mime = QStringLiteral("video/mp4");
    attachment.width = 480;
    attachment.height = 480;
    // Only the stated duration is capped: 61200 ms is reported as 60000, while the mirroring hint
    // uses the measured length.
    attachment.durationMs = std::min(length, longestMs);
    attachment.mirror = frontSpans(spans, length);
    co_return attachment;
}

// Drops the recorder without saving. The last step cuts all listeners, so none hears changed()
// from a coroutine that finishes later.
void CameraQuickVideoRecorder::dispose()
{
    m_stopped = true;
    m_startedAt.reset();
    release();
    disconnect(this, nullptr, nullptr, nullptr);
}

bool CameraQuickVideoRecorder::canFlip() const
{
    if (!m_startedAt || m_flipping)
        return false;
    // Comparing with the first camera is enough: if none differs from it, they all face the same
    // way.
    for (const CameraDescription &camera : m_cameras)
        if (camera.direction != m_cameras.first().direction)
            return true;
    return false;
}

QString CameraQuickVideoRecorder::direction() const
{
    return nameOf(m_direction);
}

QCoro::Task<> CameraQuickVideoRecorder::flip()
{
    if (!camera() || !canFlip())
        co_return;
    // From the back or an external camera the switch goes to the front one. If no camera faces the
    // wanted way, the call returns without a change.
    const LensDirection wanted = m_direction == LensDirection::front ? LensDirection::back : LensDirection::front;
    std::optional<CameraDescription> target;
    for (const CameraDescription &camera : m_cameras)
        if (camera.direction == wanted) {
            target = camera;
            break;
        }
    if (!target)
        co_return;
    QPointer<CameraQuickVideoRecorder> self(this);
    // While set, canFlip() is false, so a second flip() during the wait returns at once.
    m_flipping = true;
    notify();
    std::optional<QString> failure;
    try {
        co_await m_controller->switchTo(*target);
    } catch (const CameraError &error) {
        failure = !error.description().isEmpty() ? error.description() : error.code();
    } catch (const std::exception &error) {
        failure = whatOf(error);
    }
    if (!self)
        co_return;
    m_flipping = false;
    if (failure) {
        if (!m_stopped)
            notify();
        throw QuickVideoError(QStringLiteral("Couldn't switch the camera: ") + *failure);
    }
    m_direction = wanted;
    // The new stretch starts when the switch is complete: one asked for at 3000 ms and finished at
    // 3400 is entered at 3400.
    m_spans.append({elapsed().count(), m_direction == LensDirection::front});
    if (!m_stopped)
        notify();
}

// ---------------------------------------------------------------------------------------------

CameraQuickVideoKit::CameraQuickVideoKit(std::function<std::shared_ptr<CameraLayer>()> layer, Ask ask,
                                         CameraQuickVideoRecorder::Clock clock)
    : m_layer(std::move(layer)), m_ask(std::move(ask)), m_clock(std::move(clock))
{
}

QCoro::Task<std::optional<QString>> CameraQuickVideoKit::chosen()
{
    co_return QuickVideoCamera::chosen();
}

QCoro::Task<std::optional<QString>> CameraQuickVideoKit::ask(QWidget *context)
{
    const std::optional<QString> current = QuickVideoCamera::chosen();
    if (!m_ask)
        co_return std::nullopt;
    const std::optional<QString> picked = co_await m_ask(context, current);
    // Dismissing the question leaves the earlier choice as it was.
    if (picked)
        QuickVideoCamera::choose(*picked);
    co_return picked;
}

std::unique_ptr<QuickVideoRecorder> CameraQuickVideoKit::recorder(const QString &camera)
{
    // The layer is created with the first recorder and shared by later ones; each recorder holds
    // its own reference, so it may outlive the kit.
    if (!m_made)
        m_made = m_layer();
    return std::make_unique<CameraQuickVideoRecorder>(m_made, camera, m_clock);
}

} // namespace quillmar
