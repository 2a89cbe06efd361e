#pragma once
// The user's appearance and home-layout settings, kept in "theme.json" in the
// application-support folder: the theme mode, the chat backgrounds and photos, the home tabs
// and their strip order, per-tab flags, the service's home layout and dismissed join requests.
// The settings belong to the installation; all accounts share them.
//
// Every setter that changes something emits changed() and then writes the whole file
// (atomically); a setter that changes nothing does neither. Write failures are ignored: the
// settings in memory stay in force and the next change tries again.

#include "models/ChatBackground.h"
#include "state/HomeTab.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmar {

enum class ThemeMode { System, Light, Dark };
QString nameOf(ThemeMode mode); // "system", "light", "dark"

class ThemeController : public QObject {
    Q_OBJECT
public:
    // Builds a controller with the defaults and reads "theme.json" from the application-support
    // folder. Never fails: a missing file gives the defaults, a damaged one the values read
    // before the fault.
    static std::unique_ptr<ThemeController> load();
    // The same from a given folder; an empty folder means none is known (no file, no
    // backgrounds folder).
    static std::unique_ptr<ThemeController> loadFrom(const QString &supportFolder);

    QJsonObject toJson() const;

    // ---- theme mode
    ThemeMode mode() const { return m_mode; }
    void set(ThemeMode mode);

    // ---- backgrounds
    BackgroundChoice choiceFor(Brightness brightness) const;
    BackgroundChoice choiceForChat(std::optional<qint64> chatId, Brightness brightness) const;
    bool hasOwn(qint64 chatId) const { return m_chatBackgrounds.contains(chatId); }
    std::optional<BackgroundPhoto> photoOfChat(qint64 chatId) const;
    // The file to open (read-only) for a photo: a full path as it is, the app's own copy inside
    // the backgrounds folder (or the bare name when no folder is known); none for a name of
    // any other form.
    std::optional<QString> pathOf(const BackgroundPhoto &photo) const;
    void setBackground(Brightness brightness, const ChatBackground &preset);
    void setPhoto(Brightness brightness, const BackgroundPhoto &photo);
    void setChatBackground(qint64 chatId, const ChatBackground &preset);
    void setChatPhoto(qint64 chatId, const BackgroundPhoto &photo);
    void clearChatBackground(qint64 chatId);
    // Copies a picked picture into the backgrounds folder as "bg-" + microseconds + extension
    // and returns it by that name; on any failure, the picked file's own full path. Changes no
    // setting.
    QCoro::Task<BackgroundPhoto> keep(QString path, double light, double blur);

    const std::optional<QString> &backgroundLight() const { return m_backgroundLight; }
    const std::optional<QString> &backgroundDark() const { return m_backgroundDark; }
    const std::optional<BackgroundPhoto> &photoLight() const { return m_photoLight; }
    const std::optional<BackgroundPhoto> &photoDark() const { return m_photoDark; }
    const std::optional<QString> &backgroundsFolder() const { return m_backgroundsFolder; }

    // ---- tabs
    const QList<HomeTab> &visibleTabs() const { return m_visibleTabs; }
    const QList<HomeTab> &availableTabs() const { return m_availableTabs; }
    const QList<HomeTab> &tabOrder() const { return m_tabOrder; }
    bool isTabHidden(HomeTab tab) const { return m_hiddenTabs.contains(tab); }
    void setTabHidden(HomeTab tab, bool hidden);
    QString labelOf(HomeTab tab) const;
    QString allLabel() const;
    // The strip between "all" and "new": the given tabs and "folder-" + id for each folder,
    // in the user's saved arrangement where there is one.
    QStringList stripOrder(const QList<HomeTab> &tabs, const QList<qint64> &folderIds) const;
    void setStripOrder(const QStringList &keys);
    void resetTabs();
    bool tabsAsDefault() const;
    bool unreadOnly(const QString &key) const { return m_unreadOnlyTabs.contains(key); }
    bool unreadFirst(const QString &key) const { return m_unreadFirstTabs.contains(key); }
    void setUnreadOnly(const QString &key, bool on);
    void setUnreadFirst(const QString &key, bool on);
    const std::optional<QString> &defaultTab() const { return m_defaultTab; }
    void setDefaultTab(const std::optional<QString> &key);
    void forgetTab(const QString &key);
    // Takes the home layout the service sent; applied only when it differs from the stored
    // one. A layout whose "filters" is not a list throws json::TypeError and changes nothing.
    void applyHome(const QJsonValue &layout);
    const std::optional<QJsonObject> &homeLayout() const { return m_homeLayout; }

    // ---- join requests
    bool showsRequests(qint64 chatId, qint64 pending) const;
    void hideRequests(qint64 chatId, qint64 pending);

Q_SIGNALS:
    void changed();

private:
    explicit ThemeController(QObject *parent = nullptr);

    struct HomeRead {
        std::optional<QJsonObject> layout;
        std::optional<QList<HomeTab>> filters;
        QMap<QString, QString> labels;
    };
    static HomeRead readHome(const QJsonValue &value);
    void restore(const QJsonObject &object);
    void recompute();
    void changedAndSave();
    void save() const;
    void forget(const std::optional<BackgroundPhoto> &photo);
    QString settingsFile() const;

    QString m_supportFolder; // empty: none known
    ThemeMode m_mode = ThemeMode::Light;
    std::optional<QString> m_backgroundLight, m_backgroundDark;
    std::optional<BackgroundPhoto> m_photoLight, m_photoDark;
    QMap<qint64, QJsonObject> m_chatBackgrounds;
    QList<HomeTab> m_tabOrder = allHomeTabs();
    QList<HomeTab> m_hiddenTabs;
    std::optional<QJsonObject> m_homeLayout;
    std::optional<QList<HomeTab>> m_homeFilters;
    QMap<QString, QString> m_tabLabels;
    QList<HomeTab> m_availableTabs = allHomeTabs();
    QList<HomeTab> m_visibleTabs = allHomeTabs();
    QStringList m_stripSaved;
    QStringList m_unreadOnlyTabs, m_unreadFirstTabs;
    std::optional<QString> m_defaultTab;
    QMap<qint64, qint64> m_hiddenRequests;
    std::optional<QString> m_backgroundsFolder;
};

} // namespace quillmar
