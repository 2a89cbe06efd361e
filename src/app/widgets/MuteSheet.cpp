/*
 * Turns the choices into sheet rows, waits for the sheet's answer and converts the picked row's
 * value back into hours.
 */
#include "widgets/MuteSheet.h"

#include "ui/Navigator.h"
#include "ui/RowSheet.h"

namespace quillmar::widgets {

QCoro::Task<std::optional<int>> askMuteHours(QWidget *context, QString title, QList<MuteChoice> choices, bool boldTitle)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    // The root navigator is preferred and the nearest one is the fallback; a null context finds
    // neither, so the caller gets none, just as when the sheet is dismissed.
    if (!navigator && context)
        navigator = ui::Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    QList<ui::SheetRow> rows;
    for (const MuteChoice &choice : std::as_const(choices))
        rows.append({.content = {.icon = choice.icon, .title = choice.label},
                     .name = QStringLiteral("mute-") + QString::number(choice.hours),
                     .value = QVariant(choice.hours)});
    const std::optional<QVariant> picked = co_await ui::showRowSheet(*navigator, title, rows, boldTitle);
    if (!picked)
        co_return std::nullopt;
    co_return picked->toInt();
}

} // namespace quillmar::widgets
