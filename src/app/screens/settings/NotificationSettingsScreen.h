#pragma once
// Notifications and sounds: the account's four notification switches, kept by the service (a
// switch moves when the service took the change; after every change, a refused one too, the chat
// store takes the switches as shown), and the two in-app sound switches kept on this computer,
// which move at once and play their sound when turned on.

#include <QWidget>
#include <QCoro/QCoroTask>

namespace quillmar {

class Services;
class SettingsFrame;
class SettingsLoader;

class NotificationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(Services &services, QWidget *parent = nullptr);

    SettingsLoader &loader() const { return *m_loader; }
    bool inChatSounds() const { return m_inChat; }
    bool otherChatSounds() const { return m_other; }

    // The server-side switch of `key` to `value`.
    QCoro::Task<> change(QString key, bool value);
    QCoro::Task<> setInChat(bool on);
    QCoro::Task<> setOther(bool on);

private:
    QCoro::Task<> readSounds();
    void handSwitchesToStore();
    void rebuild();

    Services &m_services;
    SettingsFrame *m_frame;
    SettingsLoader *m_loader;
    bool m_inChat = true;
    bool m_other = true;
};

} // namespace quillmar
