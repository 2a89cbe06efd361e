#pragma once
// The mini-app view over Qt WebEngine. The engine lives in a module of its own
// (quillmar-webview.so, next to the program) that is loaded when the first mini app opens, so a
// session that opens none never loads the engine, its GL driver or its threads. Each view has its
// own off-the-record profile (nothing kept on disk), no channel into the app, no file access and
// no permissions; the launch's initData reaches the page in a script run at document creation.
// Navigations that leave the page's origin and new windows are not followed but handed to the
// view's `leave` hook.
//
// Run as root, the engine's sandbox cannot start and the engine would end the whole program: views
// are then refused with a notice in place of the app, unless the sandbox was turned off on purpose
// (QTWEBENGINE_DISABLE_SANDBOX=1, or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS).

#include "screens/miniapp/MiniAppView.h"

#include <QProcessEnvironment>

namespace quillmar {

// Loads the module on the first call; null when it cannot be loaded (the page then says so).
std::unique_ptr<MiniAppView> makeWebMiniAppView(QWidget *parent, MiniAppViewHooks hooks);

// Why the engine cannot run for a process of this user in this environment; empty when it can.
QString webMiniAppViewRefusal(bool asRoot, const QProcessEnvironment &environment);

// Registers makeWebMiniAppView as the app's mini-app view maker and the root check as its
// refusal. Nothing of the engine is loaded here. `module` is the module's file; empty for
// quillmar-webview.so beside the program.
void useWebMiniAppViews(const QString &module = {});

} // namespace quillmar
