/*
 * Builds plain pages that show a title and one line, used where a chat's info, a user's profile or
 * a story would open. The two screens extend StandInPage and keep the chat id they were opened
 * with; the profile page also adds a button for each action it is handed. watchStories opens such
 * a page itself and finishes when openCompact does.
 */
#include "screens/chat/ChatStandIns.h"

#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "widgets/Opening.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::chat {

// The base is initialised before m_line, so it gets a copy of line; moving line into it would
// leave m_line empty.
StandInPage::StandInPage(QString title, QString line, QWidget *parent)
    : SeamPage(title, line, parent), m_line(line)
{
    setObjectName(QStringLiteral("stand-in"));
}

GroupInfoScreen::GroupInfoScreen(qint64 chatId, QWidget *parent)
    : StandInPage(QStringLiteral("GroupInfoScreen"), QStringLiteral("Info of chat ") + QString::number(chatId), parent),
      m_chatId(chatId)
{
}

QStringList UserProfileScreen::actionLabels()
{
    return {QStringLiteral("Mute"), QStringLiteral("Block"), QStringLiteral("Unblock"), QStringLiteral("Report"),
            QStringLiteral("Search")};
}

UserProfileScreen::UserProfileScreen(qint64 chatId, Actions actions, QWidget *parent)
    : StandInPage(QStringLiteral("UserProfileScreen"), QStringLiteral("Profile of chat ") + QString::number(chatId),
                  parent),
      m_chatId(chatId)
{
    // Under the page's own title and line, above its closing stretch.
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    // Paired with actionLabels() by index, so the two orders must change together: entry 2 is
    // unblock and its label "Unblock".
    const std::function<void()> runs[] = {actions.mute, actions.block, actions.unblock, actions.report, actions.search};
    const QStringList labels = actionLabels();
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new ui::Button(ui::Button::Kind::Tonal, labels[i], this);
        button->setObjectName(QStringLiteral("profile-") + labels[i].toLower());
        connect(button, &ui::Control::clicked, this, [run = runs[i]] {
            if (run)
                run();
        });
        // Inserting at count() - 1 keeps the last item last: with 4 items the gap goes in at 3,
        // then the button at 4.
        if (column) {
            column->insertSpacing(column->count() - 1, 8);
            column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
        }
    }
}

QCoro::Task<> watchStories(QWidget *context, const StoryGroup &group, qint64 storyId)
{
    if (!context)
        co_return;
    const QString line = QStringLiteral("Story ") + QString::number(storyId) + QStringLiteral(" of ") + group.user.name;
    auto *page = new StandInPage(QStringLiteral("watchStories"), line);
    co_await openCompact(context, page, 560);
}

} // namespace quillmar::chat
