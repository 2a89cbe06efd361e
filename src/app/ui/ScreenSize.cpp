#include "ui/ScreenSize.h"

#include <QVariant>
#include <QWidget>

namespace quillmar::ui {

namespace {
constexpr char kProperty[] = "quillmarScreenSize";
}

QSize screenSizeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kProperty);
        if (value.isValid())
            return value.toSize();
    }
    return widget ? widget->window()->size() : QSize();
}

void setScreenSizeOverride(QWidget *host, std::optional<QSize> size)
{
    host->setProperty(kProperty, size ? QVariant(*size) : QVariant());
}

} // namespace quillmar::ui
