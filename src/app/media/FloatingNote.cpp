#include "media/FloatingNote.h"

namespace quillmar {

FloatingNote &FloatingNote::instance()
{
    static FloatingNote *note = new FloatingNote(); // kept until the process ends
    return *note;
}

void FloatingNote::close()
{
    Q_EMIT closeAsked();
}

} // namespace quillmar
