#pragma once
// The floating quick-video player, as the media side sees it: one process-wide object, made at
// first use. Playing a voice or audio item closes it, so only one thing plays at a time. The
// floating player itself is not built yet: nothing floats, and close() only tells the layer that
// would show it (FloatingNoteLayer) to let it go.

#include <QObject>

namespace quillmar {

class FloatingNote : public QObject {
    Q_OBJECT
public:
    static FloatingNote &instance();

    bool isOpen() const { return false; }
    void close();

Q_SIGNALS:
    void closeAsked();

private:
    FloatingNote() = default;
};

} // namespace quillmar
