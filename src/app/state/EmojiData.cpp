/*
 * Loads the emoji groups from a JSON asset on a worker thread and searches them by name. The first
 * load() starts the read and later calls share its future; the parsed groups then land in one
 * process-wide store. Until that has happened, groups() is empty and the search by query alone
 * finds nothing. The store has no lock, so it is meant to be used from the application object's
 * thread.
 */
#include "state/EmojiData.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace quillmar {

namespace {

struct Store {
    std::optional<QList<EmojiGroup>> groups;
    std::optional<QFuture<QList<EmojiGroup>>> reading;
    QString asset = EmojiData::kAsset;
};

Store &store()
{
    static Store s;
    return s;
}

QList<EmojiGroup> readAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the emoji asset cannot be read");
    return EmojiData::parse(file.readAll());
}

} // namespace

QString EmojiData::iconOf(const QString &groupName)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("Smileys"), QStringLiteral("sentiment_satisfied")},
        {QStringLiteral("People"), QStringLiteral("waving_hand")},
        {QStringLiteral("Animals and nature"), QStringLiteral("pets")},
        {QStringLiteral("Food and drink"), QStringLiteral("restaurant")},
        {QStringLiteral("Travel and places"), QStringLiteral("directions_car")},
        {QStringLiteral("Activities"), QStringLiteral("sports_soccer")},
        {QStringLiteral("Objects"), QStringLiteral("lightbulb")},
        {QStringLiteral("Symbols"), QStringLiteral("favorite_border")},
        {QStringLiteral("Flags"), QStringLiteral("flag")},
    };
    return icons.value(groupName, QStringLiteral("sentiment_satisfied"));
}

// Strict about structure: a single malformed group or entry throws and rejects the whole asset, so
// callers never get a partial list.
QList<EmojiGroup> EmojiData::parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw std::runtime_error("the emoji asset is not a JSON array");
    QList<EmojiGroup> groups;
    for (const QJsonValue &g : doc.array()) {
        if (!g.isObject() || !g[QLatin1String("name")].isString() || !g[QLatin1String("emoji")].isArray())
            throw std::runtime_error("an emoji group is not an object with a name and emoji");
        EmojiGroup group;
        group.name = g[QLatin1String("name")].toString();
        group.icon = iconOf(group.name);
        const QJsonArray entries = g[QLatin1String("emoji")].toArray();
        group.emoji.reserve(entries.size());
        for (const QJsonValue &e : entries) {
            // A value that is not an array becomes an empty one here, so the size test below
            // rejects it as well.
            const QJsonArray entry = e.toArray();
            if (entry.size() < 2 || !entry[0].isString() || !entry[1].isString())
                throw std::runtime_error("an emoji entry is not [text, name, tones?]");
            Emoji emoji{entry[0].toString(), entry[1].toString(), {}};
            // The tones are optional; a third element that is not an array adds none.
            if (entry.size() >= 3) {
                for (const QJsonValue &tone : entry[2].toArray())
                    emoji.tones << tone.toString();
            }
            group.emoji.append(std::move(emoji));
        }
        groups.append(std::move(group));
    }
    return groups;
}

QFuture<QList<EmojiGroup>> EmojiData::load()
{
    Store &s = store();
    if (!s.reading) {
        const QString path = s.asset;
        // The worker gets its own copy of the path and does not touch the store. The application
        // object as context brings the continuation back to its thread, where the groups are
        // stored. If reading throws, the continuation is skipped and the exception travels on in
        // the future.
        s.reading = QtConcurrent::run([path] { return readAsset(path); })
                        .then(QCoreApplication::instance(), [](QList<EmojiGroup> groups) {
                            store().groups = groups;
                            return groups;
                        });
    }
    return *s.reading;
}

const std::optional<QList<EmojiGroup>> &EmojiData::groups()
{
    return store().groups;
}

QList<Emoji> EmojiData::search(const QString &query)
{
    const auto &groups = store().groups;
    if (!groups)
        return {};
    return search(*groups, query);
}

// Each query word must occur somewhere in the name, in any order. Only the first word sets the
// rank: for "cat", "cat face" and "black cat" are strong, while "education" is weak. The query is
// lowered but the names are compared as they are, so a name's capitals do not match.
QList<Emoji> EmojiData::search(const QList<EmojiGroup> &groups, const QString &query)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString &first = words.first();
    const QString wordStart = QLatin1Char(' ') + first;
    QList<Emoji> strong;
    QList<Emoji> weak;
    const QString *word = words.constData();
    const qsizetype count = words.size();
    for (const EmojiGroup &group : groups) {
        for (const Emoji &emoji : group.emoji) {
            // The first word rules most names out; the others are tested only after it.
            if (!emoji.name.contains(first))
                continue;
            qsizetype k = 1;
            while (k < count && emoji.name.contains(word[k]))
                ++k;
            if (k < count)
                continue;
            if (emoji.name.startsWith(first) || emoji.name.contains(wordStart)) {
                strong.append(emoji);
                // Weak matches only ever follow strong ones, so a full strong list is already the
                // final answer.
                if (strong.size() == kMaxResults)
                    return strong;
            } else if (weak.size() < kMaxResults) {
                weak.append(emoji);
            }
        }
    }
    // A full strong list has returned above, so this length stays positive; a negative one would
    // make mid() take everything.
    strong.append(weak.mid(0, kMaxResults - strong.size()));
    return strong;
}

void EmojiData::resetForTests(const QString &asset)
{
    Store &s = store();
    // Dropping the future as well as the groups makes the next load() read again, from the new
    // asset.
    s = Store{};
    s.asset = asset;
}

} // namespace quillmar
