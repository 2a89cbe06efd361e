#pragma once
// The quick reaction: the one emoji a double click on a message puts on it (and a second double
// click takes back). It lives for the process in "quick_reaction.json" in the application-support
// folder (key "emoji", a non-empty text), read once; until then, and whenever the file holds
// nothing usable, it is "❤️". `choose` replaces it and writes the file at once, atomically, so
// two quick choices leave the latest one in the file.

#include "models/Chat.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class QuickReaction : public QObject {
    Q_OBJECT
public:
    static inline const QString kFileName = QStringLiteral("quick_reaction.json");
    static inline const QString kDefault = QStringLiteral("\u2764\uFE0F");

    // The notifier of `chosen`: its one object, never made by anyone else.
    static QuickReaction &instance();

    // Reads the file the first time in the process (after a `choose` never); answers `chosen`.
    static QCoro::Task<QString> load();
    static QString chosen();
    // Sets `chosen` (listeners hear of it) and writes the file; a failed write is ignored.
    static QCoro::Task<> choose(QString emoji);
    // The emoji a double click puts on messages of `chat`: none when the chat allows no
    // reactions, `chosen` in a one-to-one chat or when the chat allows it, else the chat's first.
    static std::optional<QString> forChat(const Chat &chat);
    // The sheet's eighteen choices, in order.
    static const QStringList &defaults();
    // The sheet's grid for `chosen`: the defaults, or `chosen` first and the first 17 defaults.
    static QStringList choicesFor(const QString &chosen);

    static void resetForTesting();

signals:
    void chosenChanged(const QString &emoji);

private:
    QuickReaction() = default;
};

} // namespace quillmar
