#pragma once
// The question before joining a group or channel by link: its title, a subtitle line ("Private "
// and the kind unless one is given), its description, and the join button ("Request to join"
// when an admin must approve). A centred dialog; it answers "join" when the user chose to join.

#include "models/InvitePreview.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar {

struct JoinSheet {
    InvitePreview preview;
    std::optional<QString> subtitle;

    // The given subtitle, else "Private " + "channel" or "group".
    QString subtitleLine() const;
};

// "join" when the user chose to join, else none; none at once when the context has no navigator.
QCoro::Task<std::optional<QString>> showJoinSheet(QWidget *context, JoinSheet sheet);

} // namespace quillmar
