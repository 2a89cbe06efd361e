#pragma once
// The built-in filter tabs of the home chat list, in declaration order, and their keys.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmar {

enum class HomeTab { User, Channel, Group, Bot };

inline const QList<HomeTab> &allHomeTabs()
{
    static const QList<HomeTab> tabs = {HomeTab::User, HomeTab::Channel, HomeTab::Group, HomeTab::Bot};
    return tabs;
}

// "user", "channel", "group", "bot".
inline QString keyOf(HomeTab tab)
{
    switch (tab) {
    case HomeTab::User: return QStringLiteral("user");
    case HomeTab::Channel: return QStringLiteral("channel");
    case HomeTab::Group: return QStringLiteral("group");
    case HomeTab::Bot: return QStringLiteral("bot");
    }
    return {};
}

// "Users", "Channels", "Groups", "Bots".
inline QString defaultLabelOf(HomeTab tab)
{
    switch (tab) {
    case HomeTab::User: return QStringLiteral("Users");
    case HomeTab::Channel: return QStringLiteral("Channels");
    case HomeTab::Group: return QStringLiteral("Groups");
    case HomeTab::Bot: return QStringLiteral("Bots");
    }
    return {};
}

inline std::optional<HomeTab> homeTabOfKey(const QString &key)
{
    for (HomeTab tab : allHomeTabs())
        if (keyOf(tab) == key)
            return tab;
    return std::nullopt;
}

// Tab keys in the given order: known keys once each, then the tabs not named, in declaration
// order.
inline QList<HomeTab> orderFrom(const QStringList &keys)
{
    QList<HomeTab> order;
    for (const QString &key : keys) {
        const auto tab = homeTabOfKey(key);
        if (tab && !order.contains(*tab))
            order.append(*tab);
    }
    for (HomeTab tab : allHomeTabs())
        if (!order.contains(tab))
            order.append(tab);
    return order;
}

} // namespace quillmar
