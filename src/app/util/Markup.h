#pragma once
// The composer's markup and the message's entities: "**bold**", "__italic__", "^^underline^^",
// "~~struck~~", "||spoiler||", "`code`", "```pre```", "[words](https://address)" and lines
// beginning with "> " (quotes). parseFormatting turns markup into plain text and entity maps,
// withMarks turns a text and its entity maps back into markup, and keptOnEdit carries custom
// emoji and expandable quotes over an edit. All three are pure and never fail.
//
// Every position counts UTF-16 code units of the final text (QString indices).

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace quillmar::markup {

// White space of the markup rules: Unicode White_Space and U+FEFF (QChar::isSpace lacks it).
// Every character of the set lies in the Basic Multilingual Plane.
bool isSpace(QChar c);
// The characters of the set as a regular-expression class body ("\x{0009}-\x{000D}...").
QString spaceClass();
// An ASCII letter, digit or "_".
bool isWordChar(QChar c);
// `text` without white space at either end.
QString trimmed(const QString &text);
// `text` without white space at its end.
QString trimmedEnd(const QString &text);

struct Formatted {
    QString text;
    QList<QJsonObject> entities; // wire maps: type, offset, length, then url when a link
};

// The next mark pair or text link that begins at or after `from`.
struct Found {
    int start = 0;
    int innerStart = 0;
    int innerEnd = 0;
    int end = 0;
    QString type;
    bool nests = false;
    std::optional<QString> url;
};
std::optional<Found> next(const QString &text, int from);

// The same search over one text, walked forward: each row's next pair and the next link are kept
// while they still lie ahead, so a walk from the start to the end costs about one pass per row.
// `text` must outlive the search; a position before the last one starts afresh.
class MarkSearch {
public:
    explicit MarkSearch(const QString &text);
    std::optional<Found> next(int from);

private:
    void forget();
    struct Row {
        bool known = false, none = false;
        int b = -1, c = -1;
    };
    struct Link {
        bool known = false, none = false;
        int start = -1, labelLength = 0, end = -1;
        QString url;
    };
    const QString &m_text;
    std::array<Row, 7> m_rows;
    Link m_link;
    int m_from = 0;
};

Formatted parseFormatting(const QString &markup);
QString withMarks(const QString &text, const QList<QJsonObject> &entities);
QList<QJsonObject> keptOnEdit(const QString &newText, const QList<QJsonObject> &newEntities,
                              const QString &oldText, const QList<QJsonObject> &oldEntities);

} // namespace quillmar::markup
