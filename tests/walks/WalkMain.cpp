// The walks' main. A walk owns process-wide state (its display and buses in the environment,
// the accessibility library's connection), so each walk runs in a process of its own: ctest
// starts one walk per process, and a hand run of several has this main start itself once per walk.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The walks the command line selects, as "Suite.Name" (asked of this program's own listing).
std::vector<std::string> selectedWalks(int argc, char **argv)
{
    std::string command = "'" + std::string(argv[0]) + "' --gtest_list_tests";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_filter=", 0) == 0)
            command += " '" + std::string(argv[i]) + "'";
    std::vector<std::string> walks;
    FILE *listing = ::popen(command.c_str(), "r");
    if (!listing)
        return walks;
    char line[1024];
    std::string suite;
    while (std::fgets(line, sizeof line, listing)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text.empty())
            continue;
        if (text[0] != ' ') {
            suite = text;
            continue;
        }
        const std::size_t start = text.find_first_not_of(' ');
        const std::size_t end = text.find_first_of(" #", start);
        walks.push_back(suite + text.substr(start, end - start));
    }
    ::pclose(listing);
    return walks;
}

} // namespace

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string(argv[i]) == "--gtest_list_tests";
    if (listing || std::getenv("QUILLMAR_ONE_WALK")) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    const std::vector<std::string> walks = selectedWalks(argc, argv);
    if (walks.size() <= 1) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    int passed = 0, failed = 0;
    for (const std::string &walk : walks) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QUILLMAR_ONE_WALK", "1", 1);
            const std::string filter = "--gtest_filter=" + walk;
            ::execl(argv[0], argv[0], filter.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (pid > 0)
            ::waitpid(pid, &status, 0);
        const bool ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        (ok ? passed : failed) += 1;
        if (!ok)
            std::printf("walk failed: %s\n", walk.c_str());
    }
    std::printf("walks: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
