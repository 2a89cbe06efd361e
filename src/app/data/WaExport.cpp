/*
 * Turns the text of an exported WhatsApp chat into messages, in two passes. parse first collects
 * the lines that open a message, with their date numbers as written, and joins the lines that
 * follow to them. orderOf then looks at all the dates together to decide which number is the day.
 * The second pass gives each message its moment, drops omitted media, deleted messages and empty
 * bodies, and separates file names from text. The remaining methods work on the result or on the
 * file's name and first lines: ids, the chat's title, who the user is, and whether a text is an
 * export.
 */
#include "data/WaExport.h"

#include "util/TextUtils.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quillmar {

namespace {

// JavaScript's "\s": white space (Zs, tab, vertical tab, form feed, U+FEFF) and line terminators.
#define QM_WS R"([\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])"
// JavaScript's ".": anything but a line terminator.
#define QM_DOT R"([^\n\r\x{2028}\x{2029}])"
// toInt depends on this class: subtracting '0' gives a digit's value for ASCII digits, not for
// those of other scripts.
#define QM_D "[0-9]"

// An ASCII literal matched without regard to case the way JavaScript's "i" flag matches it: only
// the ASCII letters fold (PCRE2's Unicode folding would also take "ſ" for "s" and "K" for "k").
QString anyCase(QLatin1String literal)
{
    // "GIF" becomes "[gG][iI][fF]"; characters without case are escaped and stand for themselves.
    QString out;
    for (char c : literal) {
        const char lower = char(std::tolower(static_cast<unsigned char>(c)));
        const char upper = char(std::toupper(static_cast<unsigned char>(c)));
        if (lower != upper) {
            out += QLatin1Char('[');
            out += QLatin1Char(lower);
            out += QLatin1Char(upper);
            out += QLatin1Char(']');
        } else
            out += QRegularExpression::escape(QString(QLatin1Char(c)));
    }
    return out;
}

QRegularExpression compiled(const QString &pattern)
{
    // The patterns are put together from literals, so an invalid one is a programming error and
    // ends the program the first time it is needed.
    QRegularExpression expression(pattern);
    expression.optimize();
    if (!expression.isValid())
        qFatal("export pattern: %s at %lld in %s", qPrintable(expression.errorString()),
               (long long)expression.patternErrorOffset(), qPrintable(pattern));
    return expression;
}

// The possessive runs of white space and the tail cannot change what matches (a run given back
// would leave white space where a digit, a letter or the end is needed); they keep a long line of
// blanks from backtracking through every way of splitting it.
const QRegularExpression &startPattern()
{
    // Groups: 1 first number, 2 separator, 3 middle, 4 last, 5 hour, 6 minute, 7 second, 8 "a" or
    // "p", 9 the rest. "[12/03/2021, 14:05:09] Me: hi" gives 12, "/", 03, 2021, 14, 05, 09,
    // nothing and "Me: hi". The \2 demands the same separator twice, so "12/03.2021" is no date.
    // The layout with a dash, "12/03/21, 2:05 PM - Me: hi", matches too.
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"(^\[?()" QM_D R"({1,4})([./-])()" QM_D R"({1,2})\2()" QM_D R"({1,4}),?)" QM_WS R"(++()" QM_D
        R"({1,2})[:.]()" QM_D R"({2})(?:[:.]()" QM_D R"({2}))?(?:)" QM_WS R"(*+([AaPp])\.?)" QM_WS
        R"(?[Mm]\.?)?\]?)" QM_WS R"(*+(?:[-\x{2013}])" QM_WS R"()?()" QM_DOT R"(*+)\z)"));
    return pattern;
}

