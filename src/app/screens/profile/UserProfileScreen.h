#pragma once
// Another person's or a bot's page: the avatar, name and badges, presence, the quick actions
// (message, call, video, mute), the number and contact details, username, bio, whether the user
// shares their own number, the bot's description and the offers to add it to a group or channel,
// and the shared media of the one-to-one chat. It is opened from a one-to-one chat (with the chat
// id and the chat's own actions), with a bare user (a sender's avatar) or from a join request
// (with a decision bar at the bottom). It asks for the person's profile (or the bot's
// information) once, and lays itself out again from the chat store and the contacts whenever they
// say something it shows changed.

#include "models/BotInfo.h"
#include "models/Chat.h"
#include "models/Profile.h"
#include "models/PublicUser.h"
#include "models/SyncedContact.h"
#include "ui/Menu.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace quillmar {

class Services;

namespace ui {
class AppBar;
class IconButton;
class ScrollPage;
} // namespace ui

class UserProfileScreen : public QWidget {
    Q_OBJECT
public:
    // What the chat screen lets its profile do in the chat; each may be empty.
    struct Actions {
        std::function<void()> mute, block, unblock, report, search;
    };
    struct Options {
        std::optional<qint64> chatId; // the one-to-one chat the page belongs to
        std::optional<PublicUser> user; // the person when no chat id is given
        QWidget *bottom = nullptr;     // the page's bottom bar (taken over)
        Actions actions;
    };
    // Either a chat id or a user is given.
    UserProfileScreen(Services &services, Options options, QWidget *parent = nullptr);
    ~UserProfileScreen() override;

    std::optional<qint64> chatId() const { return m_options.chatId; }
    // The chat shown: the given one (null once it is gone), else the user's one-to-one chat.
    ChatPtr chat() const;
    // The person shown: the chat's peer when there is a chat, else the given user.
    std::optional<PublicUser> person() const;
    bool isGone() const;
    QString shownName() const;
    std::optional<QString> statusLine() const;
    std::optional<SyncedContact> contact() const;
    // The quick actions' labels, left to right.
    QStringList actionLabels() const;
    // The menu's entries as they stand now.
    std::vector<ui::MenuItem> menuItems() const;
    // The keys of the rows the page shows now, top to bottom ("profile-phone", "profile-saved-as",
    // "profile-loading", "profile-username", "profile-bio", "profile-own-name", "profile-share-number",
    // "profile-about", "profile-add-group", "profile-add-channel", "shared-" + chat id).
    QStringList rowKeys() const;
    QWidget *row(const QString &key) const;
    QWidget *bottomBar() const { return m_options.bottom; }

    // What the menu entry `value` does ("search", "copyname", "share", "block", "unblock",
    // "delcontact", "report").
    QCoro::Task<> choose(QString value);
    QCoro::Task<> openMenu();
    // "Message": back to the chat, or the person's one-to-one chat found or opened and shown.
    QCoro::Task<> message();
    QCoro::Task<> call(bool video);
    // The contact sheet; a changed contact asks for the profile again.
    QCoro::Task<> editContact();
    QCoro::Task<> setSharing(bool on);
    // The full-size photo on black, zoomable.
    void openPhoto();
    // Copies `text` and says `word` + " copied" for 4 s.
    void copy(const QString &text, const QString &word);
    // Adding the bot to a group or channel as admin: the chooser and the rights editor unless
    // replaced here.
    void setAddBotAsAdmin(std::function<void(QWidget *context, const PublicUser &bot, bool channels)> add)
    {
        m_addBot = std::move(add);
    }

    // Lays the page out again now (it does so by itself after each change it hears of).
    void rebuild();

signals:
    // The profile or bot-information request answered (or failed).
    void loaded();

private:
    enum class Loading { waiting, done, failed };
    void scheduleRebuild();
    void startRequest();
    QCoro::Task<> loadProfile(qint64 userId, int generation);
    QCoro::Task<> loadBotInfo(qint64 botId);
    void leave();
    void notice(const QString &text);
    QWidget *buildHeader(const PublicUser &person, const ChatPtr &chat);
    QWidget *buildInfoCard(const PublicUser &person);
    QWidget *buildBotCard(const PublicUser &person);
    void addRow(QList<QWidget *> &rows, QWidget *row, const QString &key);

    Services &m_services;
    Options m_options;
    std::optional<PublicUser> m_person; // taken at creation
    std::optional<Profile> m_profile;
    Loading m_profileState = Loading::waiting;
    int m_profileGeneration = 0;
    std::optional<BotInfo> m_botInfo;
    bool m_rebuildQueued = false;
    std::function<void(QWidget *, const PublicUser &, bool)> m_addBot;

    ui::AppBar *m_bar;
    ui::IconButton *m_editButton;
    ui::IconButton *m_menuButton;
    ui::ScrollPage *m_page;
    QWidget *m_body;
    QVBoxLayout *m_bodyColumn;
    QStringList m_rowKeys;
    QMap<QString, QPointer<QWidget>> m_rows;
    QStringList m_actionLabels;
};

} // namespace quillmar
