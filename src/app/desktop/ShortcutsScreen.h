#pragma once
// The help page that lists the desktop's keyboard shortcuts in four sections, each a card of
// rows with the description at the start and the keys at the end. It only informs: nothing on it
// can be pressed. `showShortcuts` opens it as a compact page 560 wide; the desktop menu opens it
// at the default width.

#include "ui/RouteResult.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace quillmar::desktop {

struct Shortcut {
    QString keys;
    QString description;
};

struct ShortcutSection {
    QString title;
    QList<Shortcut> rows;
};

class ShortcutsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsScreen(QWidget *parent = nullptr);

    // The sections and their rows, in the order shown.
    static const QList<ShortcutSection> &sections();

protected:
    void paintEvent(QPaintEvent *event) override;
};

ui::RouteResult showShortcuts(QWidget *context);

} // namespace quillmar::desktop
