#pragma once
// The player of voice and audio messages. This class is the inert player (nothing plays); the
// media subsystem replaces it.

#include <QObject>

namespace quillmar {

class VoicePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool playing() const { return false; }

Q_SIGNALS:
    void changed();
};

} // namespace quillmar
