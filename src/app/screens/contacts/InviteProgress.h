#pragma once
// What the invite-progress block shows for the user's friend invites: the star (filled or
// outlined, its colour and opacity), the two lines, and the bar toward the next star. A next-star
// count of 0 counts as none, like an absent one (the top level): it never divides by zero.

#include "models/FriendInvites.h"

#include <QColor>
#include <QString>

#include <optional>

namespace quillmar {

struct InviteProgressView {
    int barLevel = 1;     // the level the bar works toward (3 at the top)
    qint64 remaining = 0; // friends still needed for the next star
    bool filledStar = false;
    QColor starColor;
    double starOpacity = 1;
    QString title;
    QString line;
    std::optional<double> barFill; // 0..1 toward the next star; none: no bar
    QColor barColor;

    static InviteProgressView of(const FriendInvites &invites);
    // Bronze, silver and gold for levels 1 to 3 (lower counts as 1, higher as 3).
    static QColor starColorOf(qint64 level);
};

} // namespace quillmar
