#pragma once
// Reads a QR code back from a picture with ZXing-cpp, the way a phone's scanner would.

#include <QByteArray>
#include <QImage>

#include <ZXing/ReadBarcode.h>

#include <string>

namespace quillmar::test {

struct QrReading {
    bool found = false;
    QByteArray bytes;    // the content exactly as encoded
    std::string ecLevel; // "L", "M", "Q" or "H"
};

inline QrReading readQr(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    QrReading reading;
    reading.found = result.isValid();
    if (reading.found) {
        const ZXing::ByteArray &bytes = result.bytes();
        reading.bytes = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        reading.ecLevel = result.ecLevel();
    }
    return reading;
}

} // namespace quillmar::test
