#pragma once
// The settings tree and the folder editor. Until they are built these pages name themselves
// (the folder editor also the folder it edits); the settings page already has its rows
// "Chat background", which opens the background picker for every chat, and "Quick reaction",
// which shows the chosen emoji and opens the sheet that picks it.

#include "models/ChatFolder.h"
#include "widgets/SeamPage.h"

#include <optional>

namespace quillmar {

class Appearance;

class SettingsScreen : public SeamPage {
    Q_OBJECT
public:
    // Without the theme settings there is no "Chat background" row.
    explicit SettingsScreen(Appearance *theme = nullptr, QWidget *parent = nullptr);
};

class FolderEditScreen : public SeamPage {
    Q_OBJECT
public:
    // Without a folder: a new folder.
    explicit FolderEditScreen(std::optional<ChatFolder> folder = std::nullopt, QWidget *parent = nullptr);
    const std::optional<ChatFolder> &folder() const { return m_folder; }

private:
    std::optional<ChatFolder> m_folder;
};

} // namespace quillmar
