/*
 * Holds the theme mode, the chat backgrounds, the home tabs and the hidden join requests in
 * memory, and keeps them in one JSON settings file. loadFrom fills a controller through restore;
 * after that each setter changes its members, calls recompute when the tab order, hidden tabs or
 * home layout changed, and ends in changedAndSave, which signals and then writes the whole file
 * through toJson. A picked photo is copied into the backgrounds folder by keep, and forget deletes
 * such a copy once no setting names it. The setters therefore replace their own reference first
 * and call forget last.
 */
#include "state/ThemeController.h"

#include "config/AppConfig.h"
#include "util/Json.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

#include <chrono>
#include <cmath>

namespace quillmar {

namespace {

constexpr const char *kFileName = "theme.json";
// Saved in place of a preset's id, this says that the photo stored beside it is the background.
const QString kPhotoId = QStringLiteral("photo");
// Strip entries with this prefix are folders; entries without it are handled as keys of built-in
// tabs.
const QString kFolderPrefix = QStringLiteral("folder-");

QString keyString(qint64 id) { return QString::number(id); }

// The whole key must be a number: "12" gives 12, "12a" gives none and its entry is skipped.
std::optional<qint64> parseId(const QString &key)
{
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QStringList stringsOf(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &v : array)
        if (v.isString())
            out.append(v.toString());
    return out;
}

QJsonArray keysOf(const QList<HomeTab> &tabs)
{
    QJsonArray out;
    for (HomeTab tab : tabs)
        out.append(keyOf(tab));
    return out;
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
    switch (mode) {
    case ThemeMode::System: return QStringLiteral("system");
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    }
    // Reached only by a value outside the enum; light is also what restore falls back to.
    return QStringLiteral("light");
}

ThemeController::ThemeController(QObject *parent) : QObject(parent) {}

// ---- loading and saving

std::unique_ptr<ThemeController> ThemeController::load() { return loadFrom(appSupportDir()); }

std::unique_ptr<ThemeController> ThemeController::loadFrom(const QString &supportFolder)
{
    std::unique_ptr<ThemeController> controller(new ThemeController);
    controller->m_supportFolder = supportFolder;
    // Without a folder the controller works in memory only: nothing is read, save returns at once
    // and keep leaves photos where they are.
    if (supportFolder.isEmpty())
        return controller;
    controller->m_backgroundsFolder = supportFolder + QStringLiteral("/backgrounds");

    QFile file(controller->settingsFile());
    // A missing file is not logged, since it only means that nothing was saved yet.
    if (!file.exists())
        return controller;
    if (!file.open(QIODevice::ReadOnly)) {
        logNote(QStringLiteral("theme: could not read the settings file"));
        return controller;
    }
    const auto value = json::parse(file.readAll());
    if (!value || !value->isObject()) {
        logNote(QStringLiteral("theme: the settings file is not a JSON object"));
        return controller;
    }
    try {
        controller->restore(value->toObject());
    } catch (const json::TypeError &error) {
        // The values read up to the fault stay; the rest keep their defaults.
        logNote(QStringLiteral("theme: settings file stopped at a damaged key: ") + QString::fromUtf8(error.what()));
    }
    return controller;
}

// Reads the keys in a fixed order and may throw partway, which loadFrom catches. An absent key, or
// a wrong type that is tolerated, gives that setting's default.
void ThemeController::restore(const QJsonObject &o)
{
    const QJsonValue mode = o.value(QLatin1String("mode"));
    m_mode = ThemeMode::Light;
    for (ThemeMode candidate : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark})
        if (mode.isString() && mode.toString() == nameOf(candidate))
            m_mode = candidate;

    m_backgroundLight = stringOrNone(o.value(QLatin1String("bg_light")));
    m_backgroundDark = stringOrNone(o.value(QLatin1String("bg_dark")));
    m_photoLight = BackgroundPhoto::fromJson(o.value(QLatin1String("photo_light")));
    m_photoDark = BackgroundPhoto::fromJson(o.value(QLatin1String("photo_dark")));

