#include "platform/PicturePicker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QCoro/QCoroSignal>

namespace quillmar {

namespace {

// A file dialog for one picture, opened without a nested event loop and awaited.
class DesktopPicturePicker : public PicturePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage() override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), QStringLiteral("Choose a picture"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp *.bmp *.gif)"));
        dialog->open();
        const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog || answer != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return std::nullopt;
        co_return dialog->selectedFiles().constFirst();
    }
};

PicturePicker *g_picker = nullptr;

} // namespace

PicturePicker &picturePicker()
{
    static DesktopPicturePicker desktop;
    return g_picker ? *g_picker : desktop;
}

void setPicturePicker(PicturePicker *picker) { g_picker = picker; }

} // namespace quillmar
