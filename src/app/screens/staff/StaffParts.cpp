/*
 * Turns a service failure into one line of text, treating empty detail as missing.
 */
#include "screens/staff/StaffParts.h"

#include "api/ApiException.h"

namespace quillmar::staff {

QString failureOf(const ApiException &error)
{
    return error.detail && !error.detail->isEmpty() ? *error.detail : error.code;
}

} // namespace quillmar::staff
