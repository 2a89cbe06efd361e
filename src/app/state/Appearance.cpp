/*
 * Holds the theme mode, the chat backgrounds (general ones for light and dark, and one per chat)
 * and the join-request counts the user dismissed. restore and writeInto move this state from and
 * to a JSON object; the setters change memory and emit a signal, and leave writing the settings to
 * their listeners. A chosen picture first goes through keep(), which copies it into the
 * backgrounds folder, and is then set by name. forget() deletes such a copy once no background
 * refers to it.
 */
#include "state/Appearance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>

namespace quillmar {

namespace {

// The reserved id saying that the picture comes from the photo record beside it and not from a
// preset.
const QString kPhotoId = QStringLiteral("photo");

QString keyString(qint64 id) { return QString::number(id); }

std::optional<qint64> parseId(const QString &key)
{
    // Text that is not a whole number, or one too large for qint64, gives none, and restore skips
    // that entry.
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<QString> stringOrNone(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<BackgroundPhoto> photoOfEntry(const QJsonObject &entry)
{
    return BackgroundPhoto::fromJson(entry.value(QLatin1String("photo")));
}

} // namespace

QString nameOf(ThemeMode mode)
{
    // These names are also the saved form that restore compares against, so renaming one makes
    // settings saved under the old name fall back to light.
    switch (mode) {
    case ThemeMode::System: return QStringLiteral("system");
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    }
    return QStringLiteral("light");
}

Appearance::Appearance(const QString &supportFolder, QObject *parent) : QObject(parent)
{
    // Without a folder the object still works: keep() hands back the original's path and forget()
    // deletes nothing.
    if (!supportFolder.isEmpty())
        m_backgroundsFolder = supportFolder + QStringLiteral("/backgrounds");
}

void Appearance::restore(const QJsonObject &o)
{
    const QJsonValue mode = o.value(QLatin1String("mode"));
    // Stays light when the key is missing, not text, or an unknown name. restore overwrites every
    // saved field in this way and emits no signal.
    m_mode = ThemeMode::Light;
    for (ThemeMode candidate : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark})
        if (mode.isString() && mode.toString() == nameOf(candidate))
            m_mode = candidate;

    m_backgroundLight = stringOrNone(o.value(QLatin1String("bg_light")));
    m_backgroundDark = stringOrNone(o.value(QLatin1String("bg_dark")));
    m_photoLight = BackgroundPhoto::fromJson(o.value(QLatin1String("photo_light")));
    m_photoDark = BackgroundPhoto::fromJson(o.value(QLatin1String("photo_dark")));

    m_hiddenRequests.clear();
    const QJsonValue requests = o.value(QLatin1String("req_hidden"));
    if (requests.isObject()) {
        const QJsonObject map = requests.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto id = parseId(it.key());
            // A bad entry is skipped alone; the others are still read.
            if (!id || !it.value().isDouble())
                continue;
            // Truncated; a count beyond any real one is held at the largest we can store.
            const double count = std::trunc(it.value().toDouble());
            // 9.2e18 lies just under the qint64 maximum of about 9.223e18, so the cast stays
            // defined: 3.9 becomes 3, and 1e30 becomes 9200000000000000000.
            m_hiddenRequests.insert(*id, std::fabs(count) < 9.2e18 ? qint64(count)
                                                                   : (count < 0 ? -qint64(9.2e18) : qint64(9.2e18)));
        }
    }

    m_chatBackgrounds.clear();
    const QJsonValue chats = o.value(QLatin1String("chats"));
    if (chats.isObject()) {
        const QJsonObject map = chats.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto id = parseId(it.key());
            // Kept as raw JSON and read only when the chat's background is asked for, so keys
            // unknown here survive a save until that chat's background is changed.
            if (id && it.value().isObject())
                m_chatBackgrounds.insert(*id, it.value().toObject());
        }
    }
}

void Appearance::writeInto(QJsonObject &o) const
{
    // The mode is written each time; the other values add a key only when they hold something, and
    // restore reads a missing key as none or empty.
    o.insert(QStringLiteral("mode"), nameOf(m_mode));
    if (m_backgroundLight)
        o.insert(QStringLiteral("bg_light"), *m_backgroundLight);
    if (m_backgroundDark)
        o.insert(QStringLiteral("bg_dark"), *m_backgroundDark);
    if (m_photoLight)
        o.insert(QStringLiteral("photo_light"), m_photoLight->toJson());
    if (m_photoDark)
        o.insert(QStringLiteral("photo_dark"), m_photoDark->toJson());
    if (!m_hiddenRequests.isEmpty()) {
        QJsonObject requests;
        for (auto it = m_hiddenRequests.begin(); it != m_hiddenRequests.end(); ++it)
            requests.insert(keyString(it.key()), it.value());
        o.insert(QStringLiteral("req_hidden"), requests);
    }
    if (!m_chatBackgrounds.isEmpty()) {
        QJsonObject chats;
        for (auto it = m_chatBackgrounds.begin(); it != m_chatBackgrounds.end(); ++it)
            chats.insert(keyString(it.key()), it.value());
        o.insert(QStringLiteral("chats"), chats);
    }
}