    const QJsonValue tabs = o.value(QLatin1String("tabs"));
    m_tabOrder = tabs.isArray() ? orderFrom(stringsOf(tabs.toArray())) : allHomeTabs();

    QList<HomeTab> hidden;
    // Unknown keys and repeats are dropped, so each hidden tab is listed once.
    for (const QJsonValue &v : json::arrayOr(o, "tabs_hidden"))
        if (const auto tab = homeTabOfKey(v.toString()); v.isString() && tab && !hidden.contains(*tab))
            hidden.append(*tab);
    m_hiddenTabs = hidden;

    HomeRead home = readHome(o.value(QLatin1String("home")));
    m_homeLayout = std::move(home.layout);
    m_homeFilters = std::move(home.filters);
    m_tabLabels = std::move(home.labels);
    // Must follow the tab order, the hidden tabs and the home filters, because the available and
    // visible tabs are derived from all three.
    recompute();

    m_stripSaved = stringsOf(json::arrayOr(o, "tab_strip"));
    m_unreadOnlyTabs = stringsOf(json::arrayOr(o, "tab_unread_only"));
    m_unreadOnlyTabs.removeDuplicates();
    m_unreadFirstTabs = stringsOf(json::arrayOr(o, "tab_unread_first"));
    m_unreadFirstTabs.removeDuplicates();
    m_defaultTab = stringOrNone(o.value(QLatin1String("tab_default")));

    m_hiddenRequests.clear();
    const QJsonValue requests = o.value(QLatin1String("req_hidden"));
    if (requests.isObject()) {
        const QJsonObject map = requests.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto id = parseId(it.key());
            if (!id || !it.value().isDouble())
                continue;
            // Truncated; a count beyond any real one is held at the largest we can store.
            const double count = std::trunc(it.value().toDouble());
            // The limit of 9.2e18 lies just below the largest qint64, about 9.22e18, so the cast
            // stays in range. For example 3.9 is stored as 3, and 1e30 as 9.2e18.
            m_hiddenRequests.insert(*id, std::fabs(count) < 9.2e18 ? qint64(count)
                                                                   : (count < 0 ? -qint64(9.2e18) : qint64(9.2e18)));
        }
    }

    // Each chat's entry is kept as its raw JSON object and parsed only on use, so fields this code
    // does not know survive the next save.
    m_chatBackgrounds.clear();
    const QJsonValue chats = o.value(QLatin1String("chats"));
    if (chats.isObject()) {
        const QJsonObject map = chats.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto id = parseId(it.key());
            if (id && it.value().isObject())
                m_chatBackgrounds.insert(*id, it.value().toObject());
        }
    }
}

// Apart from the mode, a setting is written only when it differs from its default; restore reads
// an absent key as that default. A new setting needs its line in both methods, or it is lost on
// the next save.
QJsonObject ThemeController::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("mode"), nameOf(m_mode));
    if (m_backgroundLight)
        o.insert(QStringLiteral("bg_light"), *m_backgroundLight);
    if (m_backgroundDark)
        o.insert(QStringLiteral("bg_dark"), *m_backgroundDark);
    if (m_photoLight)
        o.insert(QStringLiteral("photo_light"), m_photoLight->toJson());
    if (m_photoDark)
        o.insert(QStringLiteral("photo_dark"), m_photoDark->toJson());
    if (m_tabOrder != allHomeTabs())
        o.insert(QStringLiteral("tabs"), keysOf(m_tabOrder));
    if (!m_hiddenTabs.isEmpty())
        o.insert(QStringLiteral("tabs_hidden"), keysOf(m_hiddenTabs));
    // The layout is written as it was received, not rebuilt from the parsed filters and labels;
    // restore parses it again with readHome.
    if (m_homeLayout)
        o.insert(QStringLiteral("home"), *m_homeLayout);
    if (!m_stripSaved.isEmpty())
        o.insert(QStringLiteral("tab_strip"), QJsonArray::fromStringList(m_stripSaved));
    if (!m_unreadOnlyTabs.isEmpty())
        o.insert(QStringLiteral("tab_unread_only"), QJsonArray::fromStringList(m_unreadOnlyTabs));
    if (!m_unreadFirstTabs.isEmpty())
        o.insert(QStringLiteral("tab_unread_first"), QJsonArray::fromStringList(m_unreadFirstTabs));
    if (m_defaultTab)
        o.insert(QStringLiteral("tab_default"), *m_defaultTab);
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
    return o;
}

