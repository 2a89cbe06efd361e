#include "screens/bots/BotCommandText.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillmar {

namespace {

// Every character JavaScript's \s takes: tab, line tab, form feed, space, no-break space, the
// byte-order mark, the space separators and the line terminators. (PCRE's own \s misses some of
// them and takes U+0085, which JavaScript does not.)
const QString kBlank = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
// JavaScript's ".": anything but a line terminator.
const QString kAnyOnLine = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");

const QRegularExpression &linePattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A%1*/?([A-Za-z0-9_]+)%1*[-\\x{2013}\\x{2014}]%1*(%2+)\\z")
                                                .arg(kBlank, kAnyOnLine));
    return pattern;
}

QString trimBlanks(const QString &text)
{
    static const QRegularExpression ends(QStringLiteral("\\A%1+|%1+\\z").arg(kBlank));
    return QString(text).remove(ends);
}

} // namespace

const QString kBotCommandExample
    = QStringLiteral("Each line: command - description (e.g. \"weather - Today's forecast\")");

QString botCommandsText(const QList<BotCommandInfo> &commands)
{
    QStringList lines;
    for (const BotCommandInfo &command : commands)
        lines << command.command + QStringLiteral(" - ") + command.description;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QList<BotCommandInfo>> parseBotCommands(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("\\A[a-z0-9_]{1,32}\\z"));
    QList<BotCommandInfo> commands;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (trimBlanks(line).isEmpty())
            continue;
        const QRegularExpressionMatch match = linePattern().match(line);
        const QString command = match.hasMatch() ? match.captured(1).toLower() : QString();
        const QString description = match.hasMatch() ? trimBlanks(match.captured(2)) : QString();
        if (!word.match(command).hasMatch() || description.isEmpty())
            return std::nullopt;
        commands.append(BotCommandInfo{command, description});
    }
    return commands;
}

} // namespace quillmar
