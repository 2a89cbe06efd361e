#pragma once
// Told of every change to a Navigator's stack. The route gives the page (its type can be tested
// with qobject_cast or dynamic_cast) and its name; an observer may call Navigator::removeRoute to
// take a page away without animation.

namespace quillmar::ui {

class Navigator;
class Route;

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(Navigator &, Route * /*route*/, Route * /*previous*/) {}
    virtual void didReplace(Navigator &, Route * /*route*/, Route * /*old*/) {}
    virtual void didPop(Navigator &, Route * /*route*/, Route * /*previous*/) {}
    virtual void didRemove(Navigator &, Route * /*route*/) {}
};

} // namespace quillmar::ui
