// The codecs module's QR reader, over ZXing-cpp.
#include "media/QrReader.h"

#include <ZXing/ReadBarcode.h>

namespace quillmar {

QList<std::optional<QString>> readQrCodesWithZxing(const QImage &picture)
{
    QList<std::optional<QString>> codes;
    if (picture.isNull())
        return codes;
    // One byte per pixel, as ImageFormat::Lum expects. The view only points into these pixels, so
    // this image has to outlive it.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The row stride is passed because QImage pads rows to four bytes: a picture 101 pixels wide
    // has rows of 104 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::string text = result.text();
        // A code without text still gets its entry, so the caller can tell it from a picture with
        // no code.
        if (text.empty())
            codes.append(std::nullopt);
        else
            codes.append(QString::fromStdString(text));
    }
    return codes;
}

} // namespace quillmar
