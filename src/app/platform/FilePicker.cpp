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
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

namespace quillmar {

namespace {

using namespace std::chrono_literals;

// A file dialog opened without a nested event loop and awaited; the chosen files, none when cancelled.
QCoro::Task<QStringList> chooseFiles(QString title, QString filter, QFileDialog::FileMode mode)
{
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(mode);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    dialog->open();
    const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || answer != QDialog::Accepted)
        co_return QStringList();
    co_return dialog->selectedFiles();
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
        QPointer<QDialog> dialog = new QDialog(QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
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
        dialog->open();
        const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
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
