#pragma once
// Hands a text, or a file with a text, to the system's share sheet. One layer serves the process;
// tests install a fake. The desktop has no share sheet: there the text (with a file: the file as a
// URI list, the text beside it as plain text) goes on the clipboard instead, and the caller says
// so.

#include <QString>

class QMimeData;

namespace quillmar {

class ShareLayer {
public:
    enum class Outcome { shared, copied };
    virtual ~ShareLayer() = default;
    virtual Outcome share(const QString &text) = 0;
    virtual Outcome shareFile(const QString &text, const QString &path, const QString &mime) = 0;
};

// What the desktop puts on the clipboard for a shared file: the file's address as a URI list and
// the text as plain text.
QMimeData *fileShareData(const QString &text, const QString &path);

// The layer in use: the clipboard one unless one was installed.
ShareLayer &shareLayer();
// Installs `layer` (not owned; nullptr restores the clipboard one).
void setShareLayer(ShareLayer *layer);

} // namespace quillmar
