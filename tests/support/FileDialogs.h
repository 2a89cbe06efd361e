#pragma once
// The desktop's own file dialog (Qt's, never a native one in the tests), driven as a user does:
// wait for it to show, type the chosen file's path into its name field and press its Open button.

#include "support/RunTask.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quillmar::test {

// The file dialog on screen, or null when none shows within `limit`.
inline QFileDialog *shownFileDialog(std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    QFileDialog *found = nullptr;
    waitUntil(
        [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        },
        limit);
    return found;
}

// Types `path` into the shown dialog and presses Open; false when no dialog shows or its Open
// button cannot be pressed.
inline bool chooseInFileDialog(const QString &path)
{
    QFileDialog *dialog = shownFileDialog();
    if (!dialog)
        return false;
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!name || !open)
        return false;
    name->setFocus();
    name->setText(path);
    if (!open->isEnabled())
        return false;
    QTest::mouseClick(open, Qt::LeftButton);
    return true;
}

} // namespace quillmar::test
