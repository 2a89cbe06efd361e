#pragma once
// A page that may refuse the user's ways back (Escape, the mouse's back button, a back swipe)
// while it holds something: once the page shows in a route, those pop it only while `mayLeave`
// answers true; a refused attempt calls `refused` (to empty a selection, to ask). The page's own
// code that pops its route is not asked.

#include <functional>

class QWidget;

namespace quillmar::ui {

void guardUserPops(QWidget *page, std::function<bool()> mayLeave, std::function<void()> refused);

} // namespace quillmar::ui
