#pragma once
// The home chat list's tabs: the built-in tabs' order and which are hidden, the strip's saved
// arrangement with the folders, per-tab flags (unread only, unread first), the tab home opens
// on, and the home layout the service sent. Kept in "theme.json" by ThemeSettings, which
// writes the file after every change.
//
// Each setter that changes something emits the signal that names what changed; a setter that
// changes nothing emits nothing.

#include "state/HomeTab.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmar {

class HomeTabs : public QObject {
    Q_OBJECT
public:
    explicit HomeTabs(QObject *parent = nullptr);

    // Takes its keys from the settings file's object. A damaged key throws json::TypeError;
    // what was read before it stays.
    void restore(const QJsonObject &object);
    // Adds its keys to the settings file's object.
    void writeInto(QJsonObject &object) const;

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
    // Back to the built-in order, nothing hidden, no saved arrangement; always notifies.
    void resetTabs();
    bool tabsAsDefault() const;
    bool unreadOnly(const QString &key) const { return m_unreadOnlyTabs.contains(key); }
    bool unreadFirst(const QString &key) const { return m_unreadFirstTabs.contains(key); }
    void setUnreadOnly(const QString &key, bool on);
    void setUnreadFirst(const QString &key, bool on);
    const std::optional<QString> &defaultTab() const { return m_defaultTab; }
    void setDefaultTab(const std::optional<QString> &key);
    // Drops a tab's flags and, when it was the default tab, the default.
    void forgetTab(const QString &key);
    // Takes the home layout the service sent; applied only when it differs from the stored
    // one. A layout whose "filters" is not a list throws json::TypeError and changes nothing.
    void applyHome(const QJsonValue &layout);
    const std::optional<QJsonObject> &homeLayout() const { return m_homeLayout; }

Q_SIGNALS:
    // The tabs, their order, labels or the strip's arrangement.
    void tabsChanged();
    // A tab's unread-only or unread-first flag.
    void tabFlagsChanged(const QString &key);
    void defaultTabChanged();

private:
    struct HomeRead {
        std::optional<QJsonObject> layout;
        std::optional<QList<HomeTab>> filters;
        QMap<QString, QString> labels;
    };
    static HomeRead readHome(const QJsonValue &value);
    void recompute();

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
};

} // namespace quillmar
