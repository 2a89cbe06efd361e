#pragma once
// Quick videos (round video notes) as the record button needs them: which camera a recording
// starts with, the question that picks one and the recorder of one note (the stage that shows it
// while it records is the chat screen's QuickVideoStage). The plain kit knows no camera: its
// recorder reports "This computer has no camera" when it starts. Start-up installs the kit over
// the system's cameras; tests install a double of the kit.

#include "models/MediaInfo.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QObject;
class QWidget;

namespace quillmar {

class CameraCapture;

// A quick video could not start or be saved; the text is for the user.
class QuickVideoError : public std::runtime_error {
public:
    explicit QuickVideoError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Records one quick video with a camera ("front" or "back").
class QuickVideoRecorder {
public:
    virtual ~QuickVideoRecorder() = default;
    // Opens the camera and starts recording; throws QuickVideoError.
    virtual QCoro::Task<> start() = 0;
    // Time since recording started (zero before).
    virtual std::chrono::milliseconds elapsed() const = 0;
    // Stops. With `keep` and at least a second recorded: the note, moved into the outbox; else the
    // file is deleted and none comes back. Throws QuickVideoError when a kept note has no file.
    virtual QCoro::Task<std::optional<LocalAttachment>> stop(bool keep) = 0;
    virtual void dispose() = 0;
    // Switches between the front and the back camera while it records; throws QuickVideoError.
    virtual QCoro::Task<> flip() { co_return; }
    // Recording runs, no switch is under way and the cameras face at least two ways.
    virtual bool canFlip() const { return false; }
    // The camera in use: "front", "back" or "external".
    virtual QString direction() const { return QStringLiteral("front"); }
    // The open camera once it runs (its preview), else none.
    virtual CameraCapture *camera() const { return nullptr; }
    // Says when its state changed (none: the stage only follows its clock).
    virtual QObject *notifier() { return nullptr; }
};

class QuickVideoKit {
public:
    virtual ~QuickVideoKit() = default;
    // The camera a quick video starts with, as chosen before; none when never chosen.
    virtual QCoro::Task<std::optional<QString>> chosen() = 0;
    // Asks for the front or back camera over `context`, saves and gives the choice; none when
    // dismissed.
    virtual QCoro::Task<std::optional<QString>> ask(QWidget *context) = 0;
    virtual std::unique_ptr<QuickVideoRecorder> recorder(const QString &camera) = 0;
};

// The installed kit (the plain one until another is installed).
QuickVideoKit &quickVideoKit();
// Installs `kit`; null puts the plain one back.
void useQuickVideoKit(std::shared_ptr<QuickVideoKit> kit);

} // namespace quillmar
