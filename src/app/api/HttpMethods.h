#pragma once
// The HTTP methods the operations use, as the texts _request takes.

#include <QString>

namespace quillmar {

inline const QString kGet = QStringLiteral("GET");
inline const QString kPost = QStringLiteral("POST");
inline const QString kPut = QStringLiteral("PUT");
inline const QString kPatch = QStringLiteral("PATCH");
inline const QString kDelete = QStringLiteral("DELETE");

} // namespace quillmar