const QRegularExpression &omittedPattern()
{
    // Two forms: "<Media omitted>", with up to 40 characters before the word, and a fixed kind
    // without brackets, such as "image omitted". Both must fill the whole body, so a message that
    // merely mentions the words is kept.
    static const QRegularExpression pattern = compiled(
        QStringLiteral("^<([^<>]{0,40})") + anyCase(QLatin1String("omitted")) + QStringLiteral(">\\z|^(?:") +
        anyCase(QLatin1String("image")) + u'|' + anyCase(QLatin1String("video")) + u'|' +
        anyCase(QLatin1String("audio")) + u'|' + anyCase(QLatin1String("sticker")) + u'|' +
        anyCase(QLatin1String("GIF")) + u'|' + anyCase(QLatin1String("document")) + u'|' +
        anyCase(QLatin1String("Contact card")) + QStringLiteral(") ") + anyCase(QLatin1String("omitted")) +
        QStringLiteral("\\z"));
    return pattern;
}

const QRegularExpression &deletedPattern()
{
    // Anchored at both ends: a message that quotes the phrase among other words is not taken for a
    // deleted one.
    static const QRegularExpression pattern =
        compiled(QStringLiteral("^(?:") + anyCase(QLatin1String("This message was deleted")) + QStringLiteral("\\.?|") +
                 anyCase(QLatin1String("You deleted this message")) + QStringLiteral("\\.?)\\z"));
    return pattern;
}

const QRegularExpression &fileAttachedPattern()
{
    // Group 1 is the file name, group 2 the part before its extension. The lazy run goes on past
    // inner dots: "a.b.pdf (file attached)" gives "a.b.pdf" and "a.b".
    static const QRegularExpression pattern =
        compiled(QStringLiteral(R"(^(()" QM_DOT R"({1,200}?)\.[A-Za-z0-9]{2,5}) \(file attached\))"));
    return pattern;
}

const QRegularExpression &attachedPattern()
{
    // Not anchored, unlike the form above: this mark may stand anywhere in the body.
    static const QRegularExpression pattern = compiled(QStringLiteral("<attached: ([^<>]{1,200})>"));
    return pattern;
}

const QRegularExpression &titlePattern()
{
    static const QRegularExpression pattern =
        compiled(QStringLiteral("^") + anyCase(QLatin1String("WhatsApp Chat")) + QStringLiteral(" (?:") +
                 anyCase(QLatin1String("with")) + QStringLiteral("|-)" QM_WS "*(" QM_DOT "+)\\z"));
    return pattern;
}

const QString &editedMark()
{
    static const QString mark = QStringLiteral("<This message was edited>");
    return mark;
}

// Lets cleanLine skip the rebuild for ordinary lines. The characters listed here must be the ones
// cleanLine handles; one added only there would stay in lines that contain no other.
bool needsCleaning(QStringView line)
{
    for (QChar c : line) {
        switch (c.unicode()) {
        case 0x200E: case 0x200F: case 0x202A: case 0x202B: case 0x202C: case 0xFEFF: case 0x202F: case 0xA0:
            return true;
        default:
            break;
        }
    }
    return false;
}

