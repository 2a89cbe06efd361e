#pragma once
// How a row of the message list looks while it arrives, leaves or turns to its deleted look, from
// the progress (0 to 1, linear in time) of its enter, leave and wipe transitions:
// - arriving (340 ms): it grows to its height over the first 70 % (ease-out cubic), fades in over
//   the first half (ease-out), scales from 0.86 (ease-out-back) and rises from 35 % of the room
//   it has yet to take;
// - leaving as dust (460 ms): it is gone at once (the dust stands in for it) and its room closes
//   from 30 % on (ease-in-out cubic); leaving plainly (300 ms) it fades over the first 60 %,
//   shrinks to 0.92 (ease-out) and its room closes over the whole time;
// - deleted in place: its new look fades in and grows from 0.92, from 40 % of 600 ms while the
//   old look turns to dust, else over 260 ms (ease-out).
// Scaling is about the row's lower corner on its bubble's side.

#include <optional>

namespace quillmar::chat {

struct AppearLook {
    double height = 1;  // of the row's own height
    double opacity = 1;
    double scale = 1;
    double shift = 0;   // downward, of the row's own height
};

AppearLook appearLook(std::optional<double> enter, std::optional<double> leave, bool leaveDust,
                      std::optional<double> wipe, bool wipeDust);

} // namespace quillmar::chat
