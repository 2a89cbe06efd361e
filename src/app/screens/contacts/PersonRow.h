#pragma once
// One person of the contacts pages: an avatar, the name on one line, a line below it when there
// is one, and an optional widget at the end (a text button). A tap emits clicked().

#include "theme/Theme.h"
#include "ui/Control.h"
#include "ui/Text.h"
#include "widgets/Avatar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>

namespace quillmar {

class PersonRow : public ui::Control {
public:
    PersonRow(const QString &name, std::optional<QString> photo, double radius, const QString &subtitle,
              QWidget *trailing = nullptr, QWidget *parent = nullptr)
        : ui::Control(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, 8, 6);
        row->setSpacing(14);
        row->addWidget(new widgets::Avatar(name, std::move(photo), radius), 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addWidget(new ui::Text(name, ui::Text::Role::bodyLarge));
        if (!subtitle.isEmpty()) {
            auto *below = new ui::Text(subtitle, ui::Text::Role::bodyMedium);
            below->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            lines->addWidget(below);
        }
        row->addLayout(lines, 1);
        if (trailing)
            row->addWidget(trailing, 0, Qt::AlignVCenter);
        setMinimumHeight(int(radius * 2) + 12);
    }
};

} // namespace quillmar
