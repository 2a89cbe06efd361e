#pragma once
// The screen-size context: the size a screen lays itself out for (phone or wide layout, sheet
// widths). By default it is the size of the widget's window; a host (a pane of the desktop shell
// holding its own navigator) can set another size for everything inside it.

#include <QSize>

#include <optional>

class QWidget;

namespace quillmar::ui {

QSize screenSizeOf(const QWidget *widget);
// Sets (or with nullopt removes) the size seen by `host` and everything inside it.
void setScreenSizeOverride(QWidget *host, std::optional<QSize> size);

} // namespace quillmar::ui
