#pragma once
// Who may call the user: everybody, contacts or nobody, and two lists of people who may always
// ("Always allow") or never ("Never allow") call whatever the choice says. The choice is saved
// through the action its opener gives (which fails when the choice was not taken: the old one then
// shows again); the lists are loaded once when the page opens and saved here, both at once, each
// save adopting the service's answer. Each list is edited on a page of its own that reads the
// lists from this page at every render and stores through it; people on one list are not offered
// for the other.

#include "models/PublicUser.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {

class Services;
class SettingsFrame;

namespace ui {
class Progress;
}

class CallsPrivacyScreen : public QWidget {
    Q_OBJECT
public:
    // `onChanged` saves a new choice and fails when it could not be saved.
    CallsPrivacyScreen(Services &services, QString who, std::function<QCoro::Task<>(QString)> onChanged,
                       QWidget *parent = nullptr);

    const QString &who() const { return m_who; }
    bool saving() const { return m_saving; }
    // None until loaded.
    const std::optional<QList<PublicUser>> &allow() const { return m_allow; }
    const std::optional<QList<PublicUser>> &deny() const { return m_deny; }
    const std::optional<QString> &error() const { return m_error; }
    // The list as held, empty while absent.
    QList<PublicUser> list(bool allow) const;

    QCoro::Task<> load();
    QCoro::Task<> pickWho(QString value);
    // Stores `people` as the allow (or deny) list, the other list as held.
    QCoro::Task<> saveList(bool allow, QList<PublicUser> people);
    // Opens the list's page; completes when it closes.
    QCoro::Task<> openList(bool allow);

    // "", "Add people", "1 person", "<n> people".
    static QString countText(const std::optional<QList<PublicUser>> &list);

Q_SIGNALS:
    void listsChanged();

private:
    void rebuild();

    Services &m_services;
    std::function<QCoro::Task<>(QString)> m_onChanged;
    SettingsFrame *m_frame;
    QString m_who;
    std::optional<QList<PublicUser>> m_allow;
    std::optional<QList<PublicUser>> m_deny;
    std::optional<QString> m_error;
    bool m_saving = false;
};

// The page of one exception list.
class ExceptionListPage : public QWidget {
    Q_OBJECT
public:
    ExceptionListPage(Services &services, CallsPrivacyScreen *calls, bool allow, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    // Picks people to add (not those on either list) and stores the list with them at its end.
    QCoro::Task<> add();
    // Stores the list without `userId`.
    QCoro::Task<> remove(qint64 userId);

private:
    QCoro::Task<> change(QList<PublicUser> people);
    void rebuild();

    Services &m_services;
    QPointer<CallsPrivacyScreen> m_calls;
    bool m_allow;
    bool m_busy = false;
    SettingsFrame *m_frame;
    ui::Progress *m_bar;
};

} // namespace quillmar
