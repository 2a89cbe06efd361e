/*
 * Keeps a text's minimum height equal to what its wrapped lines need at the current width.
 */
#include "screens/signin/WrappedHeight.h"

#include "ui/Text.h"

#include <QEvent>

namespace quillmar::signin {

namespace {

class WrappedHeight : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *text = static_cast<ui::Text *>(watched);
            const int needed = text->heightForWidth(text->width());
            // Setting the height can cause another resize; skipping an unchanged value ends that
            // loop.
            if (needed > 0 && needed != text->minimumHeight())
                text->setMinimumHeight(needed);
        }
        return false;
    }
};

} // namespace

void keepWrappedHeight(ui::Text *text)
{
    // The text owns its filter, so both go together.
    if (text)
        text->installEventFilter(new WrappedHeight(text));
}

} // namespace quillmar::signin