// ---- theme mode

void Appearance::set(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

// ---- backgrounds

BackgroundChoice Appearance::choiceFor(Brightness brightness) const
{
    const bool dark = brightness == Brightness::Dark;
    const std::optional<QString> &id = dark ? m_backgroundDark : m_backgroundLight;
    BackgroundChoice choice;
    choice.background = &ChatBackground::byId(id, brightness);
    // The photo can be none even under this id, when no readable photo record was saved; the
    // choice then carries only what byId returned.
    if (id == kPhotoId)
        choice.photo = dark ? m_photoDark : m_photoLight;
    return choice;
}

BackgroundChoice Appearance::choiceForChat(std::optional<qint64> chatId, Brightness brightness) const
{
    // A chat without an entry follows the general background. An entry overrides it for both light
    // and dark, as it holds a single id.
    if (!chatId || !m_chatBackgrounds.contains(*chatId))
        return choiceFor(brightness);
    const QJsonObject entry = m_chatBackgrounds.value(*chatId);
    const auto id = stringOrNone(entry.value(QLatin1String("id")));
    BackgroundChoice choice;
    choice.background = &ChatBackground::byId(id, brightness);
    if (id == kPhotoId)
        choice.photo = photoOfEntry(entry);
    return choice;
}

std::optional<BackgroundPhoto> Appearance::photoOfChat(qint64 chatId) const
{
    const auto it = m_chatBackgrounds.constFind(chatId);
    if (it == m_chatBackgrounds.constEnd())
        return std::nullopt;
    // Gives the photo even while the chat shows a preset, because setChatBackground keeps the
    // record in the entry.
    return photoOfEntry(it.value());
}

std::optional<QString> Appearance::pathOf(const BackgroundPhoto &photo) const
{
    if (photo.isFullPath())
        return photo.file;
    // A name that is neither a full path nor of the app's own form is refused, so it is never
    // joined to the folder.
    if (!BackgroundPhoto::isOwnBareName(photo.file))
        return std::nullopt;
    if (!m_backgroundsFolder)
        return photo.file;
    return *m_backgroundsFolder + QLatin1Char('/') + photo.file;
}

void Appearance::setBackground(Brightness brightness, const ChatBackground &preset)
{
    // Compares with what is shown now, not with the stored id. The photo record is left in place,
    // so its file still counts as used in forget().
    const BackgroundChoice current = choiceFor(brightness);
    if (!current.photo && current.background->id == preset.id)
        return;
    (brightness == Brightness::Dark ? m_backgroundDark : m_backgroundLight) = preset.id;
    Q_EMIT backgroundChanged();
}

void Appearance::setPhoto(Brightness brightness, const BackgroundPhoto &photo)
{
    const bool dark = brightness == Brightness::Dark;
    std::optional<BackgroundPhoto> &slot = dark ? m_photoDark : m_photoLight;
    // A copy, since slot is a reference to the member that the next line overwrites.
    const std::optional<BackgroundPhoto> replaced = slot;
    slot = photo;
    (dark ? m_backgroundDark : m_backgroundLight) = kPhotoId;
    Q_EMIT backgroundChanged();
    // Must run after the member is replaced, or forget() would find the old file still in use and
    // keep it. A photo with the same file and only new light or blur values deletes nothing.
    if (replaced && replaced->file != photo.file)
        forget(replaced);
}

void Appearance::setChatBackground(qint64 chatId, const ChatBackground &preset)
{
    const auto it = m_chatBackgrounds.constFind(chatId);
    QJsonObject entry{{QStringLiteral("id"), preset.id}};
    if (it != m_chatBackgrounds.constEnd()) {
        if (it.value().value(QLatin1String("id")) == QJsonValue(preset.id))
            return;
        // Carries the photo over to the new entry; without this the file would stay in the folder
        // with nothing left that refers to it.
        if (it.value().contains(QLatin1String("photo")))
            entry.insert(QStringLiteral("photo"), it.value().value(QLatin1String("photo")));
    }
    m_chatBackgrounds.insert(chatId, entry);
    Q_EMIT chatBackgroundChanged(chatId);
}

void Appearance::setChatPhoto(qint64 chatId, const BackgroundPhoto &photo)
{
    // Read before the insert below replaces the whole entry, and it also finds a photo kept behind
    // a preset.
    const std::optional<BackgroundPhoto> previous = photoOfChat(chatId);
    m_chatBackgrounds.insert(chatId, QJsonObject{{QStringLiteral("id"), kPhotoId}, {QStringLiteral("photo"), photo.toJson()}});
    Q_EMIT chatBackgroundChanged(chatId);
    if (previous && previous->file != photo.file)
        forget(previous);
}

void Appearance::clearChatBackground(qint64 chatId)
{
    const auto it = m_chatBackgrounds.find(chatId);
    if (it == m_chatBackgrounds.end())
        return;
    // Taken out before erase makes the iterator invalid. forget() comes last, when this chat no
    // longer counts as a user of the file.
    const std::optional<BackgroundPhoto> photo = photoOfEntry(it.value());
    m_chatBackgrounds.erase(it);
    Q_EMIT chatBackgroundChanged(chatId);
    forget(photo);
}

void Appearance::forget(const std::optional<BackgroundPhoto> &photo)
{
    // Only the app's own copies are ever deleted, and only from the backgrounds folder: a full
    // path is the user's own file, and a name of any other form is not ours.
    if (!photo || photo->isFullPath() || !BackgroundPhoto::isOwnBareName(photo->file) || !m_backgroundsFolder)
        return;
    // Several backgrounds may share one file, so the light and dark photos and every chat entry
    // are checked; a single match keeps it.
    auto names = [&](const std::optional<BackgroundPhoto> &other) { return other && other->file == photo->file; };
    if (names(m_photoLight) || names(m_photoDark))
        return;
    for (const QJsonObject &entry : m_chatBackgrounds)
        if (names(photoOfEntry(entry)))
            return;
    const QString path = *m_backgroundsFolder + QLatin1Char('/') + photo->file;
    const QFileInfo info(path);
    // A last check that the joined path lies directly in the backgrounds folder and is not itself
    // a folder.
    if (QDir(info.absolutePath()) != QDir(*m_backgroundsFolder) || info.isDir())
        return;
    QFile::remove(path); // failure is ignored
}

QCoro::Task<BackgroundPhoto> Appearance::keep(QString path, double light, double blur)
{
    const QString picked = QFileInfo(path).absoluteFilePath();
    // Returned on every failure below: the photo then points at the user's own file, works for as
    // long as that file exists, and is never deleted by forget().
    BackgroundPhoto fallback{picked, light, blur};
    if (!m_backgroundsFolder)
        co_return fallback;
    if (!QDir().mkpath(*m_backgroundsFolder))
        co_return fallback;
    QString extension = QStringLiteral(".jpg");
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: "/x/Cat.PNG" gives ".png", while "/a.b/pic" has its
    // dot in the folder name and keeps ".jpg".
    if (dot >= 0 && dot > path.lastIndexOf(QLatin1Char('/')))
        extension = path.mid(dot).toLower();
    // The time in microseconds gives each copy its own name, so a new photo does not land on one
    // still in use.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QString name = QStringLiteral("bg-") + QString::number(micros) + extension;
    // The same test guards pathOf and forget; a copy under a name it refuses could be neither
    // shown nor deleted later.
    if (!BackgroundPhoto::isOwnBareName(name))
        co_return fallback;
    // Copied under a temporary name and renamed when whole: no half-written photo ever sits
    // under a "bg-" name.
    const QString target = *m_backgroundsFolder + QLatin1Char('/') + name;
    const QString part = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a part file left under this name would make the copy
    // fail.
    QFile::remove(part);
    if (!QFile::copy(path, part) || !QFile::rename(part, target)) {
        QFile::remove(part);
        co_return fallback;
    }
    // Stores the bare name without the folder; pathOf adds the current folder when the photo is
    // shown.
    co_return BackgroundPhoto{name, light, blur};
}

// ---- join requests

bool Appearance::showsRequests(qint64 chatId, qint64 pending) const
{
    // With 3 dismissed, 3 pending stay hidden and 4 show again. A chat without an entry counts as
    // 0, so one request is enough. The stored count does not sink with the pending one: after a
    // drop to 1, a rise to 2 stays hidden.
    return pending > m_hiddenRequests.value(chatId, 0);
}

void Appearance::hideRequests(qint64 chatId, qint64 pending)
{
    m_hiddenRequests.insert(chatId, pending);
    Q_EMIT requestsHidden(chatId);
}

} // namespace quillmar