// There is no overflow check; the callers pass groups of at most four digits.
int toInt(QStringView digits)
{
    int value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

enum class Order { dayMonthYear, monthDayYear, yearMonthDay };

// The date numbers keep the order in which they were written, since their meaning is not known
// until orderOf has seen the whole export.
struct StartLine {
    bool system = false;
    int first = 0, middle = 0, last = 0;
    int hour = 0, minute = 0, second = 0;
    char16_t half = 0; // 'a', 'p' or 0
    QString author;
    QString text;
};

struct Moment {
    QDate date;
    int secondsOfDay = 0; // may run past midnight by the carried seconds
    // Seconds on one continuous local scale, used to compare moments with each other. It is not a
    // timestamp, as no time zone enters into it.
    qint64 order() const { return date.toJulianDay() * 86400 + secondsOfDay; }
};

std::optional<Moment> when(const StartLine &line, Order order)
{
    int day = 0, month = 0, year = 0;
    switch (order) {
    case Order::dayMonthYear: day = line.first; month = line.middle; year = line.last; break;
    case Order::monthDayYear: month = line.first; day = line.middle; year = line.last; break;
    case Order::yearMonthDay: year = line.first; month = line.middle; day = line.last; break;
    }
    // "21" means 2021. A three-digit year stays as it is and fails the range check below.
    if (year < 100)
        year += 2000;
    int hour = line.hour;
    // 12 PM stays 12 and 12 AM becomes 0. An hour above 12 with a "p" is left alone, so 14 PM
    // reads as 14.
    if (line.half == u'p' && hour < 12)
        hour += 12;
    else if (line.half == u'a' && hour == 12)
        hour = 0;
    // The orders are tried on real dates, so a month of 13 or the like is an expected answer here
    // and tells orderOf that the order doesn't fit.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || line.minute > 59 || year < 2009 || year > 2100)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt; // 31 April, 30 February
    // 23:59:75 gives 86415, which is 15 seconds into the next day. That is accepted on 30 January
    // and refused on 31 January.
    const int seconds = hour * 3600 + line.minute * 60 + line.second;
    // Seconds above 59 carry; a carry past midnight must stay in the month.
    if (seconds >= 86400 && date.addDays(1).month() != month)
        return std::nullopt;
    return Moment{date, seconds};
}

Order orderOf(const std::vector<StartLine> &lines)
{
    if (lines.empty())
        return Order::dayMonthYear;
    bool firstAbove31 = false, firstAbove12 = false, middleAbove12 = false;
    for (const StartLine &line : lines) {
        firstAbove31 = firstAbove31 || line.first > 31;
        firstAbove12 = firstAbove12 || line.first > 12;
        middleAbove12 = middleAbove12 || line.middle > 12;
    }
    // Must be tested first: a number above 31 is also above 12 and would otherwise be read as a
    // day. One telling line settles the order for the whole export.
    if (firstAbove31)
        return Order::yearMonthDay;
    if (firstAbove12)
        return Order::dayMonthYear;
    if (middleAbove12)
        return Order::monthDayYear;
    // Reached when no number gives the order away. An impossible date costs 2 points and a step
    // back in time 1. For 11/03, 12/03 and 01/04 of one year, day first runs 11 March, 12 March, 1
    // April and costs 0; month first runs 3 November, 3 December, 4 January and costs 1.
    const auto score = [&lines](Order order) {
        qint64 points = 0;
        std::optional<qint64> lastValid;
        for (const StartLine &line : lines) {
            const auto moment = when(line, order);
            if (!moment) {
                points += 2;
                continue;
            }
            const qint64 at = moment->order();
            if (lastValid && at < *lastValid)
                points += 1;
            lastValid = at;
        }
        return points;
    };
    // Month first has to be strictly better; a tie, such as a single 03/04, is read as day first.
    return score(Order::monthDayYear) < score(Order::dayMonthYear) ? Order::monthDayYear : Order::dayMonthYear;
}

// Local date and time to a moment. The zone is asked once per hour of the export, not once per
// message: a long export has thousands of messages in most hours it covers.
class LocalClock {
public:
    Timestamp at(const Moment &moment)
    {
        // Carried seconds can make the quotient 24, which QTime would refuse. For 86415 the hour
        // stays 23 and the 3615 seconds left over lead from 23:00 to 00:00:15 of the next day.
        const int hour = std::min(moment.secondsOfDay / 3600, 23);
        const qint64 key = moment.date.toJulianDay() * 24 + hour;
        auto found = m_hours.constFind(key);
        if (found == m_hours.cend())
            found = m_hours.insert(key, hourStart(moment.date, hour));
        return Timestamp::fromMsecs(*found + qint64(moment.secondsOfDay - hour * 3600) * 1000);
    }

private:
    static qint64 hourStart(QDate date, int hour)
    {
        const QDateTime local(date, QTime(hour, 0), Qt::LocalTime);
        if (local.isValid())
            return local.toMSecsSinceEpoch();
        // An hour the clocks skipped: read it with the offset in force just after.
        const qint64 asUtc = QDateTime(date, QTime(hour, 0), Qt::UTC).toMSecsSinceEpoch();
        return asUtc - qint64(QDateTime::fromMSecsSinceEpoch(asUtc).offsetFromUtc()) * 1000;
    }

    QHash<qint64, qint64> m_hours;
};

// Removes every "<This message was edited>" (any case) with the white space before it, as a
// global replace of "\s*<This message was edited>" would, in one pass.
QString withoutEditedMarks(const QString &text)
{
    const QString &mark = editedMark();
    // Most of the work is avoided for text without "<", which is returned as it came.
    if (!text.contains(u'<'))
        return text;
    qsizetype found = text.indexOf(mark, 0, Qt::CaseInsensitive);
    if (found < 0)
        return text;
    QString out;
    qsizetype copied = 0;
    while (found >= 0) {
        // Qt's case folding is wider than ASCII: keep only what the ASCII fold also matches.
        bool asciiMatch = true;
        for (qsizetype i = 0; i < mark.size() && asciiMatch; ++i) {
            const char16_t a = text.at(found + i).unicode(), b = mark.at(i).unicode();
            asciiMatch = a == b || (a < 128 && std::tolower(int(a)) == std::tolower(int(b)));
        }
        if (!asciiMatch) {
            found = text.indexOf(mark, found + 1, Qt::CaseInsensitive);
            continue;
        }
        qsizetype start = found;
        // Stops at the end of the previous mark, so white space between two marks is taken once
        // and start can't fall behind what was already copied.
        while (start > copied && isJsSpace(text.at(start - 1).unicode()))
            --start;
        out += QStringView(text).mid(copied, start - copied);
        copied = found + mark.size();
        found = text.indexOf(mark, copied, Qt::CaseInsensitive);
    }
    out += QStringView(text).mid(copied);
    return out;
}

// Trims in place: no copy when the text is not shared.
void trimInPlace(QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isJsSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isJsSpace(text.at(end - 1).unicode()))
        --end;
    // Cutting the tail first leaves less to move when the front is removed. In a text of nothing
    // but white space begin reaches the end, and the remove empties it.
    if (end < text.size())
        text.truncate(end);
    if (begin > 0)
        text.remove(0, begin);
}

