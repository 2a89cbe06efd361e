/*
 * Turns device reports from two sources into one sorted list of call outputs and picks a route
 * from such a list. fromNative() and from() only translate their input into Device records;
 * fromDevices() then filters, names, deduplicates and sorts them. startFor() and justConnected()
 * work on finished lists and answer with a key, so a device has to keep its key from one report to
 * the next. No state is kept between calls.
 */
#include "calls/AudioRoute.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quillmar {

const QStringList &AudioRoute::kinds()
{
    // This order also sets the preference in startFor(): a Bluetooth headset comes before a wired
    // one.
    static const QStringList order{QStringLiteral("bluetooth"), QStringLiteral("wired-headset"),
                                   QStringLiteral("earpiece"), QStringLiteral("speaker")};
    return order;
}

QString AudioRoute::key() const
{
    if (kind == QLatin1String("bluetooth") && hasId()) {
        // 17 significant digits keep different numbers apart, and 7 still gives "bluetooth:7". The
        // number 7 and the text "7" share one key. Lists and objects fall back to compact JSON.
        const QString text = id.isDouble() ? QString::number(id.toDouble(), 'g', 17)
                             : id.isString() ? id.toString()
                             : id.isBool()   ? (id.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                             : QString::fromUtf8(QJsonDocument::fromVariant(id.toVariant()).toJson(QJsonDocument::Compact));
        return kind + QLatin1Char(':') + text;
    }
    return kind;
}

bool AudioRoute::isHeadset() const
{
    return kind == QLatin1String("bluetooth") || kind == QLatin1String("wired-headset");
}

bool AudioRoute::looksWearable(const QString &label)
{
    // The \b marks limit short words to whole ones: "Sport Band" matches, "Headband" does not.
    // "watch" has none and also matches inside a longer word.
    static const QRegularExpression pattern(
        QStringLiteral("watch|\\bband\\b|colorfit|noisefit|amazfit|\\bgt[sr]\\b|fire.?boltt|smart ?watch|\\bfit\\b|xtend|"
                       "\\bwave\\b|gear s|galaxy fit|mi band|redmi band|smart band|fitbit|garmin|huawei band|honor band|reflex"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(label.trimmed()).hasMatch();
}

QList<AudioRoute> AudioRoute::fromNative(const QJsonValue &answer)
{
    if (!answer.isArray())
        return {};
    QList<Device> devices;
    for (const QJsonValue &entry : answer.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject map = entry.toObject();
        const QJsonValue kind = map.value(QStringLiteral("kind"));
        if (!kind.isString())
            continue;
        Device device;
        // The reported kind goes into Device::id, the reported id into Device::device below.
        // Whether the kind is a known one is checked later in fromDevices(), so a wrongly typed
        // name throws even for an unknown kind.
        device.id = kind.toString();
        const QJsonValue name = map.value(QStringLiteral("name"));
        if (!name.isUndefined() && !name.isNull()) {
            if (!name.isString())
                throw AudioRouteError("a device's name is not a text");
            device.label = name.toString();
        }
        const QJsonValue wearable = map.value(QStringLiteral("wearable"));
        if (!wearable.isUndefined() && !wearable.isNull()) {
            if (!wearable.isBool())
                throw AudioRouteError("a device's wearable flag is not a truth value");
            device.wearable = wearable.toBool();
        }
        if (map.contains(QStringLiteral("id")))
            device.device = map.value(QStringLiteral("id"));
        devices << device;
    }
    return fromDevices(devices);
}

QList<AudioRoute> AudioRoute::from(const QList<Output> &outputs)
{
    QList<Device> devices;
    // Without a platform id every Bluetooth output has the key "bluetooth", so at most one of them
    // survives fromDevices().
    for (const Output &output : outputs)
        devices << Device{QJsonValue(QJsonValue::Undefined), output.id, output.label, std::nullopt};
    return fromDevices(devices);
}

QList<AudioRoute> AudioRoute::fromDevices(const QList<Device> &devices)
{
    QList<AudioRoute> added;
    QStringList keys;
    for (const Device &device : devices) {
        if (!kinds().contains(device.id))
            continue;
        AudioRoute route;
        route.kind = device.id;
        const QString label = device.label.trimmed();
        const bool bluetooth = route.kind == QLatin1String("bluetooth");
        // A reported flag of false does not overrule the label: a Bluetooth device called "My
        // Watch" is a wearable either way.
        route.wearable = bluetooth && (device.wearable.value_or(false) || looksWearable(label));
        if (route.kind == QLatin1String("wired-headset"))
            route.name = QStringLiteral("Headphones");
        else if (route.kind == QLatin1String("speaker"))
            route.name = QStringLiteral("Speaker");
        else if (route.kind == QLatin1String("earpiece"))
            route.name = QStringLiteral("Earpiece");
        else
            route.name = label.isEmpty() || label.compare(QLatin1String("bluetooth"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("Bluetooth headset")
                             : label;
        // Must be set before key() is called, as a Bluetooth key includes the id.
        route.id = device.device;
        if (keys.contains(route.key()))
            continue; // the first one wins
        keys << route.key();
        added << route;
    }
    // One pass per kind keeps the reported order within a kind.
    QList<AudioRoute> sorted;
    for (const QString &kind : kinds()) {
        for (const AudioRoute &route : added) {
            if (route.kind == kind)
                sorted << route;
        }
    }
    return sorted;
}

QString AudioRoute::startFor(const QList<AudioRoute> &routes, bool preferSpeaker)
{
    for (const AudioRoute &route : routes) {
        if (route.isHeadset() && !route.wearable)
            return route.key();
    }
    if (!preferSpeaker) {
        for (const AudioRoute &route : routes) {
            if (route.kind == QLatin1String("earpiece"))
                return QStringLiteral("earpiece");
        }
    }
    // Returned even when the list is empty or holds no speaker, so the caller gets a key in any
    // case.
    return QStringLiteral("speaker");
}

std::optional<QString> AudioRoute::justConnected(const QList<AudioRoute> &before, const QList<AudioRoute> &after)
{
    for (const AudioRoute &route : after) {
        if (!route.isHeadset() || route.wearable)
            continue;
        // Keys are compared, so a device that only changed its name is not new.
        const bool known = std::any_of(before.begin(), before.end(),
                                       [&](const AudioRoute &old) { return old.key() == route.key(); });
        if (!known)
            return route.key();
    }
    return std::nullopt;
}

} // namespace quillmar
