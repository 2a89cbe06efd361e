#pragma once
// The ordinary emoji: their groups in display order, read once per process from the packaged
// asset ":/assets/emoji.json" (written at build time from the Unicode and CLDR data), and a word
// search over their names. A class-level store with no instances; the UI thread owns it.
//
// The asset is a JSON array of groups {"name", "emoji"}; each emoji is an array of its text, its
// name with its search words (lower case) and, optionally, an array of its skin-tone variants.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmar {

struct Emoji {
    QString text;
    QString name;      // the name and search words, lower case
    QStringList tones; // skin-tone variants; empty when there are none
    bool operator==(const Emoji &) const = default;
};

struct EmojiGroup {
    QString name;
    QString icon; // the icon font's name of the group's tab picture
    QList<Emoji> emoji;
};

class EmojiData {
public:
    static constexpr int kMaxResults = 120;
    static inline const QString kAsset = QStringLiteral(":/assets/emoji.json");

    // The one read of the asset: the first call starts it (off the UI thread), every later call
    // gives the same pending or finished read. On success `groups` is set on the UI thread before
    // the future finishes; a failed read stays failed for the process.
    static QFuture<QList<EmojiGroup>> load();
    // The loaded groups; none until the first load has finished.
    static const std::optional<QList<EmojiGroup>> &groups();
    // At most 120 emoji whose names hold every word of the query: first those whose name has a
    // word that begins with the query's first word, then the rest, each in data order. Empty while
    // the groups are not loaded.
    static QList<Emoji> search(const QString &query);
    static QList<Emoji> search(const QList<EmojiGroup> &groups, const QString &query);

    // The groups of an asset's text. Throws std::runtime_error when it is not an array of groups.
    static QList<EmojiGroup> parse(const QByteArray &json);
    // The tab icon of a group by its name; the smiling face for a name without one of its own.
    static QString iconOf(const QString &groupName);

    // Tests: forget the read and the groups, and read `asset` on the next load.
    static void resetForTests(const QString &asset = kAsset);
};

} // namespace quillmar
