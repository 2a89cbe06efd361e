#pragma once
// Readers of formats the first screen never reads: chat exports that come as a zip archive
// (libzip, which brings in OpenSSL's libcrypto and bzip2) and QR codes in camera pictures (ZXing).
// They live in a module of their own (libquillmar-codecs.so, beside libquillmar-core.so) that
// nothing links into the program: it is loaded the first time one of them is used, so a start
// that opens no archive and scans no code maps none of those libraries. Any thread may call them.

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

class QImage;

namespace quillmar {

namespace exportarchive {
struct Limits;
struct Outcome;
} // namespace exportarchive

class Codecs {
public:
    virtual ~Codecs() = default;

    // See exportarchive::unpack.
    virtual exportarchive::Outcome unpackArchive(const QString &path, const exportarchive::Limits &limits) = 0;
    // See readQrCodes (media/QrScanner.h).
    virtual QList<std::optional<QString>> readQrCodes(const QImage &picture) = 0;
};

// The module could not be loaded (missing, or one of its libraries is); the text says why.
class CodecsMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the module on the first call and keeps it for the process. Throws CodecsMissing.
Codecs &codecs();
// Whether the module was loaded in this process.
bool codecsLoaded();

} // namespace quillmar
