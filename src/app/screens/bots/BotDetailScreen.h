#pragma once
// Where the owner edits one bot: its name, about text, photo, command menu and group privacy; opens
// a chat with it; makes it a new key; deletes it. Every change but the photo goes out with one
// "Save"; the photo goes once chosen. The bot's key is never kept: the new one lives only in the
// dialog that shows it once.

#include "models/BotAccount.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace quillmar {

class Services;

namespace ui {
class AppBar;
class Button;
class CleanField;
class Switch;
} // namespace ui


// The dialog with a new key: "Copy key" copies it (the dialog stays), only "Done" closes it, and a
// click beside it does nothing. Completes when it closes.
QCoro::Task<> showTokenDialog(QWidget *context, QString token);

class BotDetailScreen : public QWidget {
    Q_OBJECT
public:
    BotDetailScreen(Services &services, BotAccount bot, QWidget *parent = nullptr);

    // The record shown: the one opened with, then the service's answers to saves and photos.
    // Its token is always empty.
    const BotAccount &bot() const { return m_bot; }
    bool privacy() const { return m_privacy; }
    bool saving() const { return m_saving; }
    ui::CleanField *nameField() const { return m_name; }
    ui::CleanField *aboutField() const { return m_about; }
    ui::CleanField *commandsField() const { return m_commands; }
    ui::Switch *privacySwitch() const { return m_privacySwitch; }

    QCoro::Task<> save();
    QCoro::Task<> changePhoto();
    QCoro::Task<> openChat();
    QCoro::Task<> newKey();
    QCoro::Task<> deleteBot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void notice(const QString &text);
    void setSaving(bool saving);
    void adopt(BotAccount answer);

    Services &m_services;
    BotAccount m_bot;
    bool m_privacy;
    bool m_saving = false;
    ui::AppBar *m_bar;
    ui::Button *m_save;
    QWidget *m_photoSlot;
    QWidget *m_settingsSlot;
    ui::CleanField *m_name;
    ui::CleanField *m_about;
    ui::CleanField *m_commands;
    ui::Switch *m_privacySwitch = nullptr;
};

} // namespace quillmar
