#pragma once
// A message's row form read from a statement's values in column order, without building a
// DbRow: what the local database reads its pages with.

#include "models/ChatMessage.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <span>

namespace quillmar {

// The row form's column names in the local database's table order, and how many there are.
const QList<QString> &messageRowColumns();
inline constexpr int messageRowColumnCount = 14;
// ChatMessage::fromRow over the row's values in messageRowColumns() order (SQL NULL a null
// QVariant); throws as fromRow does.
ChatMessage messageFromRowValues(std::span<const QVariant> values);

} // namespace quillmar
