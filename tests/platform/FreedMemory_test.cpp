// Memory a large piece of work freed leaves the process's resident memory when asked, while what
// is still in use stays readable.
#include "platform/FreedMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace quillmar;

namespace {

// VmRSS of /proc/self/status, in kB.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

TEST(FreedMemory, FreedPagesLeaveTheResidentMemoryAndWhatIsInUseStays)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "only the GNU C library hands free pages back on request";
#endif
    ASSERT_GT(residentKb(), 0);
    // 64 MB in small blocks, the way thousands of parsed records come, then one block kept above
    // them: the C library cannot give the freed ones back by shrinking its heap from the top.
    constexpr int kBlocks = 256 * 1024;
    constexpr size_t kBlock = 256;
    std::vector<char *> blocks;
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        auto *block = static_cast<char *>(std::malloc(kBlock));
        ASSERT_TRUE(block);
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    auto *kept = static_cast<char *>(std::malloc(kBlock));
    ASSERT_TRUE(kept);
    std::memset(kept, 7, kBlock);
    for (char *block : blocks)
        std::free(block);
    std::vector<char *>().swap(blocks);

    const qint64 before = residentKb();
    returnFreedMemory();
    const qint64 after = residentKb();
    EXPECT_LT(after, before - 32 * 1024) << "before " << before << " kB, after " << after << " kB";
    for (size_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(kept[i], 7);
    std::free(kept);
}
