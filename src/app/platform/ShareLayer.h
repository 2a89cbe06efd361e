#pragma once
// Hands a text to the system's share sheet. One layer serves the process; tests install a fake.
// The desktop has no share sheet: there the text goes on the clipboard instead, and the caller
// says so.

#include <QString>

namespace quillmar {

class ShareLayer {
public:
    enum class Outcome { shared, copied };
    virtual ~ShareLayer() = default;
    virtual Outcome share(const QString &text) = 0;
};

// The layer in use: the clipboard one unless one was installed.
ShareLayer &shareLayer();
// Installs `layer` (not owned; nullptr restores the clipboard one).
void setShareLayer(ShareLayer *layer);

} // namespace quillmar
