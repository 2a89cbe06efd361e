#pragma once
// Pages the chat screen opens whose own screens come later: each names itself and what it was
// opened for, so a person trying the app sees where the way leads. Replaced in place by the real
// screens: the live (`openLive`), a group's or channel's info (`GroupInfoScreen`), a user's profile
// (`UserProfileScreen`, with the five actions the chat screen hands it) and the story viewer
// (`watchStories`).

#include "models/Chat.h"
#include "models/Story.h"
#include "widgets/SeamPage.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillmar::chat {

// A page that says what it stands for: the screen's name and one line.
class StandInPage : public SeamPage {
    Q_OBJECT
public:
    StandInPage(QString title, QString line, QWidget *parent = nullptr);
    QString line() const { return m_line; }

private:
    QString m_line;
};

class GroupInfoScreen : public StandInPage {
    Q_OBJECT
public:
    explicit GroupInfoScreen(qint64 chatId, QWidget *parent = nullptr);
    qint64 chatId() const { return m_chatId; }

private:
    qint64 m_chatId;
};

// A user's profile; its buttons run the actions the chat screen gave it.
class UserProfileScreen : public StandInPage {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> mute, block, unblock, report, search;
    };
    UserProfileScreen(qint64 chatId, Actions actions, QWidget *parent = nullptr);
    qint64 chatId() const { return m_chatId; }
    // The buttons' labels, in order.
    static QStringList actionLabels();

private:
    qint64 m_chatId;
};

// The story viewer over one group, starting at `storyId`.
QCoro::Task<> watchStories(QWidget *context, const StoryGroup &group, qint64 storyId);

} // namespace quillmar::chat
