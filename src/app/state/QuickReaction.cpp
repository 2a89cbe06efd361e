/*
 * Holds one emoji for the process and mirrors it in a small JSON file. load fills it from disk
 * once, choose replaces it and writes it out, and both go through setChosen, which signals through
 * the notifier object only when the value really changes. Neither coroutine waits on anything, so
 * each runs through in one go; forChat and choicesFor just derive their answers from an emoji.
 */
#include "state/QuickReaction.h"

#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace quillmar {

namespace {

struct State {
    bool loaded = false;
    QString emoji = QuickReaction::kDefault;
};

State &state()
{
    static State instance;
    return instance;
}

// The file's path, or none when the application-support folder cannot be found.
std::optional<QString> filePath()
{
    const QString dir = appSupportDir();
    if (dir.isEmpty())
        return std::nullopt;
    return QDir(dir).filePath(QuickReaction::kFileName);
}

void setChosen(const QString &emoji)
{
    State &s = state();
    if (s.emoji == emoji)
        return;
    // Stored before the signal, so a listener that calls chosen() gets the new emoji.
    s.emoji = emoji;
    emit QuickReaction::instance().chosenChanged(emoji);
}

} // namespace

QuickReaction &QuickReaction::instance()
{
    static QuickReaction notifier;
    return notifier;
}

QCoro::Task<QString> QuickReaction::load()
{
    State &s = state();
    if (s.loaded) {
        const QString now = s.emoji;
        co_return now;
    }
    // Set before reading, so a missing or unusable file is not tried again.
    s.loaded = true;
    if (const std::optional<QString> path = filePath()) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            // At most 65536 bytes are read, which bounds the work on an oversized file.
            const QJsonDocument json = QJsonDocument::fromJson(file.read(64 * 1024));
            const QJsonValue emoji = json.isObject() ? json.object().value(QStringLiteral("emoji")) : QJsonValue();
            if (emoji.isString() && !emoji.toString().isEmpty())
                setChosen(emoji.toString());
        }
    }
    const QString read = s.emoji;
    co_return read;
}

QString QuickReaction::chosen()
{
    return state().emoji;
}

QCoro::Task<> QuickReaction::choose(QString emoji)
{
    // A choice made before the first load counts as loaded; otherwise a later load would put the
    // file's older emoji back.
    state().loaded = true;
    setChosen(emoji);
    // Written at once, whole, in the order of the choices: the latest one is what stays.
    const std::optional<QString> path = filePath();
    if (!path)
        co_return;
    QDir().mkpath(QFileInfo(*path).absolutePath());
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        co_return;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("emoji"), emoji}}).toJson(QJsonDocument::Compact));
    // QSaveFile replaces the target only here, so a failed write leaves the previous file in
    // place.
    file.commit();
    co_return;
}

std::optional<QString> QuickReaction::forChat(const Chat &chat)
{
    if (chat.reactions.isEmpty())
        return std::nullopt;
    const QString mine = chosen();
    if (chat.type == QLatin1String("private") || chat.reactions.contains(mine))
        return mine;
    // With 🔥 chosen, a group that allows only 👍 and 👏 gets 👍.
    return chat.reactions.first();
}

const QStringList &QuickReaction::defaults()
{
    static const QStringList list = {
        QStringLiteral("\u2764\uFE0F"), QStringLiteral("👍"), QStringLiteral("🔥"), QStringLiteral("😂"),
        QStringLiteral("😮"), QStringLiteral("😢"), QStringLiteral("🙏"), QStringLiteral("👏"),
        QStringLiteral("🎉"), QStringLiteral("💯"), QStringLiteral("🥰"), QStringLiteral("🤩"),
        QStringLiteral("😁"), QStringLiteral("🤔"), QStringLiteral("👌"), QStringLiteral("🤝"),
        QStringLiteral("🍾"), QStringLiteral("😭")};
    return list;
}

QStringList QuickReaction::choicesFor(const QString &chosen)
{
    const QStringList &all = defaults();
    if (all.contains(chosen))
        return all;
    // The last default, 😭, makes room, so the grid keeps its size.
    return QStringList{chosen} + all.mid(0, all.size() - 1);
}

void QuickReaction::resetForTesting()
{
    state() = {};
}

} // namespace quillmar
