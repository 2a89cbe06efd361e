#pragma once
// One formatted span of a message text. Offsets and lengths count UTF-16 code units, as
// QString does. The chat store never reads entity lists: it passes them on untouched inside a
// message's extra data; the formatted-text views read them with listFrom.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

class TextEntity {
public:
    QString type; // "bold", "italic", "url", "text_link", "custom_emoji", ...
    qint64 offset = 0;
    qint64 length = 0;
    std::optional<QString> url;
    std::optional<QString> customEmojiId; // any JSON value, kept in its text form

    // Never fails: a value that is not a list gives no entities; entries that are not objects,
    // whose "type" is not text or whose "offset" or "length" is not an integer are skipped.
    static QList<TextEntity> listFrom(const QJsonValue &value);
    QJsonObject toJson() const;

    // Whether customEmojiId may become a URL path segment or a file name (see isSafeId); the
    // emoji of an entity that fails it is not fetched.
    bool hasUsableCustomEmojiId() const;
    // A quote block: "blockquote" or "expandable_blockquote".
    bool isQuote() const
    {
        return type == QLatin1String("blockquote") || type == QLatin1String("expandable_blockquote");
    }

    bool operator==(const TextEntity &) const = default;
};

} // namespace quillmar
