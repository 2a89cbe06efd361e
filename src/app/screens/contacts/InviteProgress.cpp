/*
 * Turns a user's invite count and level into ready-to-draw texts, star and bar values, with no
 * state kept between calls.
 */
#include "screens/contacts/InviteProgress.h"

#include <algorithm>

namespace quillmar {

QColor InviteProgressView::starColorOf(qint64 level)
{
    static const QRgb colours[] = {0xFFB87333, 0xFF8E9AA6, 0xFFF2A900};
    // The clamp keeps the index inside the table: level 0 reads entry 0, level 7 entry 2.
    return QColor::fromRgba(colours[std::clamp<qint64>(level, 1, 3) - 1]);
}

InviteProgressView InviteProgressView::of(const FriendInvites &invites)
{
    // A next-star count of 0 reads like none: the service sends it at the top level.
    const std::optional<qint64> nextAt =
        invites.nextAt && *invites.nextAt > 0 ? invites.nextAt : std::optional<qint64>();
    InviteProgressView view;
    view.barLevel = nextAt ? int(std::clamp<qint64>(invites.level + 1, 1, 3)) : 3;
    // The filter above leaves nextAt positive, which clamp needs for its upper bound. With level
    // 1, 4 joined and a next star at 10, barLevel is 2, remaining 6 and barFill 0.4.
    view.remaining = nextAt ? std::clamp<qint64>(*nextAt - invites.joined, 0, *nextAt) : 0;
    view.filledStar = invites.level > 0 || !nextAt;
    // Before the first star there is no earned colour, so the outline takes that of the level the
    // bar works toward.
    view.starColor = starColorOf(invites.level < 1 ? view.barLevel : invites.level);
    view.starOpacity = invites.level < 1 ? 0.9 : 1.0;
    view.title = invites.joined == 0
                     ? QStringLiteral("No friends have joined yet")
                     : QString::number(invites.joined) +
                           (invites.joined == 1 ? QStringLiteral(" friend has") : QStringLiteral(" friends have")) +
                           QStringLiteral(" joined");
    if (invites.joined == 0)
        view.line = QStringLiteral("Invite 3 friends to earn a Bronze star on your profile");
    else if (!nextAt)
        view.line = QStringLiteral("You have the Gold star on your profile");
    else
        view.line = QString::number(view.remaining) + QStringLiteral(" more for a ") +
                    invites.nextStarName.value_or(QStringLiteral("star")) + QStringLiteral(" on your profile");
    // Left unset without a next star, which means no bar.
    if (nextAt)
        view.barFill = std::clamp(double(invites.joined) / double(*nextAt), 0.0, 1.0);
    view.barColor = starColorOf(view.barLevel);
    return view;
}

} // namespace quillmar