QString ThemeController::settingsFile() const
{
    return m_supportFolder + QLatin1Char('/') + QLatin1String(kFileName);
}

void ThemeController::save() const
{
    // An empty folder would turn settingsFile() into "/theme.json", at the root of the file
    // system.
    if (m_supportFolder.isEmpty())
        return;
    QDir().mkpath(m_supportFolder);
    // Written whole to a temporary file and renamed over the old one: a crash or a full disk
    // never leaves a half-written settings file.
    QSaveFile file(settingsFile());
    // The chain stops at the first failure. Without a commit, QSaveFile drops its temporary file
    // and the old settings stay on disk, while the new values remain in memory.
    if (!file.open(QIODevice::WriteOnly) || file.write(json::serialize(toJson())) < 0 || !file.commit())
        logNote(QStringLiteral("theme: could not save the settings file"));
}

// Directly connected listeners run before the file is written and read the new values from memory,
// so every member, including the lists made by recompute, must be up to date before this call.
void ThemeController::changedAndSave()
{
    Q_EMIT changed();
    save();
}

// ---- theme mode

void ThemeController::set(ThemeMode mode)
{
    // An unchanged value neither signals nor writes the file; most setters here start with such a
    // check.
    if (mode == m_mode)
        return;
    m_mode = mode;
    changedAndSave();
}

// ---- backgrounds

BackgroundChoice ThemeController::choiceFor(Brightness brightness) const
{
    const bool dark = brightness == Brightness::Dark;
    const std::optional<QString> &id = dark ? m_backgroundDark : m_backgroundLight;
    BackgroundChoice choice;
    choice.background = &ChatBackground::byId(id, brightness);
    // The photo is given only while the saved id is "photo". After a switch to a preset it stays
    // in its slot but is not part of the choice.
    if (id == kPhotoId)
        choice.photo = dark ? m_photoDark : m_photoLight;
    return choice;
}

