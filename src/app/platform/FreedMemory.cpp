/*
 * Trims the C library's heap, either at once or on the global thread pool, where an atomic flag
 * admits one run at a time.
 */
#include "platform/FreedMemory.h"

#include <QThreadPool>

#include <atomic>
#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillmar {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void returnFreedMemorySoon()
{
    static std::atomic_bool running{false};
    if (running.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        returnFreedMemory();
        // Reopens the gate for later calls.
        running = false;
    });
}

} // namespace quillmar
