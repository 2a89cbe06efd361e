/*
 * Puts the emoji grid in a bottom sheet and turns the way the sheet closes into an optional
 * string: the grid's callback pops the sheet's route with the picked text, and the coroutine
 * awaiting that route's result resumes with it.
 */
#include "screens/emoji/PickReaction.h"

#include "screens/emoji/EmojiGrid.h"
#include "ui/BottomSheet.h"
#include "ui/Navigator.h"
#include "ui/Route.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::emoji {

QCoro::Task<std::optional<QString>> pickReaction(QWidget *screen)
{
    ui::Navigator *navigator = screen ? ui::Navigator::rootOf(screen) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("reaction-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Guarded, so a pick that arrives after the content is destroyed does nothing.
    QPointer<QWidget> holder(content);
    auto *grid = new EmojiGrid([holder](const QString &text) {
        if (!holder)
            return;
        if (auto *nav = ui::Navigator::of(holder)) {
            if (auto *route = nav->routeOf(holder))
                route->pop(text);
        }
    });
    grid->setFixedHeight(int(navigator->height() * 0.55));
    column->addWidget(grid);
    ui::SheetOptions options;
    options.maxHeightFraction = 0.9;
    ui::RouteResult sheet = ui::showBottomSheet(*navigator, content, options);
    const std::optional<QVariant> answer = co_await sheet;
    // An empty text counts as no pick, like a sheet closed without an answer.
    if (!answer || answer->toString().isEmpty())
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace quillmar::emoji