BackgroundChoice ThemeController::choiceForChat(std::optional<qint64> chatId, Brightness brightness) const
{
    // No chat, or a chat without an entry of its own, gets the general background for this
    // brightness. A chat's own entry serves both brightnesses; there the brightness only goes into
    // the preset lookup.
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

// Gives the chat's stored photo even while a preset is selected, because setChatBackground keeps
// it in the entry.
std::optional<BackgroundPhoto> ThemeController::photoOfChat(qint64 chatId) const
{
    const auto it = m_chatBackgrounds.constFind(chatId);
    if (it == m_chatBackgrounds.constEnd())
        return std::nullopt;
    return photoOfEntry(it.value());
}

// Turns the stored file value into a path. A full path is returned unchanged, and an own bare name
// is joined to the backgrounds folder, or returned alone when there is no such folder. A name that
// isOwnBareName refuses gives none, so it is not joined to the folder.
std::optional<QString> ThemeController::pathOf(const BackgroundPhoto &photo) const
{
    if (photo.isFullPath())
        return photo.file;
    if (!BackgroundPhoto::isOwnBareName(photo.file))
        return std::nullopt;
    if (!m_backgroundsFolder)
        return photo.file;
    return *m_backgroundsFolder + QLatin1Char('/') + photo.file;
}

void ThemeController::setBackground(Brightness brightness, const ChatBackground &preset)
{
    // Compared with the resolved background, not the saved id: picking the preset that already
    // shows by default saves nothing. While a photo shows, the change always goes through, and the
    // photo stays in its slot, so its file is not deleted.
    const BackgroundChoice current = choiceFor(brightness);
    if (!current.photo && current.background->id == preset.id)
        return;
    (brightness == Brightness::Dark ? m_backgroundDark : m_backgroundLight) = preset.id;
    changedAndSave();
}

void ThemeController::setPhoto(Brightness brightness, const BackgroundPhoto &photo)
{
    const bool dark = brightness == Brightness::Dark;
    std::optional<BackgroundPhoto> &slot = dark ? m_photoDark : m_photoLight;
    // A copy, because `slot` is a reference and the next line overwrites what it refers to.
    const std::optional<BackgroundPhoto> replaced = slot;
    slot = photo;
    (dark ? m_backgroundDark : m_backgroundLight) = kPhotoId;
    changedAndSave();
    // The same file with another light or blur value is still in use, so only a different file
    // lets the old one go. This runs after the slot changed; before that, forget would find the
    // old photo still named and keep it.
    if (replaced && replaced->file != photo.file)
        forget(replaced);
}

// Selects a preset for one chat but carries a stored photo along: {"id": "photo", "photo": P}
// becomes {"id": preset, "photo": P}. The photo's file thus stays referenced, and forget does not
// delete it.
void ThemeController::setChatBackground(qint64 chatId, const ChatBackground &preset)
{
    const auto it = m_chatBackgrounds.constFind(chatId);
    QJsonObject entry{{QStringLiteral("id"), preset.id}};
    if (it != m_chatBackgrounds.constEnd()) {
        if (it.value().value(QLatin1String("id")) == QJsonValue(preset.id))
            return;
        if (it.value().contains(QLatin1String("photo")))
            entry.insert(QStringLiteral("photo"), it.value().value(QLatin1String("photo")));
    }
    m_chatBackgrounds.insert(chatId, entry);
    changedAndSave();
}

void ThemeController::setChatPhoto(qint64 chatId, const BackgroundPhoto &photo)
{
    // Read before the insert below replaces the whole entry and with it the old photo.
    const std::optional<BackgroundPhoto> previous = photoOfChat(chatId);
    m_chatBackgrounds.insert(chatId, QJsonObject{{QStringLiteral("id"), kPhotoId}, {QStringLiteral("photo"), photo.toJson()}});
    changedAndSave();
    if (previous && previous->file != photo.file)
        forget(previous);
}

void ThemeController::clearChatBackground(qint64 chatId)
{
    const auto it = m_chatBackgrounds.find(chatId);
    if (it == m_chatBackgrounds.end())
        return;
    // The photo is taken out before the erase, which makes the iterator invalid. forget comes
    // last, because an entry still in the map would count as a user of the file.
    const std::optional<BackgroundPhoto> photo = photoOfEntry(it.value());
    m_chatBackgrounds.erase(it);
    changedAndSave();
    forget(photo);
}

void ThemeController::forget(const std::optional<BackgroundPhoto> &photo)
{
    // Only the app's own copies are ever deleted, and only from the backgrounds folder: a full
    // path is the user's own file, and a name of any other form is not ours.
    if (!photo || photo->isFullPath() || !BackgroundPhoto::isOwnBareName(photo->file) || !m_backgroundsFolder)
        return;
    // Two settings may share one file, so it is deleted only when neither general slot nor any
    // chat names it.
    auto names = [&](const std::optional<BackgroundPhoto> &other) { return other && other->file == photo->file; };
    if (names(m_photoLight) || names(m_photoDark))
        return;
    // Chats that now show a preset count too, as their entries may still hold the photo.
    for (const QJsonObject &entry : m_chatBackgrounds)
        if (names(photoOfEntry(entry)))
            return;
    const QString path = *m_backgroundsFolder + QLatin1Char('/') + photo->file;
    const QFileInfo info(path);
    // A last check on the finished path: it must lie directly in the backgrounds folder and must
    // not be a folder itself.
    if (QDir(info.absolutePath()) != QDir(*m_backgroundsFolder) || info.isDir())
        return;
    QFile::remove(path); // failure is ignored
}

// Copies a picked picture into the backgrounds folder and returns a photo that names the copy. It
// changes no setting; the caller passes the result to setPhoto or setChatPhoto. Each failure
// returns a photo that points at the picked file itself, with the same light and blur.
QCoro::Task<BackgroundPhoto> ThemeController::keep(QString path, double light, double blur)
{
    const QString picked = QFileInfo(path).absoluteFilePath();
    // The absolute path marks the file as the user's own, so forget will not delete it.
    BackgroundPhoto fallback{picked, light, blur};
    if (!m_backgroundsFolder)
        co_return fallback;
    if (!QDir().mkpath(*m_backgroundsFolder))
        co_return fallback;
    QString extension = QStringLiteral(".jpg");
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the last slash, or it belongs to a folder name: "/x/Pic.PNG" gives
    // ".png", while "/a.b/pic" keeps ".jpg".
    if (dot >= 0 && dot > path.lastIndexOf(QLatin1Char('/')))
        extension = path.mid(dot).toLower();
    // The time in microseconds gives each copy its own name, so a new photo does not overwrite one
    // that is still in use.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QString name = QStringLiteral("bg-") + QString::number(micros) + extension;
    // Checked before copying, because pathOf and forget refuse such a name: the copy could be
    // neither shown nor deleted later.
    if (!BackgroundPhoto::isOwnBareName(name))
        co_return fallback;
    // Copied under a temporary name and renamed when whole: no half-written photo ever sits
    // under a "bg-" name.
    const QString target = *m_backgroundsFolder + QLatin1Char('/') + name;
    const QString part = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover part file would make the copy fail.
    QFile::remove(part);
    if (!QFile::copy(path, part) || !QFile::rename(part, target)) {
        QFile::remove(part);
        co_return fallback;
    }
    co_return BackgroundPhoto{name, light, blur};
}

// ---- tabs

ThemeController::HomeRead ThemeController::readHome(const QJsonValue &value)
{
    // Everything is collected in a local value and the controller is not touched, so an exception
    // here leaves the current layout whole. A value that is no object gives neither layout nor
    // filters.
    HomeRead read;
    if (!value.isObject())
        return read;
    const QJsonObject layout = value.toObject();
    QList<HomeTab> filters;
    for (const QJsonValue &element : json::arrayOr(layout, "filters")) {
        if (!element.isObject())
            continue;
        const QJsonObject filter = element.toObject();
        const QJsonValue id = filter.value(QLatin1String("id"));
        const auto tab = id.isString() ? homeTabOfKey(id.toString()) : std::nullopt;
        // Unknown tabs are skipped, and of a repeated tab the first entry counts, with its label.
        if (!tab || filters.contains(*tab))
            continue;
        filters.append(*tab);
        const QJsonValue label = filter.value(QLatin1String("label"));
        // Labels are stored trimmed, "  News " as "News". A blank one is not stored, so labelOf
        // falls back to the default label.
        if (label.isString() && !label.toString().trimmed().isEmpty())
            read.labels.insert(keyOf(*tab), label.toString().trimmed());
    }
    const QJsonValue all = layout.value(QLatin1String("all"));
    if (all.isString() && !all.toString().trimmed().isEmpty())
        read.labels.insert(QStringLiteral("all"), all.toString().trimmed());
    read.layout = layout;
    // Set even when every filter was refused: an empty list, unlike none, makes recompute offer no
    // tabs.
    read.filters = filters;
    return read;
}

// Derives the available tabs and, without the hidden ones, the visible tabs. It must run after
// every change of m_tabOrder, m_hiddenTabs or m_homeFilters, or both lists go stale.
void ThemeController::recompute()
{
    QList<HomeTab> available;
    if (!m_homeLayout || !m_homeFilters) {
        available = m_tabOrder;
    } else if (m_tabOrder == allHomeTabs()) {
        // The default order counts as not arranged by the user, so the layout's own order applies.
        available = *m_homeFilters;
    } else {
        // An arranged order wins over the layout's, which then only decides which tabs exist:
        // order A, C, B with filters B, A gives A, B.
        for (HomeTab tab : m_tabOrder)
            if (m_homeFilters->contains(tab))
                available.append(tab);
    }
    QList<HomeTab> visible;
    for (HomeTab tab : available)
        if (!m_hiddenTabs.contains(tab))
            visible.append(tab);
    m_availableTabs = available;
    m_visibleTabs = visible;
}

void ThemeController::setTabHidden(HomeTab tab, bool hidden)
{
    // Also keeps the list free of repeats, as a tab is appended only when it is not there yet.
    if (hidden == m_hiddenTabs.contains(tab))
        return;
    QList<HomeTab> next = m_hiddenTabs;
    if (hidden)
        next.append(tab);
    else
        next.removeAll(tab);
    m_hiddenTabs = next;
    recompute();
    changedAndSave();
}

QString ThemeController::labelOf(HomeTab tab) const
{
    // The map holds only labels from the home layout; its key "all" belongs to allLabel.
    return m_tabLabels.value(keyOf(tab), defaultLabelOf(tab));
}

QString ThemeController::allLabel() const { return m_tabLabels.value(QStringLiteral("all"), QStringLiteral("All")); }

// Merges the saved strip with the tabs and folders that exist now. Example: tabs a, b, c, folders
// 1 and 2, saved "folder-1, b, a, folder-9". The missing folder 9 drops out, the tabs take the
// given order (folder-1, a, b), c goes in after b, and folder-2 is appended: folder-1, a, b, c,
// folder-2. Nothing is saved here.
QStringList ThemeController::stripOrder(const QList<HomeTab> &tabs, const QList<qint64> &folderIds) const
{
    QStringList current;
    for (HomeTab tab : tabs)
        current.append(keyOf(tab));
    for (qint64 id : folderIds)
        current.append(kFolderPrefix + QString::number(id));
    if (m_stripSaved.isEmpty())
        return current;

    // The saved entries that still exist, each once.
    QStringList result;
    for (const QString &entry : m_stripSaved)
        if (current.contains(entry) && !result.contains(entry))
            result.append(entry);

    // The built-in tabs among them follow the given order; folders keep their slots.
    QStringList tabKeys;
    for (HomeTab tab : tabs)
        if (result.contains(keyOf(tab)))
            tabKeys.append(keyOf(tab));
    // Each entry that is no folder came from `tabs`, so with no tab given twice there is exactly
    // one key for each slot.
    qsizetype next = 0;
    for (QString &entry : result)
        if (!entry.startsWith(kFolderPrefix))
            entry = tabKeys.value(next++);

    // Tabs not yet placed go right after the tab before them, or to the front.
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const QString key = keyOf(tabs[i]);
        if (result.contains(key))
            continue;
        // The tabs are walked in order, so the one before is already placed, and several missing
        // neighbours keep their order.
        const qsizetype before = i == 0 ? -1 : result.indexOf(keyOf(tabs[i - 1]));
        result.insert(before < 0 ? 0 : before + 1, key);
    }

    // Then everything newer than the saved order: folders made since.
    for (const QString &entry : current)
        if (!result.contains(entry))
            result.append(entry);
    return result;
}

