#include "screens/settings/SettingsScreen.h"

namespace quillmar {

SettingsScreen::SettingsScreen(QWidget *parent) : SeamPage(QStringLiteral("Settings"), {}, parent) {}

FolderEditScreen::FolderEditScreen(std::optional<ChatFolder> folder, QWidget *parent)
    : SeamPage(folder ? QStringLiteral("Edit folder") : QStringLiteral("New folder"), folder ? folder->name : QString(),
               parent),
      m_folder(std::move(folder))
{
}

} // namespace quillmar
