#pragma once
// One output a call's sound can play through (earpiece, loudspeaker, wired headset, a Bluetooth
// device), the builders that make the list from what the platform reports, and the two rules
// that choose a route by themselves: at the start of a call's media, and when a headset appears
// during it.

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quillmar {

// A "devices" answer with a wrongly typed field: the whole answer is unusable.
class AudioRouteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioRoute {
    QString kind; // "bluetooth", "wired-headset", "earpiece" or "speaker"
    QString name; // the label shown
    QJsonValue id = QJsonValue(QJsonValue::Undefined); // the platform's device id; absent when undefined
    bool wearable = false;

    // "bluetooth:<id>" for a Bluetooth device with an id, else the kind.
    QString key() const;
    bool isHeadset() const;
    bool hasId() const { return !id.isUndefined() && !id.isNull(); }
    bool operator==(const AudioRoute &) const = default;

    // One device as the platform describes it.
    struct Device {
        QJsonValue device = QJsonValue(QJsonValue::Undefined); // becomes the route's id
        QString id;                                             // the route kind the platform reports
        QString label;
        std::optional<bool> wearable;
    };
    // An output of the media stack's enumeration: its device id and label.
    struct Output {
        QString id;
        QString label;
    };

    // The kinds in their sort order.
    static const QStringList &kinds();
    // The phone bridge's "devices" answer: a list of maps. Not a list: no routes; an element
    // that is no map or whose "kind" is no text is skipped; a "name" that is no text or a
    // "wearable" that is no truth value throws AudioRouteError.
    static QList<AudioRoute> fromNative(const QJsonValue &answer);
    // The media stack's outputs: only a device whose id is itself a kind becomes a route.
    static QList<AudioRoute> from(const QList<Output> &outputs);
    // Sorted by kind, the first of each key kept.
    static QList<AudioRoute> fromDevices(const QList<Device> &devices);
    // The route for the start of the media: the first headset that is no wearable, else the
    // earpiece (when there is one and the loudspeaker is not preferred), else "speaker".
    static QString startFor(const QList<AudioRoute> &routes, bool preferSpeaker);
    // The key of a headset (no wearable) in `after` that `before` did not have.
    static std::optional<QString> justConnected(const QList<AudioRoute> &before, const QList<AudioRoute> &after);
    // Whether a Bluetooth label names a watch or a band.
    static bool looksWearable(const QString &label);
};

} // namespace quillmar
