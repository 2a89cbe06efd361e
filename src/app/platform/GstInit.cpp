#include "platform/GstInit.h"

#include <mutex>

namespace quillmar {

void ensureGstreamer()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

} // namespace quillmar
