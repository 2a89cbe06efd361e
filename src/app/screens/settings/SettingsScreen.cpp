#include "screens/settings/SettingsScreen.h"

#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/chat/menu/QuickReactionSheet.h"
#include "state/QuickReaction.h"
#include "state/Appearance.h"
#include "theme/Theme.h"
#include "ui/Icon.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/SettingsRow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// "Quick reaction" with the chosen emoji and a chevron at its end, following the choice; a tap
// opens the sheet that picks it.
widgets::SettingsRow *quickReactionRow(QWidget *page)
{
    auto *trailing = new QWidget;
    auto *line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *emoji = new ui::Text(QuickReaction::chosen(), ui::Text::Role::bodyLarge, trailing);
    emoji->setObjectName(QStringLiteral("quick-reaction-emoji"));
    emoji->setStyle(theme::TextStyle{.families = theme::fonts::textFamilies(), .size = 21, .lineHeight = 1.0});
    line->addWidget(emoji, 0, Qt::AlignVCenter);
    auto *chevron = new ui::Icon(QStringLiteral("chevron_right"), 20, trailing);
    line->addWidget(chevron, 0, Qt::AlignVCenter);
    auto *row = new widgets::SettingsRow({.icon = QStringLiteral("touch_app"),
                                          .color = QColor::fromRgba(0xFFEC4899),
                                          .title = QStringLiteral("Quick reaction"),
                                          .trailing = trailing,
                                          .onTap = [page] {
                                              startDetached(chat::pickQuickReaction(page),
                                                            QStringLiteral("SettingsScreen.quickReaction"));
                                          },
                                          .key = QStringLiteral("settings-quick-reaction")});
    row->setObjectName(QStringLiteral("settings-quick-reaction"));
    chevron->setColor(ui::withOpacity(ui::schemeOf(row).outline, 0.7));
    QObject::connect(&QuickReaction::instance(), &QuickReaction::chosenChanged, emoji,
                     [emoji](const QString &chosen) { emoji->setText(chosen); });
    return row;
}

} // namespace

SettingsScreen::SettingsScreen(Appearance *theme, QWidget *parent)
    : SeamPage(QStringLiteral("Settings"), {}, parent)
{
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    if (!column)
        return;
    // Under the page's title, before the stretch that ends the column.
    column->insertSpacing(column->count() - 1, 24);
    if (theme) {
        auto *row = new ui::ListRow(ui::ListRowContent{.icon = QStringLiteral("wallpaper"),
                                                       .title = QStringLiteral("Chat background")});
        row->setObjectName(QStringLiteral("settings-background"));
        column->insertWidget(column->count() - 1, row);
        QPointer<Appearance> settings(theme);
        connect(row, &ui::Control::clicked, this, [this, settings] {
            ui::Navigator *navigator = ui::Navigator::of(this);
            if (settings && navigator)
                navigator->push(new ChatBackgroundScreen(*settings));
        });
    }
    column->insertWidget(column->count() - 1, quickReactionRow(this));
}

FolderEditScreen::FolderEditScreen(std::optional<ChatFolder> folder, QWidget *parent)
    : SeamPage(folder ? QStringLiteral("Edit folder") : QStringLiteral("New folder"), folder ? folder->name : QString(),
               parent),
      m_folder(std::move(folder))
{
}

} // namespace quillmar