bool isOmitted(const QString &text)
{
    // The length and the last character are tested before the pattern, as this runs for each
    // message with a valid date. The shortest match, "<omitted>", has 9 characters, so the bound
    // loses nothing.
    if (text.size() < 7)
        return false;
    const char16_t last = text.back().unicode();
    if (last != u'>' && last != u'd' && last != u'D')
        return false;
    // Group 1 belongs to the bracketed form. For "image omitted" its start is -1, and the length
    // test below does not apply.
    const auto match = omittedPattern().match(text);
    if (!match.hasMatch())
        return false;
    // A counted repeat counts UTF-16 units, PCRE2 counts code points.
    return match.capturedStart(1) < 0 || match.capturedLength(1) <= 40;
}

bool isDeleted(const QString &text)
{
    // Both phrases have 24 characters without the final dot, so nothing that could match is turned
    // away. They end in "d", "e" or a dot, which the next test uses.
    if (text.size() < 23)
        return false;
    const char16_t last = text.back().unicode();
    if (last != u'.' && last != u'd' && last != u'D' && last != u'e' && last != u'E')
        return false;
    return deletedPattern().match(text).hasMatch();
}

} // namespace

namespace waexport {

// Direction marks and U+FEFF are removed, and the two no-break spaces become plain ones. Later
// steps look for literal text with plain spaces, such as ": " after the author, and would miss it
// otherwise.
QString cleanLine(QStringView line)
{
    if (!needsCleaning(line))
        return line.toString();
    QString out;
    out.reserve(line.size());
    for (QChar c : line) {
        switch (c.unicode()) {
        case 0x200E: case 0x200F: case 0x202A: case 0x202B: case 0x202C: case 0xFEFF:
            break;
        case 0x202F: case 0xA0:
            out += QLatin1Char(' ');
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString trimmed(QStringView text)
{
    return jsTrimmed(text);
}

} // namespace waexport

WaExport::WaExport(QString title, QList<WaMessage> messages, qint64 omitted)
    : m_title(std::move(title)), m_messages(std::move(messages)), m_omitted(omitted)
{
    QHash<QString, qsizetype> counts;
    QStringList firstSeen;
    // Reads the member, since the parameter has been moved from by now.
    for (const WaMessage &message : std::as_const(m_messages)) {
        if (message.file)
            ++m_withFiles;
        auto found = counts.find(message.name);
        if (found == counts.end()) {
            counts.insert(message.name, 1);
            firstSeen.append(message.name);
        } else {
            ++*found;
        }
    }
    m_authors = firstSeen;
    // Most messages first. The stable sort keeps authors with equal counts in the order they first
    // appeared, so the result doesn't depend on the hash's order.
    std::stable_sort(m_authors.begin(), m_authors.end(),
                     [&counts](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
}

WaExport WaExport::parse(QStringView text, const QString &fileName)
{
    const QRegularExpression &start = startPattern();
    std::vector<StartLine> lines;
    // -1: no current line yet; -2: the current line is a system line.
    qsizetype current = -1;

    qsizetype from = 0;
    // With "<=" the last line is read even without a line break after it. A text that ends in one
    // yields an extra empty line, which the trimming of the body removes again.
    while (from <= text.size()) {
        qsizetype to = text.indexOf(u'\n', from);
        if (to < 0)
            to = text.size();
        QStringView raw = text.mid(from, to - from);
        from = to + 1;
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        QString line = waexport::cleanLine(raw);

        // A start line begins with "[" or a digit; everything else continues the current line.
        const bool mayStart = !line.isEmpty() && (line.front() == u'[' || (line.front() >= u'0' && line.front() <= u'9'));
        // Matched over a view: the match holds no reference to the line, which can then become the
        // message's text without a copy.
        const QRegularExpressionMatch match = mayStart ? start.match(QStringView(line)) : QRegularExpressionMatch();
        if (match.hasMatch()) {
            const QStringView rest = match.capturedView(9);
            QStringView author;
            QStringView said;
            bool hasAuthor = false;
            // The first ": " ends the author, so later ones stay in the text. A rest that merely
            // ends in ":" is an author whose text is empty or follows on the next lines.
            const qsizetype colon = rest.indexOf(QLatin1String(": "));
            if (colon >= 0) {
                author = rest.left(colon);
                said = rest.mid(colon + 2);
                hasAuthor = colon > 0;
            } else if (rest.endsWith(u':')) {
                author = rest.chopped(1);
                hasAuthor = true;
            }
            const QString name = hasAuthor ? waexport::trimmed(author) : QString();
            // Without a usable name this is a notice of the chat itself. Setting -2 also discards
            // the lines that continue it, which would otherwise be added to the message before.
            if (name.isEmpty() || name.size() > 80) {
                current = -2;
                continue;
            }
            StartLine recorded;
            recorded.first = toInt(match.capturedView(1));
            recorded.middle = toInt(match.capturedView(3));
            recorded.last = toInt(match.capturedView(4));
            recorded.hour = toInt(match.capturedView(5));
            recorded.minute = toInt(match.capturedView(6));
            recorded.second = match.capturedLength(7) > 0 ? toInt(match.capturedView(7)) : 0;
            if (match.capturedLength(8) > 0)
                recorded.half = match.capturedView(8).at(0).toLower().unicode();
            recorded.author = name;
            // The text is the tail of the line: cut in place rather than copied.
            const qsizetype saidFrom = said.isNull() ? line.size() : said.data() - line.constData();
            // author and said are views into this line's buffer. The name is already copied and
            // the offset computed, so the line can be moved now, and neither view may be read
            // afterwards.
            recorded.text = std::move(line);
            recorded.text.remove(0, saidFrom);
            lines.push_back(std::move(recorded));
            current = qsizetype(lines.size()) - 1;
            continue;
        }
        if (current >= 0) {
            // Looked up by index for each line, since a push_back may move the elements and would
            // leave a kept reference dangling.
            QString &into = lines[size_t(current)].text;
            into += u'\n';
            into += line;
        }
    }

    const Order order = orderOf(lines);
    LocalClock clock;
    QList<WaMessage> messages;
    messages.reserve(qsizetype(lines.size()));
    qint64 omitted = 0;
    for (StartLine &line : lines) {
        const auto moment = when(line, order);
        // A date that is impossible in the chosen order drops its message, and it is not counted
        // as omitted.
        if (!moment)
            continue;
        QString body = std::move(line.text);
        trimInPlace(body);
        if (isOmitted(body)) {
            ++omitted;
            continue;
        }
        if (isDeleted(body))
            continue;
        std::optional<QString> file;
        // Cheap tests that spare most bodies the searches below. Removing a file mark can only
        // take a "<" away, so hasAngle may be out of date as true but not as false.
        const bool hasOpen = body.contains(u'('), hasAngle = body.contains(u'<');
        if (hasOpen && body.contains(QLatin1String(" (file attached)"))) {
            const auto match = fileAttachedPattern().match(body);
            if (match.hasMatch() && match.capturedLength(2) <= 200) {
                // "photo.jpg (file attached)", a line break and "Look" give the file "photo.jpg"
                // and the body "Look".
                file = waexport::trimmed(match.capturedView(1));
                body = waexport::trimmed(QStringView(body).mid(match.capturedEnd(0)));
            }
        }
        if (!file && hasAngle && body.contains(QLatin1String("<attached: "))) {
            auto matches = attachedPattern().globalMatch(body);
            while (matches.hasNext()) {
                const auto match = matches.next();
                if (match.capturedLength(1) > 200)
                    continue;
                file = waexport::trimmed(match.capturedView(1));
                // The text on both sides of the mark is joined. The loop stops at the first name
                // of acceptable length, so a further mark stays in the text.
                body = waexport::trimmed(body.left(match.capturedStart(0)) + body.mid(match.capturedEnd(0)));
                break;
            }
        }
        if (hasAngle) {
            // Done before the test for an empty body, so a message that holds nothing but the mark
            // is dropped.
            body = withoutEditedMarks(body);
            trimInPlace(body);
        }
        // A file without a caption is still a message.
        if (body.isEmpty() && !file)
            continue;
        WaMessage message;
        message.at = clock.at(*moment);
        message.name = std::move(line.author);
        message.text = std::move(body);
        message.file = std::move(file);
        messages.append(std::move(message));
    }
    return WaExport(titleFrom(fileName), std::move(messages), omitted);
}

QString WaExport::titleFrom(const QString &fileName)
{
    // "123456_WhatsApp_Chat_with_Family.txt" loses its extension, then the number with its
    // underscore, then has its underscores turned into spaces, and the pattern finds "Family". A
    // name that doesn't fit gives an empty title, which guessMe and nameFor treat as unknown.
    QString name = waexport::trimmed(fileName);
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    qsizetype digits = 0;
    while (digits < name.size() && name.at(digits) >= u'0' && name.at(digits) <= u'9')
        ++digits;
    // A shorter number stays in place, and the anchored title pattern then doesn't match.
    if (digits >= 6 && digits < name.size() && name.at(digits) == u'_')
        name.remove(0, digits + 1);
    name.replace(u'_', u' ');
    name = waexport::trimmed(name);
    const auto match = titlePattern().match(name);
    return match.hasMatch() ? waexport::trimmed(match.capturedView(1)) : QString();
}

bool WaExport::looksLikeExport(QStringView head)
{
    int looked = 0, counted = 0, hits = 0;
    qsizetype from = 0;
    // Blank lines use up the limit of 40 but are left out of counted, so they don't spoil the
    // single-line case at the end.
    while (from <= head.size() && looked < 40) {
        qsizetype to = head.indexOf(u'\n', from);
        if (to < 0)
            to = head.size();
        QStringView line = head.mid(from, to - from);
        from = to + 1;
        ++looked;
        if (waexport::trimmed(line).isEmpty())
            continue;
        ++counted;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (startPattern().match(waexport::cleanLine(line)).hasMatch())
            ++hits;
    }
    // Two start lines are enough. One is accepted if it is the only line with content, as in a
    // chat with a single message.
    return hits >= 2 || (counted == 1 && hits == 1);
}

QString WaExport::hash(QStringView text)
{
    // Two 32-bit hashes in the manner of FNV-1a, wrapping around as unsigned arithmetic does. They
    // take the two bytes of each UTF-16 unit in opposite order and are joined to 16 hex digits.
    // Changing a constant or the byte order changes the ids idsFor makes.
    std::uint32_t h1 = 2166136261u;
    std::uint32_t h2 = 1523705862u;
    constexpr std::uint32_t prime = 16777619u;
    for (QChar c : text) {
        const std::uint32_t low = c.unicode() & 0xFFu, high = c.unicode() >> 8;
        h1 = (h1 ^ low) * prime;
        h1 = (h1 ^ high) * prime;
        h2 = (h2 ^ high) * prime;
        h2 = ((h2 ^ low) ^ 158u) * prime;
    }
    return QStringLiteral("%1%2").arg(h1, 8, 16, QLatin1Char('0')).arg(h2, 8, 16, QLatin1Char('0'));
}

QStringList WaExport::idsFor(const QList<WaMessage> &messages)
{
    QStringList ids;
    ids.reserve(messages.size());
    QHash<QString, int> seen;
    for (const WaMessage &message : messages) {
        const QString key = QString::number(message.at.msecsSinceEpoch()) + u'|' + message.name + u'|' + message.text +
                            u'|' + message.file.value_or(QString());
        // Identical messages are told apart by their count: two "ok" from one author at one moment
        // end in "#1" and "#2". The same list in the same order therefore gives the same ids
        // again.
        const int count = ++seen[key];
        ids.append(u'w' + hash(QString(key + u'#' + QString::number(count))));
    }
    return ids;
}

std::optional<QString> WaExport::guessMe(const QString &myName) const
{
    if (m_authors.isEmpty())
        return std::nullopt;
    const QString my = waexport::trimmed(myName).toLower();
    if (!my.isEmpty()) {
        for (const QString &author : m_authors)
            if (author.toLower() == my)
                return author;
        const QString word = my.section(u' ', 0, 0);
        // A first word decides if it has at least three characters and exactly one author shares
        // it; with two such authors the guess moves on to the title.
        if (word.size() >= 3) {
            std::optional<QString> only;
            int matches = 0;
            for (const QString &author : m_authors)
                if (author.section(u' ', 0, 0).toLower() == word) {
                    ++matches;
                    only = author;
                }
            if (matches == 1)
                return only;
        }
    }
    if (m_authors.size() == 2 && !m_title.isEmpty()) {
        const QString title = m_title.toLower();
        // In a chat of two, the title usually names the other person. If exactly one author equals
        // it, the remaining one is returned; if both or neither do, this tells nothing.
        const bool firstDiffers = m_authors[0].toLower() != title, secondDiffers = m_authors[1].toLower() != title;
        if (firstDiffers != secondDiffers)
            return firstDiffers ? m_authors[0] : m_authors[1];
    }
    if (m_authors.size() == 1)
        return m_authors.front();
    return std::nullopt;
}

QString WaExport::nameFor(const QString &me) const
{
    if (!m_title.isEmpty())
        return m_title;
    std::optional<QString> other;
    int others = 0;
    // Compared exactly, so me has to be spelled as in the export, which is how guessMe returns it.
    // Several others, or none, give the general name.
    for (const QString &author : m_authors)
        if (author != me) {
            ++others;
            other = author;
        }
    return others == 1 ? *other : QStringLiteral("WhatsApp chat");
}

} // namespace quillmar
