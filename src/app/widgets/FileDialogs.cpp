#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace quillmar::widgets {

QtFileDialogs &QtFileDialogs::instance()
{
    static QtFileDialogs dialogs;
    return dialogs;
}

// Opened without a nested event loop and awaited.
QCoro::Task<QStringList> QtFileDialogs::chooseFiles(QString title, QString filter, Choose choose)
{
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(choose == Choose::files ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    dialog->open();
    const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || answer != QDialog::Accepted)
        co_return QStringList();
    co_return dialog->selectedFiles();
}

QCoro::Task<bool> QtFileDialogs::whileRecording()
{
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
    dialog->open();
    const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return answer == QDialog::Accepted;
}

} // namespace quillmar::widgets
