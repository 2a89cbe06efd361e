/*
 * Keeps the settings of the home tabs and works out which tabs to show and how the strip is
 * arranged. The user's order, the hidden tabs and the service's filters are the inputs;
 * recompute() derives the available and visible lists from them, so code that changes an input
 * calls it before signalling. restore() and writeInto() carry the state from and to a JSON object,
 * while stripOrder() merges the saved arrangement with the tabs and folders that exist at the
 * moment of the call.
 */
#include "state/HomeTabs.h"

#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

namespace {

// Tells folder entries from tab keys in a strip, as in "folder-7" beside "user".
const QString kFolderPrefix = QStringLiteral("folder-");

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

} // namespace

HomeTabs::HomeTabs(QObject *parent) : QObject(parent) {}

// Emits no signal, unlike the setters. recompute() has to wait until order, hidden tabs and home
// layout are all in place, since it reads the three together.
void HomeTabs::restore(const QJsonObject &o)
{
    const QJsonValue tabs = o.value(QLatin1String("tabs"));
    m_tabOrder = tabs.isArray() ? orderFrom(stringsOf(tabs.toArray())) : allHomeTabs();

    QList<HomeTab> hidden;
    for (const QJsonValue &v : json::arrayOr(o, "tabs_hidden"))
        if (const auto tab = homeTabOfKey(v.toString()); v.isString() && tab && !hidden.contains(*tab))
            hidden.append(*tab);
    m_hiddenTabs = hidden;

    HomeRead home = readHome(o.value(QLatin1String("home")));
    m_homeLayout = std::move(home.layout);
    m_homeFilters = std::move(home.filters);
    m_tabLabels = std::move(home.labels);
    recompute();

    m_stripSaved = stringsOf(json::arrayOr(o, "tab_strip"));
    m_unreadOnlyTabs = stringsOf(json::arrayOr(o, "tab_unread_only"));
    m_unreadOnlyTabs.removeDuplicates();
    m_unreadFirstTabs = stringsOf(json::arrayOr(o, "tab_unread_first"));
    m_unreadFirstTabs.removeDuplicates();
    m_defaultTab = stringOrNone(o.value(QLatin1String("tab_default")));
}

// Values at their default are left out; restore() falls back to the same defaults for a missing
// key, so nothing is lost.
void HomeTabs::writeInto(QJsonObject &o) const
{
    if (m_tabOrder != allHomeTabs())
        o.insert(QStringLiteral("tabs"), keysOf(m_tabOrder));
    if (!m_hiddenTabs.isEmpty())
        o.insert(QStringLiteral("tabs_hidden"), keysOf(m_hiddenTabs));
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
}

// ---- tabs

HomeTabs::HomeRead HomeTabs::readHome(const QJsonValue &value)
{
    // A value that is not an object leaves layout and filters unset, which recompute() takes as no
    // restriction from the service.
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
        // Unknown ids are passed over, and for a repeated id the first element wins, label
        // included.
        if (!tab || filters.contains(*tab))
            continue;
        filters.append(*tab);
        const QJsonValue label = filter.value(QLatin1String("label"));
        if (label.isString() && !label.toString().trimmed().isEmpty())
            read.labels.insert(keyOf(*tab), label.toString().trimmed());
    }
    const QJsonValue all = layout.value(QLatin1String("all"));
    // Shares the map with the tab labels; "all" is no tab's key, so the two can't clash.
    if (all.isString() && !all.toString().trimmed().isEmpty())
        read.labels.insert(QStringLiteral("all"), all.toString().trimmed());
    // The layout is kept whole, with parts not understood here, so it can be saved and compared as
    // it came.
    read.layout = layout;
    read.filters = filters;
    return read;
}

