// The quillmar program: hands its command line to the app and returns its exit code.
#include "root/AppMain.h"
#include "webview/WebMiniAppView.h"

int main(int argc, char **argv)
{
    quillmar::useWebMiniAppViews(); // before the application object: the engine needs shared contexts
    return quillmar::appMain(argc, argv);
}
