#pragma once
// Putting outside values into request URLs without letting them change the request's shape.
//
// Every value that goes into a path is one segment: UTF-8, and every byte other than letters,
// digits and -_.!~*'() percent-encoded, so "/", "?", "#", "%" and blanks stay inside it. Every
// query value is form-encoded: the same UTF-8 percent-encoding over letters, digits and -_.~, with
// a blank written as "+" (a plus sign itself becomes "%2B"). Ids typed as integers are written in
// decimal by the callers and need neither.

#include <QString>

#include <stdexcept>

namespace quillmar::url {

// Thrown before anything is sent when a value cannot be a single path segment.
class SegmentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// `text` as one percent-encoded path segment. An empty text, "." and ".." cannot name one
// (URL parsers drop or resolve them, even when written as %2E), so they throw SegmentError.
QString segment(const QString &text);

// The percent-encoding of segment() without its check, for ids a holder has already checked
// (isSafeId) or whose record marks them unusable.
QString encodeSegment(const QString &text);

// `text` form-encoded as a query value.
QString formValue(const QString &text);

} // namespace quillmar::url