// Saves the arranged strip and takes the order of the built-in tabs from it as well, so the two
// change together. Folder entries live only in the saved strip and are left out of the tab order.
void ThemeController::setStripOrder(const QStringList &arranged)
{
    QStringList keys = arranged;
    keys.removeDuplicates(); // the strip is saved with each entry once
    QStringList tabKeys;
    for (const QString &key : keys)
        if (!key.startsWith(kFolderPrefix))
            tabKeys.append(key);
    const QList<HomeTab> order = orderFrom(tabKeys);
    if (keys == m_stripSaved && order == m_tabOrder)
        return;
    m_stripSaved = keys;
    m_tabOrder = order;
    recompute();
    changedAndSave();
}

// Resets order, strip and hidden tabs, after which tabsAsDefault is true. The home layout with its
// labels, the unread switches and the default tab stay.
void ThemeController::resetTabs()
{
    m_tabOrder = allHomeTabs();
    m_stripSaved = {};
    m_hiddenTabs = {};
    recompute();
    changedAndSave();
}

bool ThemeController::tabsAsDefault() const
{
    // The saved strip is checked too, because moving only a folder leaves the tab order at its
    // default.
    return m_tabOrder == allHomeTabs() && m_hiddenTabs.isEmpty() && m_stripSaved.isEmpty();
}

