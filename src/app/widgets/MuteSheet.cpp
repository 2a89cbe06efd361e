#include "widgets/MuteSheet.h"

#include "ui/BottomSheet.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "ui/Text.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace quillmar::widgets {

QCoro::Task<std::optional<int>> askMuteHours(QWidget *context, QString title, QList<MuteChoice> choices, bool boldTitle)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator && context)
        navigator = ui::Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto *header = new ui::Text(title, ui::Text::Role::titleMedium);
    if (boldTitle)
        header->setWeight(700);
    header->setContentsMargins(16, 8, 16, 8);
    column->addWidget(header);
    auto route = std::make_shared<QPointer<ui::Route>>();
    for (const MuteChoice &choice : std::as_const(choices)) {
        auto *row = new ui::ListRow({.icon = choice.icon, .title = choice.label}, content);
        row->setObjectName(QStringLiteral("mute-") + QString::number(choice.hours));
        const int hours = choice.hours;
        QObject::connect(row, &ui::Control::clicked, row, [route, hours] {
            if (*route && (*route)->isActive())
                (*route)->pop(QVariant(hours));
        });
        column->addWidget(row);
    }
    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    *route = result.route();
    const std::optional<QVariant> picked = co_await result;
    if (!picked)
        co_return std::nullopt;
    co_return picked->toInt();
}

} // namespace quillmar::widgets