void HomeTabs::recompute()
{
    QList<HomeTab> available;
    if (!m_homeLayout || !m_homeFilters) {
        available = m_tabOrder;
    } else if (m_tabOrder == allHomeTabs()) {
        // An untouched order lets the service's order stand: filters group, user give group, user.
        // Once the user has arranged the tabs, their order wins and the filters only select: bot,
        // user, channel, group gives user, group.
        available = *m_homeFilters;
    } else {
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

// Hiding takes a tab out of the visible list only; it keeps its place in the order and stays
// available, so showing it again puts it back where it was.
void HomeTabs::setTabHidden(HomeTab tab, bool hidden)
{
    if (hidden == m_hiddenTabs.contains(tab))
        return;
    QList<HomeTab> next = m_hiddenTabs;
    if (hidden)
        next.append(tab);
    else
        next.removeAll(tab);
    m_hiddenTabs = next;
    recompute();
    Q_EMIT tabsChanged();
}

QString HomeTabs::labelOf(HomeTab tab) const
{
    return m_tabLabels.value(keyOf(tab), defaultLabelOf(tab));
}

QString HomeTabs::allLabel() const { return m_tabLabels.value(QStringLiteral("all"), QStringLiteral("All")); }

// Example: saved folder-7, group, user; tabs user, channel, group; folders 7 and 9. The saved
// entries all survive, the tab slots are refilled as user, group, channel goes in after user, and
// folder-9 ends the strip: folder-7, user, channel, group, folder-9.
QStringList HomeTabs::stripOrder(const QList<HomeTab> &tabs, const QList<qint64> &folderIds) const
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
    // The entries that are not folders are the very keys collected in tabKeys, so there is a key
    // for each slot.
    qsizetype next = 0;
    for (QString &entry : result)
        if (!entry.startsWith(kFolderPrefix))
            entry = tabKeys.value(next++);

    // Tabs not yet placed go right after the tab before them, or to the front.
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const QString key = keyOf(tabs[i]);
        if (result.contains(key))
            continue;
        // Going through the tabs in order means the one before is already placed, even if it was
        // itself inserted a step earlier.
        const qsizetype before = i == 0 ? -1 : result.indexOf(keyOf(tabs[i - 1]));
        result.insert(before < 0 ? 0 : before + 1, key);
    }

    // Then everything newer than the saved order: folders made since.
    for (const QString &entry : current)
        if (!result.contains(entry))
            result.append(entry);
    return result;
}

// The strip also decides the tab order: folder-7, group, user gives group, user, then channel and
// bot, which orderFrom() adds because they are not named.
void HomeTabs::setStripOrder(const QStringList &arranged)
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
    Q_EMIT tabsChanged();
}

void HomeTabs::resetTabs()
{
    m_tabOrder = allHomeTabs();
    m_stripSaved = {};
    m_hiddenTabs = {};
    recompute();
    Q_EMIT tabsChanged();
}

// Covers just what resetTabs() resets; flags, default tab and home layout don't count.
bool HomeTabs::tabsAsDefault() const
{
    return m_tabOrder == allHomeTabs() && m_hiddenTabs.isEmpty() && m_stripSaved.isEmpty();
}

void HomeTabs::setUnreadOnly(const QString &key, bool on)
{
    if (on == m_unreadOnlyTabs.contains(key))
        return;
    QStringList next = m_unreadOnlyTabs;
    if (on)
        next.append(key);
    else
        next.removeAll(key);
    // Stored before the signal, so a slot that asks unreadOnly() sees the new value.
    m_unreadOnlyTabs = next;
    Q_EMIT tabFlagsChanged(key);
}

void HomeTabs::setUnreadFirst(const QString &key, bool on)
{
    if (on == m_unreadFirstTabs.contains(key))
        return;
    QStringList next = m_unreadFirstTabs;
    if (on)
        next.append(key);
    else
        next.removeAll(key);
    m_unreadFirstTabs = next;
    Q_EMIT tabFlagsChanged(key);
}

void HomeTabs::setDefaultTab(const std::optional<QString> &key)
{
    // "all" is stored as no default, so picking it and clearing the default are the same state and
    // neither writes a key.
    const std::optional<QString> value = key == QStringLiteral("all") ? std::nullopt : key;
    if (value == m_defaultTab)
        return;
    m_defaultTab = value;
    Q_EMIT defaultTabChanged();
}

void HomeTabs::forgetTab(const QString &key)
{
    if (!m_unreadOnlyTabs.contains(key) && !m_unreadFirstTabs.contains(key) && m_defaultTab != key)
        return;
    QStringList only = m_unreadOnlyTabs, first = m_unreadFirstTabs;
    only.removeAll(key);
    first.removeAll(key);
    m_unreadOnlyTabs = only;
    m_unreadFirstTabs = first;
    // Remembered before the reset, because the signals wait until flags and default are both
    // updated.
    const bool wasDefault = m_defaultTab == key;
    if (wasDefault)
        m_defaultTab.reset();
    Q_EMIT tabFlagsChanged(key);
    if (wasDefault)
        Q_EMIT defaultTabChanged();
}

void HomeTabs::applyHome(const QJsonValue &layout)
{
    // Layouts are compared by their serialized text, so an unchanged one from the service causes
    // no signal.
    const QByteArray stored = m_homeLayout ? json::serialize(*m_homeLayout) : QByteArray();
    if (m_homeLayout && layout.isObject() && json::serialize(layout) == stored)
        return;
    // A value that is not an object clears the stored layout, its filters and labels, and the
    // user's full order applies again.
    HomeRead home = readHome(layout); // throws before anything changed
    m_homeLayout = std::move(home.layout);
    m_homeFilters = std::move(home.filters);
    m_tabLabels = std::move(home.labels);
    recompute();
    Q_EMIT tabsChanged();
}

} // namespace quillmar