void ThemeController::setUnreadOnly(const QString &key, bool on)
{
    // The check keeps each key in the list once.
    if (on == m_unreadOnlyTabs.contains(key))
        return;
    QStringList next = m_unreadOnlyTabs;
    if (on)
        next.append(key);
    else
        next.removeAll(key);
    m_unreadOnlyTabs = next;
    changedAndSave();
}

void ThemeController::setUnreadFirst(const QString &key, bool on)
{
    // This list is separate from the unread-only one; a key may be in both.
    if (on == m_unreadFirstTabs.contains(key))
        return;
    QStringList next = m_unreadFirstTabs;
    if (on)
        next.append(key);
    else
        next.removeAll(key);
    m_unreadFirstTabs = next;
    changedAndSave();
}

void ThemeController::setDefaultTab(const std::optional<QString> &key)
{
    // "all" is stored as none, so choosing it when nothing is saved changes nothing, and toJson
    // leaves the key out.
    const std::optional<QString> value = key == QStringLiteral("all") ? std::nullopt : key;
    if (value == m_defaultTab)
        return;
    m_defaultTab = value;
    changedAndSave();
}

// Drops every per-tab setting of the key with one signal and one save. The saved strip is left
// alone, as stripOrder skips entries that no longer exist.
void ThemeController::forgetTab(const QString &key)
{
    if (!m_unreadOnlyTabs.contains(key) && !m_unreadFirstTabs.contains(key) && m_defaultTab != key)
        return;
    QStringList only = m_unreadOnlyTabs, first = m_unreadFirstTabs;
    only.removeAll(key);
    first.removeAll(key);
    m_unreadOnlyTabs = only;
    m_unreadFirstTabs = first;
    if (m_defaultTab == key)
        m_defaultTab.reset();
    changedAndSave();
}

