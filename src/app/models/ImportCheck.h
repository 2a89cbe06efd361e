#pragma once
// Whether an exported chat may be imported into a chat of the service, and why not.

#include <QString>

namespace quillmar {

struct ImportCheck {
    bool ok = false;
    QString reason; // shown to the user as it is

    bool operator==(const ImportCheck &) const = default;
};

} // namespace quillmar
