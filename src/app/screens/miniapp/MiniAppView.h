#pragma once
// The seam between the mini-app page and the browser engine that shows a bot's mini app. The
// engine lives in a library of its own that only the quillmar program (and its one test) links;
// the program registers its maker at start, and the first mini app opened creates the view. Tests
// give a double.
//
// What a view must hold to: the page gets the launch's `initData` through a script run at
// document creation and nothing else of the app (no channel into the app, no file access, every
// permission refused, an off-the-record profile); a new window, or a navigation to another origin
// than the page's own, is not followed but handed to `leave` (the app's link opener).

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace quillmar {

class MiniAppView {
public:
    virtual ~MiniAppView() = default;
    virtual QWidget *widget() = 0;
    // Loads `url` with `initData` for the page to read as window.Quillmar.initData.
    virtual void load(const QUrl &url, const QString &initData) = 0;
};

struct MiniAppViewHooks {
    std::function<void(const QUrl &)> leave;  // a new window or another origin's address
    std::function<void(bool ok)> loaded;      // the page finished loading
};

using MiniAppViewMaker = std::function<std::unique_ptr<MiniAppView>(QWidget *parent, MiniAppViewHooks hooks)>;

// The maker the program registered; none in a build without the engine (the page then says so).
void setMiniAppViewMaker(MiniAppViewMaker maker);
const MiniAppViewMaker &miniAppViewMaker();

// Why no view can be made in this process (the page shows it in place of the app); none
// registered, or an empty answer, when views can be made.
void setMiniAppViewRefusal(std::function<QString()> refusal);
QString miniAppViewRefusal();

// The script that hands `initData` to the page (a JSON string literal, so no text of it runs).
QString miniAppInitScript(const QString &initData);

// Whether a mini app may be loaded from `url`: https anywhere, or the service's own origin
// (scheme, host and port of `serviceOrigin`), since the page receives the user's login data.
bool miniAppUrlAllowed(const QUrl &url, const QUrl &serviceOrigin);

} // namespace quillmar
