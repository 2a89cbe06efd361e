// The quillmar program: hands its command line to the app and returns its exit code.
#include "startup/AppMain.h"

int main(int argc, char **argv)
{
    return quillmar::appMain(argc, argv);
}
