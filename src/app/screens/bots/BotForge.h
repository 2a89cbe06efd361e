#pragma once
// "New bot": bots are made in a conversation with the service's system bot @ForgeBot. This finds
// it, opens (or finds) the one-to-one chat with it, sends "/create" there and shows the chat.

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillmar {

class Services;

// The forge chat's id once it is shown; none when it couldn't be opened (a 4-second notice said
// why). Never throws; a failed "/create" is let go (the chat still opens).
QCoro::Task<std::optional<qint64>> openForge(QWidget *context, Services &services);

} // namespace quillmar
