#pragma once
// Privacy and security: the account's privacy choices (each in a choice dialog, the current value
// sending nothing), who may call (the calls page), read receipts, address-book sync, the blocked
// people with their count, and deleting the account on the service's web site. Values come from
// the service through the settings loader and move only when the service took the change.

#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class Services;
class SettingsFrame;
class SettingsLoader;

class PrivacyScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyScreen(Services &services, QWidget *parent = nullptr);

    SettingsLoader &loader() const { return *m_loader; }
    const std::optional<int> &blockedCount() const { return m_blockedCount; }
    bool deleting() const { return m_deleting; }

    QCoro::Task<> countBlocked();
    // The choice dialog of a two- or three-way key; a new value is sent.
    QCoro::Task<> pick(QString key);
    QCoro::Task<> openDeletion();

    // The labels of the rows: three-way ("Everybody", "My contacts", "Nobody", else as it
    // stands) and two-way ("My contacts" for "contacts", else "Everyone").
    static QString threeWay(const QString &value);
    static QString twoWay(const QString &value);

private:
    void rebuild();

    Services &m_services;
    SettingsFrame *m_frame;
    SettingsLoader *m_loader;
    std::optional<int> m_blockedCount;
    bool m_deleting = false;
};

} // namespace quillmar
