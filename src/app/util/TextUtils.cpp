#include "util/TextUtils.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace quillmar {

namespace {

constexpr qsizetype kMaxEmojiTextLength = 64;
constexpr int kMaxEmojiCount = 3;
constexpr QChar kKeycap(0x20E3);

// One emoji inside a user-perceived character: a character shown as emoji by default, a
// pictograph asking for emoji presentation with U+FE0F, a flag (two regional indicators), or
// the enclosing keycap mark.
const QRegularExpression &emoji()
{
    static const QRegularExpression expression(
        QStringLiteral("\\p{Emoji_Presentation}"
                       "|\\p{Extended_Pictographic}\\x{FE0F}"
                       "|[\\x{1F1E6}-\\x{1F1FF}]{2}"
                       "|\\x{20E3}"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression &letters()
{
    static const QRegularExpression expression(QStringLiteral("[\\p{L}\\p{N}]"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

bool onlySpace(QStringView cluster)
{
    for (QChar c : cluster) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

int emojiOnlyCount(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The length bound comes before any segmentation: this runs for every text bubble.
    if (trimmed.isEmpty() || trimmed.size() > kMaxEmojiTextLength)
        return 0;

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(trimmed).sliced(start, end - start);
        start = end;
        if (onlySpace(cluster))
            continue;
        if (!emoji().match(cluster).hasMatch())
            return 0;
        // A keycap holds a digit, "#" or "*" but is an emoji all the same.
        if (letters().match(cluster).hasMatch() && !cluster.contains(kKeycap))
            return 0;
        if (++count > kMaxEmojiCount)
            return 0;
    }
    return count;
}

QString clock12(QTime time, bool seconds)
{
    const int hour = time.hour();
    const int shownHour = hour % 12 == 0 ? 12 : hour % 12;
    QString text = QString::number(shownHour) + QLatin1Char(':') + two(time.minute());
    if (seconds)
        text += QLatin1Char(':') + two(time.second());
    text += hour >= 12 ? QLatin1String(" PM") : QLatin1String(" AM");
    return text;
}

QString clock12(const QDateTime &time, bool seconds)
{
    return clock12(time.time(), seconds);
}

QString two(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

bool isJsSpace(char16_t c)
{
    switch (c) {
    case u'\t': case u'\n': case 0x0B: case u'\f': case u'\r': case u' ': case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString jsTrimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isJsSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isJsSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace quillmar
