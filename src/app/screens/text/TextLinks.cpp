/*
 * Finds addresses, usernames and commands in plain text by regular expression, and turns found web
 * addresses into the forms that are copied, opened and shown. The patterns match greedily up to a
 * character no address holds, so sentence punctuation may hang on the end of a match;
 * cutAddressEnd() takes it off, as linksIn() does before using one. Each pattern is built on first
 * use and then shared.
 */
#include "screens/text/TextLinks.h"

#include "util/Markup.h"

namespace quillmar::text {

namespace {

// Characters an address never holds: white space, angle brackets and quotes, emoji ranges, the
// emoji variation selector and the joiner.
QString notInAddress()
{
    // The space class lands inside the negated brackets, so it has to be the inside of a class,
    // without brackets of its own. The result stands for one character; urlPattern() adds the
    // repeats.
    return QStringLiteral(R"([^%1<>"«»“”‘’\x{1F000}-\x{1FAFF}\x{2600}-\x{27BF}\x{2B00}-\x{2BFF}\x{FE0F}\x{200D}])")
        .arg(markup::spaceClass());
}

} // namespace

const QRegularExpression &urlPattern()
{
    static const QRegularExpression re = [] {
        const QString x = notInAddress();
        const QString label = QStringLiteral("[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?");
        const QString tld = QStringLiteral("com|in|org|net|io|me|co|app|dev|ai|info|xyz|gov|edu|tv|link|page|site|"
                                           "online|store|shop|news|live|club|tech|uk|us");
        const QString pattern = QStringLiteral("https?://%1+|www\\.%1+\\.%1+|(?<![A-Za-z0-9_@./-])(?:%2\\.)+(?:%3)"
                                               "(?![A-Za-z0-9_-])(?!\\.[A-Za-z0-9])(?:/%1*)?")
                                    .arg(x, label, tld);
        QRegularExpression compiled(pattern, QRegularExpression::CaseInsensitiveOption);
        compiled.optimize();
        return compiled;
    }();
    return re;
}

const QRegularExpression &emailPattern()
{
    static const QRegularExpression re = [] {
        // The domain needs at least one dot, so "a@localhost" is no match. A full stop after the
        // address stays outside, because each dot must be followed by a further label.
        QRegularExpression compiled(QStringLiteral(
            R"((?<![\w.+\-])[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+(?![\w\-]))"));
        compiled.optimize();
        return compiled;
    }();
    return re;
}

const QRegularExpression &mentionPattern()
{
    static const QRegularExpression re = [] {
        // One letter and 2 to 31 more characters make names of 3 to 32. A longer name is not cut
        // short: the look-ahead rejects the whole of it.
        QRegularExpression compiled(QStringLiteral(R"((?<![\w@./])@[A-Za-z][A-Za-z0-9_]{2,31}(?![\w@]))"));
        compiled.optimize();
        return compiled;
    }();
    return re;
}

const QRegularExpression &commandPattern()
{
    static const QRegularExpression re = [] {
        // The edges keep paths and fractions out: neither "/usr/bin" nor "and/or" holds a command,
        // while "/start@some_bot" matches whole.
        QRegularExpression compiled(
            QStringLiteral(R"((?<![\w/@.:])/[A-Za-z][A-Za-z0-9_]{0,31}(?:@[A-Za-z][A-Za-z0-9_]{2,31})?(?![\w/]))"));
        compiled.optimize();
        return compiled;
    }();
    return re;
}

qsizetype cutAddressEnd(const QString &text, qsizetype start, qsizetype end)
{
    static const QString cut = QStringLiteral(".,;:!?)");
    while (end > start && cut.contains(text[end - 1]))
        --end;
    return end;
}

QStringList linksIn(const QString &text, const QList<TextEntity> &entities)
{
    QStringList links;
    const auto add = [&](const QString &link) {
        if (!links.contains(link))
            links << link;
    };
    for (const TextEntity &entity : entities)
        if (entity.type == QLatin1String("text_link") && entity.url && !entity.url->isEmpty())
            add(*entity.url);
    auto matches = urlPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype end = cutAddressEnd(text, match.capturedStart(), match.capturedEnd());
        if (end <= match.capturedStart())
            continue;
        const QString address = text.mid(match.capturedStart(), end - match.capturedStart());
        add(address.contains(QLatin1String("://")) ? address : QStringLiteral("https://") + address);
    }
    return links;
}

QString tappedAddress(const QString &address)
{
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")})
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            return address;
    return QStringLiteral("https://") + address;
}

QString shortAddress(const QString &address)
{
    QString rest = address;
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")})
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = rest.mid(scheme.size());
            break;
        }
    if (rest.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        rest = rest.mid(4);
    // Counted after the scheme is gone, or its two slashes would count too: "a.io/" loses its
    // slash, "a.io/b/" keeps both.
    if (rest.endsWith(u'/') && rest.count(u'/') == 1)
        rest.chop(1);
    const QList<uint> points = rest.toUcs4();
    // Counting code points rather than UTF-16 units keeps the cut from splitting a surrogate pair.
    if (points.size() > 40)
        rest = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 39) + QChar(0x2026);
    return rest.isEmpty() ? address : rest;
}

} // namespace quillmar::text
