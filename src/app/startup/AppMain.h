#pragma once
// The process entry of the app: the host program calls it with its command line.

namespace quillmar {

int appMain(int argc, char **argv);

} // namespace quillmar
