#pragma once
// Doubles of the recording layers for the record button's tests.
// - FakeVoiceRecorder: no sound at all; a script says whether the microphone is granted, whether
//   the start waits for a gate or fails, and whether the stop fails; a start writes a small file
//   at its path, levels are fed by hand.
// - ToneRecorder: the real recorder with a test tone (or silence) in the microphone's place,
//   with the same scripted start delay and failure.
// - FakeQuickVideoKit: a saved camera or none, the answer to the camera question, and recorders
//   whose elapsed time the test sets.
// The scopes install a double for their lifetime.

#include "media/MediaTools.h"
#include "media/QuickVideoRecorder.h"
#include "platform/GstVoiceRecorder.h"
#include "util/Gate.h"

#include <QFile>
#include <QPointer>

#include <memory>

namespace quillmar::test {

struct RecorderScript {
    bool microphone = true; // there is one
    bool granted = true;
    std::shared_ptr<Gate> startGate;      // the start waits for it when set
    std::optional<QString> startError;    // the start throws this
    bool stopFails = false;
    QStringList started;                  // every path a start wrote to
    int stops = 0;
    int disposed = 0;
    QList<QPointer<VoiceRecorder>> made;
};

// Waits on the script's gate, then throws its error when one is set.
inline QCoro::Task<> scriptedStart(std::shared_ptr<RecorderScript> script)
{
    if (script->startGate)
        co_await Gate::wait(script->startGate);
    if (script->startError)
        throw VoiceRecorderError(script->startError->toStdString());
}

class FakeVoiceRecorder : public VoiceRecorder {
public:
    explicit FakeVoiceRecorder(std::shared_ptr<RecorderScript> script) : m_script(std::move(script)) {}
    QCoro::Task<bool> hasMicrophone() override { co_return m_script->microphone; }
    QCoro::Task<bool> hasPermission() override { co_return m_script->granted; }
    QCoro::Task<> start(QString path, VoiceRecordSettings) override
    {
        auto script = m_script;
        co_await scriptedStart(script);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("voice");
        script->started << path;
        m_path = path;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++m_script->stops;
        if (m_script->stopFails)
            throw VoiceRecorderError("the file could not be finished");
        co_return std::exchange(m_path, std::nullopt);
    }
    void dispose() override { ++m_script->disposed; }
    void level(double dbfs) { Q_EMIT amplitude(dbfs); }

private:
    std::shared_ptr<RecorderScript> m_script;
    std::optional<QString> m_path;
};

// The real pipeline after an audiotestsrc: a sine of `volume` (0 for silence).
class ToneRecorder : public GstVoiceRecorder {
public:
    static QString sourceFor(double volume)
    {
        return volume <= 0 ? QStringLiteral("audiotestsrc is-live=true wave=silence")
                           : QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=%1").arg(volume);
    }
    ToneRecorder(double volume, std::shared_ptr<RecorderScript> script)
        : GstVoiceRecorder(sourceFor(volume), [script] { return script->granted; }), m_script(std::move(script))
    {
    }
    QCoro::Task<> start(QString path, VoiceRecordSettings settings) override
    {
        co_await scriptedStart(m_script);
        co_await GstVoiceRecorder::start(path, settings);
        m_script->started << path;
    }

private:
    std::shared_ptr<RecorderScript> m_script;
};

struct RecorderScope {
    // `tone`: the real pipeline over a tone of that volume in place of the fake.
    explicit RecorderScope(std::optional<double> tone = std::nullopt) : script(std::make_shared<RecorderScript>())
    {
        useVoiceRecorders([script = script, tone]() -> std::unique_ptr<VoiceRecorder> {
            std::unique_ptr<VoiceRecorder> made;
            if (tone)
                made = std::make_unique<ToneRecorder>(*tone, script);
            else
                made = std::make_unique<FakeVoiceRecorder>(script);
            script->made << made.get();
            return made;
        });
    }
    ~RecorderScope() { useVoiceRecorders({}); }
    // The recorder of the newest composer.
    FakeVoiceRecorder *last() const
    {
        for (auto it = script->made.crbegin(); it != script->made.crend(); ++it)
            if (*it)
                return dynamic_cast<FakeVoiceRecorder *>(it->data());
        return nullptr;
    }
    std::shared_ptr<RecorderScript> script;
};

struct VideoScript {
    std::optional<QString> saved;               // the camera chosen before
    std::optional<QString> answer;              // what the camera question gives
    int asked = 0;
    QStringList cameras;                        // the camera of every recorder made
    std::optional<QString> startError;          // QuickVideoError text of a start
    std::chrono::milliseconds elapsed{0};       // of every running recorder
    int stops = 0;
    int kept = 0;
    int disposed = 0;
};

class FakeQuickVideoRecorder : public QuickVideoRecorder {
public:
    explicit FakeQuickVideoRecorder(std::shared_ptr<VideoScript> script) : m_script(std::move(script)) {}
    QCoro::Task<> start() override
    {
        if (m_script->startError)
            throw QuickVideoError(*m_script->startError);
        m_started = true;
        co_return;
    }
    std::chrono::milliseconds elapsed() const override
    {
        return m_started ? m_script->elapsed : std::chrono::milliseconds(0);
    }
    QCoro::Task<std::optional<LocalAttachment>> stop(bool keep) override
    {
        ++m_script->stops;
        if (!keep || m_script->elapsed < std::chrono::seconds(1))
            co_return std::nullopt;
        ++m_script->kept;
        LocalAttachment note;
        note.path = newQuickVideoPath();
        QFile file(note.path);
        if (file.open(QIODevice::WriteOnly))
            file.write("note");
        note.kind = QStringLiteral("note");
        note.name = QStringLiteral("quick-video.mp4");
        note.mime = QStringLiteral("video/mp4");
        note.width = 480;
        note.height = 480;
        note.durationMs = std::min<qint64>(m_script->elapsed.count(), 60000);
        co_return note;
    }
    void dispose() override { ++m_script->disposed; }

private:
    std::shared_ptr<VideoScript> m_script;
    bool m_started = false;
};

class FakeQuickVideoKit : public QuickVideoKit {
public:
    explicit FakeQuickVideoKit(std::shared_ptr<VideoScript> script) : m_script(std::move(script)) {}
    QCoro::Task<std::optional<QString>> chosen() override { co_return m_script->saved; }
    QCoro::Task<std::optional<QString>> ask(QWidget *) override
    {
        ++m_script->asked;
        if (m_script->answer)
            m_script->saved = m_script->answer;
        co_return m_script->answer;
    }
    std::unique_ptr<QuickVideoRecorder> recorder(const QString &camera) override
    {
        m_script->cameras << camera;
        return std::make_unique<FakeQuickVideoRecorder>(m_script);
    }

private:
    std::shared_ptr<VideoScript> m_script;
};

struct QuickVideoScope {
    QuickVideoScope() : script(std::make_shared<VideoScript>())
    {
        useQuickVideoKit(std::make_shared<FakeQuickVideoKit>(script));
    }
    ~QuickVideoScope() { useQuickVideoKit(nullptr); }
    std::shared_ptr<VideoScript> script;
};

} // namespace quillmar::test
