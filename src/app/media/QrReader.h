#pragma once
// In the codecs module only (platform/Codecs.h): the QR reader behind readQrCodes.

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

QList<std::optional<QString>> readQrCodesWithZxing(const QImage &picture);

} // namespace quillmar
