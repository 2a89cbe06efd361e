/*
 * Builds the login value from one required text key, throwing without it.
 */
#include "models/PhoneLogin.h"

#include "util/Json.h"

namespace quillmar {

PhoneLogin PhoneLogin::fromJson(const QJsonObject &json)
{
    return PhoneLogin{.token = json::requireString(json, "token")};
}

} // namespace quillmar
