#include "platform/PhoneAuth.h"

#include <map>

namespace quillmar {

PhoneAuth &PhoneAuth::forSlot(const QString &slot)
{
    static std::map<QString, PhoneAuth> facades;
    return facades[slot];
}

} // namespace quillmar
