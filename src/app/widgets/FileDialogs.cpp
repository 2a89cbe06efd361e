#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoro/QCoroFuture>

#include <memory>

namespace quillmar::widgets {

namespace {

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
    // The window it was opened over takes the keys back once it closes, also where no window
    // manager hands them back: what opens next there (the review of a chosen photo) can be typed in.
    QPointer<QWidget> over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer, read, over](int result) {
        answer->addResult(read(dialog, result));
        answer->finish();
        dialog->hide();
        if (over)
            over->activateWindow();
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [answer, none] {
        answer->addResult(none); // ignored once answered
        answer->finish();
    });
    dialog->open();
    co_return co_await answered;
}

} // namespace

QtFileDialogs &QtFileDialogs::instance()
{
    static QtFileDialogs dialogs;
    return dialogs;
}

QCoro::Task<QStringList> QtFileDialogs::chooseFiles(QString title, QString filter, Choose choose)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(choose == Choose::files ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    co_return co_await answerOf(
        dialog,
        [](QDialog *shown, int result) {
            return result == QDialog::Accepted ? static_cast<QFileDialog *>(shown)->selectedFiles() : QStringList();
        },
        QStringList());
}

QCoro::Task<bool> QtFileDialogs::whileRecording()
{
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
    co_return co_await answerOf(dialog, [](QDialog *, int result) { return result == QDialog::Accepted; }, false);
}

} // namespace quillmar::widgets
