#pragma once
// The user's recently used emoji, most recent first, at most 40: kept in memory for the process
// and in "emoji_recent.json" in the application-support folder (a JSON array of strings), which is
// rewritten whole after every change. A class-level store with no instances; the UI thread owns it.
//
// Writes run one after another on a worker of their own, each with the list as it was when its
// change was made, so the file always ends with the newest list. A file that is not a JSON array
// gives an empty list; an element of the array that is not a string is skipped.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class EmojiRecents {
public:
    static constexpr int kMax = 40;
    static inline const QString kFileName = QStringLiteral("emoji_recent.json");

    static const QStringList &list();
    // Reads the file once per process; at once when a load has already begun.
    static QCoro::Task<> load();
    // Moves or puts `emoji` at the front, keeps the first 40, and saves without waiting.
    static void add(const QString &emoji);
    // The recents file, or none when the application-support folder cannot be found.
    static std::optional<QString> file();

    // Tests: the newest write (finished when every write so far has), and a fresh start.
    static QFuture<void> lastSave();
    static void resetForTests();
};

} // namespace quillmar
