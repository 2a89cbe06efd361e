#pragma once
// Which build of the client sends a request, and from which device: the client headers.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <utility>

namespace quillmar {

class ClientInfo {
public:
    using Headers = QList<std::pair<QByteArray, QString>>;

    static QString appVersion(); // "1.59.75", also sent as "v" in diagnostic events

    // The headers every request of the pipeline adds, in this order. Until load() finishes they
    // are "X-App-Version" and "X-Platform" = the operating system's own name.
    static const Headers &headers();
    static const QString &deviceName(); // phone only
    static const QString &deviceKey();  // phone only: letters and digits

    // Prepares the headers once at start-up; never fails.
    static QCoro::Task<> load();
    // Back to the values before load() (start-up of a fresh process; tests).
    static void reset();

    // Printable ASCII only (0x20 to 0x7E), blanks at both ends removed.
    static QString _ascii(const QString &text);
    // The operating system's name in lower case ("linux" here). The desktop still says
    // "Windows" in its headers: the service relies on that value.
    static QString _fallbackOs();
};

} // namespace quillmar
