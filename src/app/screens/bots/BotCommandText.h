#pragma once
// The bot's command menu as its owner edits it: one line per command, "command - description".
// Reading the text back is strict: every non-blank line must be a command word (a slash before it
// and capitals allowed) and a description after a hyphen, an en dash or an em dash; blanks are
// every Unicode white space.

#include "models/BotInfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

// What the owner is told when a line can't be read.
extern const QString kBotCommandExample;

// One line per command: the command, " - " and its description.
QString botCommandsText(const QList<BotCommandInfo> &commands);
// The commands in line order (duplicates kept), or none when a line is not a command with a
// description. Blank lines are skipped; an empty text is an empty menu.
std::optional<QList<BotCommandInfo>> parseBotCommands(const QString &text);

} // namespace quillmar
