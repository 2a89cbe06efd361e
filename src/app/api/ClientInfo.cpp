/*
 * Keeps one process-wide set of client headers, with the device's name and key beside it. Starting
 * values exist from the first access, so readers need not wait for load(). On the desktop load()
 * builds the headers from the computer name; otherwise it asks the host channel for a device
 * description and replaces the headers only once the whole answer has been read.
 */
#include "api/ClientInfo.h"

#include "platform/HostChannel.h"
#include "platform/Platform.h"

#include <QSysInfo>
#include <QVariantMap>

namespace quillmar {

namespace {

struct State {
    ClientInfo::Headers headers;
    QString deviceName;
    QString deviceKey;
};

ClientInfo::Headers initialHeaders()
{
    return {{"X-App-Version", ClientInfo::appVersion()}, {"X-Platform", ClientInfo::_fallbackOs()}};
}

State &state()
{
    // Built on first use, so the order in which static objects are initialised does not matter.
    static State instance{initialHeaders(), {}, {}};
    return instance;
}

QString lettersAndDigits(const QString &text)
{
    QString kept;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, since QChar's own letter test would also accept accented letters:
        // "é-7B" becomes "7B".
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            kept.append(c);
    }
    return kept;
}

} // namespace

QString ClientInfo::appVersion()
{
    return QStringLiteral(QUILLMAR_APP_VERSION);
}

const ClientInfo::Headers &ClientInfo::headers() { return state().headers; }
const QString &ClientInfo::deviceName() { return state().deviceName; }
const QString &ClientInfo::deviceKey() { return state().deviceKey; }

void ClientInfo::reset()
{
    // Assigns into the same object, so references handed out earlier stay valid but show the new
    // values.
    state() = State{initialHeaders(), {}, {}};
}

QString ClientInfo::_ascii(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            kept.append(c);
    }
    // Trimming comes last because dropping a character can expose a blank: "Ana é" becomes "Ana".
    return kept.trimmed();
}

QString ClientInfo::_fallbackOs()
{
    return QSysInfo::kernelType().toLower();
}

QCoro::Task<> ClientInfo::load()
{
    State &s = state();
    if (isDesktop()) {
        s.headers = {{"X-App-Version", appVersion()},
                     {"X-Device", _ascii(computerName())},
                     {"X-Platform", QStringLiteral("Windows")}};
        co_return;
    }
    try {
        const QVariant answer = co_await HostChannel::invoke(QStringLiteral("quillmar/notifications"),
                                                             QStringLiteral("device"));
        if (!answer.isValid() || answer.isNull())
            co_return;
        if (answer.typeId() != QMetaType::QVariantMap)
            co_return;
        const QVariantMap device = answer.toMap();
        // A missing or null entry lets the caller choose a default; any other non-text value
        // throws to the catch below.
        const auto text = [&device](const char *key) -> std::optional<QString> {
            const QVariant value = device.value(QLatin1String(key));
            if (!value.isValid() || value.isNull())
                return std::nullopt;
            if (value.typeId() != QMetaType::QString)
                throw std::runtime_error("device description is not text");
            return value.toString();
        };
        s.deviceName = _ascii(text("name").value_or(QString()));
        s.deviceKey = lettersAndDigits(text("key").value_or(QString()));
        Headers next{{"X-App-Version", appVersion()},
                     {"X-Device", s.deviceName},
                     {"X-Platform", _ascii(text("os").value_or(_fallbackOs()))}};
        // A key with no letters or digits, such as "--", adds no header.
        if (!s.deviceKey.isEmpty())
            next.append({"X-Device-Key", s.deviceKey});
        s.headers = std::move(next);
    } catch (...) {
        // The device description is optional: the earlier headers stay.
    }
}

} // namespace quillmar
