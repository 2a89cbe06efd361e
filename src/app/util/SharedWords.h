#pragma once
// One shared copy of the short words that thousands of records repeat (a chat's type, a member's
// role, a message's kind): a record decoded from JSON holds the shared copy, not an allocation
// of its own. Other text is returned as it is.

#include <QString>

namespace quillmar {

QString sharedWord(QString text);

} // namespace quillmar
