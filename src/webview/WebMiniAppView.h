#pragma once
// The mini-app view over Qt WebEngine: linked only into the quillmar program and its test, so
// the app library and every other test stay free of the browser engine. Each view has its own
// off-the-record profile (nothing kept on disk), no channel into the app, no file access and no
// permissions; the launch's initData reaches the page in a script run at document creation.
// Navigations that leave the page's origin and new windows are not followed but handed to the
// view's `leave` hook.

#include "screens/miniapp/MiniAppView.h"

namespace quillmar {

std::unique_ptr<MiniAppView> makeWebMiniAppView(QWidget *parent, MiniAppViewHooks hooks);

// Registers makeWebMiniAppView as the app's mini-app view maker. Call before the application
// object exists (it also sets the shared-context attribute the engine needs).
void useWebMiniAppViews();

} // namespace quillmar
