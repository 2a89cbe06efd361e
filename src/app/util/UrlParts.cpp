#include "util/UrlParts.h"

#include <QUrl>

namespace quillmar::url {

QString encodeSegment(const QString &text)
{
    // toPercentEncoding keeps letters, digits and -._~ as they are; the rest of the characters
    // that a URI component may carry unencoded are added here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString segment(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        throw SegmentError("\"" + text.toStdString() + "\" cannot be a path segment");
    return encodeSegment(text);
}

QString formValue(const QString &text)
{
    // Blanks are left out of the encoding first, then written as "+"; a plus sign in the text is
    // percent-encoded, so the two never meet.
    QByteArray encoded = QUrl::toPercentEncoding(text, " ");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

} // namespace quillmar::url
