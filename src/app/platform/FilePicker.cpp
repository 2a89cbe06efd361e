#include "platform/FilePicker.h"

#include <QApplication>
#include <QCamera>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaRecorder>
#include <QPromise>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

namespace quillmar {

namespace {

using namespace std::chrono_literals;

// Opens `dialog` without a nested event loop and waits for it to finish: `read` takes what is
// wanted from the dialog and its result code the moment it finishes, and the dialog is deleted
// only after that (one deleted on closing would be gone before the waiting side could ask it
// anything, and would take the wake-up with it). A dialog destroyed while open (its window
// closed under it) gives `none`.
template <typename T, typename Read>
QCoro::Task<T> answerOf(QDialog *dialog, Read read, T none)
{
    auto answer = std::make_shared<QPromise<T>>();
    QFuture<T> answered = answer->future();
    answer->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer, read](int result) {
        answer->addResult(read(dialog, result));
        answer->finish();
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [answer, none] {
        answer->addResult(none); // ignored once answered
        answer->finish();
    });
    dialog->open();
    co_return co_await answered;
}

// A file dialog, awaited; the chosen files, none when cancelled.
QCoro::Task<QStringList> chooseFiles(QString title, QString filter, QFileDialog::FileMode mode)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(mode);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    co_return co_await answerOf(
        dialog,
        [](QDialog *shown, int result) {
            return result == QDialog::Accepted ? static_cast<QFileDialog *>(shown)->selectedFiles() : QStringList();
        },
        QStringList());
}

QCameraDevice cameraOrThrow()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty())
        throw std::runtime_error("no camera found");
    // The default one first, a back camera where the system tells.
    for (const QCameraDevice &device : cameras)
        if (device.position() == QCameraDevice::BackFace)
            return device;
    return QMediaDevices::defaultVideoInput().isNull() ? cameras.first() : QMediaDevices::defaultVideoInput();
}

class DesktopFilePicker : public FilePicker {
public:
    QCoro::Task<QStringList> pickImages(int max) override
    {
        QStringList files = co_await chooseFiles(QStringLiteral("Choose photos"),
                                                 QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.heic)"),
                                                 QFileDialog::ExistingFiles);
        co_return files.mid(0, max);
    }

    QCoro::Task<std::optional<QString>> pickVideo() override
    {
        const QStringList files = co_await chooseFiles(
            QStringLiteral("Choose a video"), QStringLiteral("Videos (*.mp4 *.mov *.mkv *.webm *.3gp *.avi)"),
            QFileDialog::ExistingFile);
        if (files.isEmpty())
            co_return std::nullopt;
        co_return files.constFirst();
    }

    QCoro::Task<std::optional<QString>> pickFile() override
    {
        const QStringList files = co_await chooseFiles(QStringLiteral("Choose a file"), QString(), QFileDialog::ExistingFile);
        if (files.isEmpty())
            co_return std::nullopt;
        co_return files.constFirst();
    }

    QCoro::Task<std::optional<QString>> pickAudio() override
    {
        const QStringList files = co_await chooseFiles(
            QStringLiteral("Choose a song"), QStringLiteral("Audio (*.mp3 *.m4a *.aac *.ogg *.opus *.wav *.flac)"),
            QFileDialog::ExistingFile);
        if (files.isEmpty())
            co_return std::nullopt;
        co_return files.constFirst();
    }

    QCoro::Task<std::optional<QString>> takePhoto(QString target) override
    {
        const QCameraDevice device = cameraOrThrow();
        auto camera = std::make_unique<QCamera>(device);
        auto capture = std::make_unique<QImageCapture>();
        QMediaCaptureSession session;
        session.setCamera(camera.get());
        session.setImageCapture(capture.get());
        QString saved;
        QString failure;
        QObject::connect(capture.get(), &QImageCapture::imageSaved, capture.get(),
                         [&saved](int, const QString &file) { saved = file; });
        QObject::connect(capture.get(), &QImageCapture::errorOccurred, capture.get(),
                         [&failure](int, QImageCapture::Error, const QString &text) { failure = text; });
        camera->start();
        if (!capture->isReadyForCapture()) {
            const auto ready = co_await qCoro(capture.get(), &QImageCapture::readyForCaptureChanged, 5s);
            if (!ready || !capture->isReadyForCapture())
                throw std::runtime_error("the camera did not start");
        }
        capture->captureToFile(target);
        while (saved.isEmpty() && failure.isEmpty()) {
            const auto done = co_await qCoro(capture.get(), &QImageCapture::imageSaved, 10s);
            if (!done && saved.isEmpty() && failure.isEmpty())
                throw std::runtime_error("the camera took no photo");
        }
        camera->stop();
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return saved;
    }

    QCoro::Task<std::optional<QString>> recordVideo(QString target) override
    {
        const QCameraDevice device = cameraOrThrow();
        auto camera = std::make_unique<QCamera>(device);
        auto recorder = std::make_unique<QMediaRecorder>();
        QMediaCaptureSession session;
        session.setCamera(camera.get());
        session.setRecorder(recorder.get());
        recorder->setOutputLocation(QUrl::fromLocalFile(target));
        QString failure;
        QObject::connect(recorder.get(), &QMediaRecorder::errorOccurred, recorder.get(),
                         [&failure](QMediaRecorder::Error, const QString &text) { failure = text; });

        // A small window with the running time and the stop and cancel buttons.
        auto *dialog = new QDialog(QApplication::activeWindow());
        dialog->setWindowTitle(QStringLiteral("Record video"));
        auto *column = new QVBoxLayout(dialog);
        auto *status = new QLabel(QStringLiteral("Recording…"), dialog);
        status->setTextFormat(Qt::PlainText);
        column->addWidget(status);
        auto *buttons = new QHBoxLayout;
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
        auto *stop = new QPushButton(QStringLiteral("Stop"), dialog);
        buttons->addWidget(cancel);
        buttons->addWidget(stop);
        column->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(stop, &QPushButton::clicked, dialog, &QDialog::accept);

        camera->start();
        recorder->record();
        const int answer = co_await answerOf(dialog, [](QDialog *, int result) { return result; }, int(QDialog::Rejected));
        if (recorder->recorderState() != QMediaRecorder::StoppedState) {
            recorder->stop();
            co_await qCoro(recorder.get(), &QMediaRecorder::recorderStateChanged, 5s);
        }
        camera->stop();
        const QString written = recorder->actualLocation().toLocalFile();
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        if (answer != QDialog::Accepted) {
            if (!written.isEmpty())
                QFile::remove(written);
            co_return std::nullopt;
        }
        if (written.isEmpty() || !QFileInfo::exists(written))
            throw std::runtime_error("the camera recorded nothing");
        co_return written;
    }
};

FilePicker *g_picker = nullptr;

} // namespace

FilePicker &filePicker()
{
    static DesktopFilePicker desktop;
    return g_picker ? *g_picker : desktop;
}

void setFilePicker(FilePicker *picker) { g_picker = picker; }

} // namespace quillmar
