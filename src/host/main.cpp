// The quillmar program: hands its command line to the app and returns its exit code.
#include "root/AppMain.h"
#include "webview/WebMiniAppView.h"

int main(int argc, char **argv)
{
    quillmar::useWebMiniAppViews(); // the engine itself is loaded when the first mini app opens
    return quillmar::appMain(argc, argv);
}
