#pragma once
// A fresh desktop sign-in QR code: what to draw and the handle to wait with.

#include <QJsonObject>
#include <QString>

namespace quillmar {

struct DesktopQr {
    qint64 expiresIn = 0; // seconds
    QString qr;           // the content to draw; the approving phone takes the QR token from it
    QString secret;       // the desktop's handle for desktopQrWait

    // Throws json::TypeError without "qr", "secret" or a number "expires_in" (fraction truncated).
    static DesktopQr fromJson(const QJsonObject &json);

    bool operator==(const DesktopQr &) const = default;
};

} // namespace quillmar
