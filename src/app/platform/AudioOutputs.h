#pragma once
// The system's audio output devices as the media stack lists them, and the news of a change.

#include <QList>
#include <QObject>
#include <QString>

namespace quillmar {

struct AudioOutputDevice {
    QString id;
    QString label;
};

class AudioOutputs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<AudioOutputDevice> list() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace quillmar
