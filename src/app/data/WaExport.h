#pragma once
// A WhatsApp chat export read from its text file: the messages with their dates, authors, texts
// and attached file names, the count of media the export left out, and the chat's title from
// the file's name. Also the questions the import asks of it: who wrote, which author is the
// user, what the chat is called, and one stable id per message so a second import brings
// nothing in twice.
//
// The export's line patterns behave as JavaScript regular expressions do (the exports' usual
// readers): "\s" is every Unicode space and line terminator, "\d" only 0-9, "." anything but a
// line terminator, and counted repeats count UTF-16 units. Qt's PCRE2 differs on each of them,
// so the patterns here spell those classes out.

#include "util/Time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quillmar {

class WaMessage {
public:
    Timestamp at; // the local date and time written in the export, to the second
    QString name; // the author as written
    QString text; // lines joined with "\n"; may be empty when a file is attached
    std::optional<QString> file;

    bool operator==(const WaMessage &) const = default;
};

class WaExport {
public:
    // Exports larger than this are not read.
    static constexpr qint64 kMaxBytes = 67108864;
    // How much of a file's head is looked at to tell whether it is an export.
    static constexpr qint64 kHeadBytes = 6000;

    WaExport() = default;
    WaExport(QString title, QList<WaMessage> messages, qint64 omitted);

    // Reads the whole text of an export; `fileName` gives the title.
    static WaExport parse(QStringView text, const QString &fileName);
    // "WhatsApp Chat with Ann Lee.txt" gives "Ann Lee"; a name that tells no chat gives "".
    static QString titleFrom(const QString &fileName);
    // At least two of the first 40 non-blank lines start a message, or the only one does.
    static bool looksLikeExport(QStringView head);
    // One id per message, in order: "w" and 16 hex digits of the message's key (moment, author,
    // text, file) with its repeat count ("#1", "#2", ...).
    static QStringList idsFor(const QList<WaMessage> &messages);
    // Two 32-bit FNV-style hashes over the text's UTF-16 units, as 16 lower-case hex digits.
    static QString hash(QStringView text);

    const QString &title() const { return m_title; }
    const QList<WaMessage> &messages() const { return m_messages; }
    qint64 omitted() const { return m_omitted; }

    // The distinct authors, most messages first; equal counts keep their first appearance.
    const QStringList &authors() const { return m_authors; }
    bool twoPeople() const { return m_authors.size() < 3; }
    // Messages that name an attached file.
    qint64 withFiles() const { return m_withFiles; }
    // The author taken for the user with this display name, or none.
    std::optional<QString> guessMe(const QString &myName) const;
    // The name the chat goes by when `me` (or "") is the user.
    QString nameFor(const QString &me) const;

private:
    QString m_title;
    QList<WaMessage> m_messages;
    qint64 m_omitted = 0;
    QStringList m_authors;
    qint64 m_withFiles = 0;
};

namespace waexport {
// Removes the direction marks and the byte-order mark, and turns U+202F and U+00A0 into blanks.
QString cleanLine(QStringView line);
// Trims the characters JavaScript's trim() removes (white space and line terminators).
QString trimmed(QStringView text);
} // namespace waexport

} // namespace quillmar
