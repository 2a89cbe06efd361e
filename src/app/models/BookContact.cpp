/*
 * Writes the contact as an object with name and phone.
 */
#include "models/BookContact.h"

namespace quillmar {

QJsonObject BookContact::toJson() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("phone"), phone}};
}

} // namespace quillmar
