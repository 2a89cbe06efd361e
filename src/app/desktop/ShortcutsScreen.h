#pragma once
// The help page that lists the keyboard shortcuts. Until it is built this page names itself;
// `showShortcuts` opens it as a compact page 560 wide.

#include "widgets/SeamPage.h"
#include "ui/RouteResult.h"

namespace quillmar::desktop {

class ShortcutsScreen : public SeamPage {
    Q_OBJECT
public:
    explicit ShortcutsScreen(QWidget *parent = nullptr) : SeamPage(QStringLiteral("Keyboard shortcuts"), {}, parent) {}
};

ui::RouteResult showShortcuts(QWidget *context);

} // namespace quillmar::desktop
