// The codecs module's entry: the zip reader over libzip and the QR reader over ZXing-cpp.
#include "media/QrReader.h"
#include "platform/Codecs.h"
#include "state/ExportArchiveZip.h"

namespace quillmar {

namespace {

class SystemCodecs : public Codecs {
public:
    exportarchive::Outcome unpackArchive(const QString &path, const exportarchive::Limits &limits) override
    {
        return exportarchive::unpackZip(path, limits);
    }
    QList<std::optional<QString>> readQrCodes(const QImage &picture) override
    {
        return readQrCodesWithZxing(picture);
    }
};

} // namespace

} // namespace quillmar

// Resolved by codecs() when the module is loaded.
extern "C" __attribute__((visibility("default"))) quillmar::Codecs *quillmarCodecs()
{
    static quillmar::SystemCodecs made;
    return &made;
}
