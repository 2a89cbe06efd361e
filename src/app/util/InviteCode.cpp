#include "util/InviteCode.h"

#include <QRegularExpression>

#include <array>

namespace quillmar {

namespace {

// White space is Unicode white space, as in the trimming of the text.
constexpr auto kOptions = QRegularExpression::UseUnicodePropertiesOption;

const std::array<QRegularExpression, 3> &codePatterns()
{
    static const std::array<QRegularExpression, 3> patterns{
        QRegularExpression(QStringLiteral("/\\+([A-Za-z0-9_-]{8,32})"), kOptions),
        QRegularExpression(QStringLiteral("/join/([A-Za-z0-9_-]{8,32})"), kOptions),
        QRegularExpression(QStringLiteral("(?:^|\\s)\\+([A-Za-z0-9_-]{8,32})"), kOptions),
    };
    return patterns;
}

const QRegularExpression &bareCode()
{
    // \A and \z: the whole text, not "up to a final line break" as "$" would allow.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{8,32}\\z"), kOptions);
    return pattern;
}

} // namespace

std::optional<QString> inviteCodeFrom(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QRegularExpression &pattern : codePatterns()) {
        const QRegularExpressionMatch match = pattern.match(trimmed);
        if (match.hasMatch())
            return match.captured(1);
    }
    if (bareCode().match(trimmed).hasMatch())
        return trimmed;
    return std::nullopt;
}

} // namespace quillmar
