#include "screens/settings/SettingsScreen.h"

#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "state/ThemeController.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

SettingsScreen::SettingsScreen(ThemeController *theme, QWidget *parent)
    : SeamPage(QStringLiteral("Settings"), {}, parent)
{
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    if (!theme || !column)
        return;
    auto *row = new ui::ListRow(ui::ListRowContent{.icon = QStringLiteral("wallpaper"),
                                                   .title = QStringLiteral("Chat background")});
    row->setObjectName(QStringLiteral("settings-background"));
    // Under the page's title, before the stretch that ends the column.
    column->insertSpacing(column->count() - 1, 24);
    column->insertWidget(column->count() - 1, row);
    QPointer<ThemeController> settings(theme);
    connect(row, &ui::Control::clicked, this, [this, settings] {
        ui::Navigator *navigator = ui::Navigator::of(this);
        if (settings && navigator)
            navigator->push(new ChatBackgroundScreen(*settings));
    });
}

FolderEditScreen::FolderEditScreen(std::optional<ChatFolder> folder, QWidget *parent)
    : SeamPage(folder ? QStringLiteral("Edit folder") : QStringLiteral("New folder"), folder ? folder->name : QString(),
               parent),
      m_folder(std::move(folder))
{
}

} // namespace quillmar