void ThemeController::applyHome(const QJsonValue &layout)
{
    // Compared in serialized form, so the same layout arriving again neither signals nor writes
    // the file. A value that is no object passes this check and clears the layout, its filters and
    // its labels; the tabs then follow m_tabOrder.
    const QByteArray stored = m_homeLayout ? json::serialize(*m_homeLayout) : QByteArray();
    if (m_homeLayout && layout.isObject() && json::serialize(layout) == stored)
        return;
    HomeRead home = readHome(layout); // throws before anything changed
    m_homeLayout = std::move(home.layout);
    m_homeFilters = std::move(home.filters);
    m_tabLabels = std::move(home.labels);
    recompute();
    changedAndSave();
}

// ---- join requests

bool ThemeController::showsRequests(qint64 chatId, qint64 pending) const
{
    // The stored number is the count at which the user hid the requests. Hidden at 3, they stay
    // hidden for 3 or fewer and show again at 4; a chat without an entry counts as 0, so one
    // pending request shows.
    return pending > m_hiddenRequests.value(chatId, 0);
}

void ThemeController::hideRequests(qint64 chatId, qint64 pending)
{
    // Replaces the earlier count. It does not fall when requests are answered: hidden at 3, a drop
    // to 1 and a rise back to 3 still shows nothing.
    m_hiddenRequests.insert(chatId, pending);
    changedAndSave();
}

} // namespace quillmar
