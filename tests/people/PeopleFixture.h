#pragma once
// The desktop shell signed in as user 7 with the real contacts service: three private chats (Ann,
// Bob and a bot) and a group, and a contact list on the fake service that repeats Bob and adds Cy.

#include "desktop/ShellFixture.h"

#include "config/AppConfig.h"
#include "desktop/CompactPage.h"
#include "screens/chat/ChatScreen.h"
#include "state/ContactsService.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "widgets/TopNotice.h"

#include <QFile>

namespace quillmar::test {

inline QJsonObject contactOf(qint64 id, const QString &name, const QString &username = {}, const QString &nickname = {},
                             bool bot = false)
{
    QJsonObject user{{"id", id}, {"name", name}, {"is_bot", bot}};
    if (!username.isEmpty())
        user.insert("username", username);
    return QJsonObject{{"user", user}, {"name", name}, {"nickname", nickname}, {"in_book", false}};
}

// `object` with the keys of `more` put in (replacing any it had).
inline QJsonObject withKeys(QJsonObject object, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

class PeopleTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        realContacts = true;
        QFile::remove(ContactsService::fileOf(7));
        chats = QJsonArray{shellChat(2, "group", "Family", 0), shellChat(3, "private", "Ann Lee"),
                           shellChat(4, "private", "Bob Stone"), shellChat(5, "private", "Helper Bot", 0, false, true)};
        contactList = QJsonArray{contactOf(104, "Bob Stone"), contactOf(120, "Cy New", "cy_new"), contactOf(7, "Me")};
        service.on("GET", "/v1/contacts",
                   [this](const FakeRequest &) { return FakeReply::json(QJsonObject{{"contacts", contactList}}); });
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        QFile::remove(ContactsService::fileOf(7));
    }
    // Signs in and waits for the contacts to arrive.
    void openWithContacts()
    {
        open();
        ASSERT_TRUE(waitUntil([&] { return tree->realContacts->contacts().size() == contactList.size(); }, 5s));
    }
    widgets::TopNoticeMessenger *notices() const { return widgets::TopNoticeMessenger::maybeOf(shell()); }
    QString noticeText() const { return notices() ? notices()->currentText() : QString(); }
    desktop::CompactBox *card() const
    {
        for (auto *box : window->findChildren<desktop::CompactBox *>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    template<typename Screen>
    Screen *shownScreen() const
    {
        desktop::CompactBox *box = card();
        return box ? qobject_cast<Screen *>(box->screen()) : nullptr;
    }
    ChatScreen *paneChat() const
    {
        ui::Navigator *nav = shell()->paneNavigator();
        return nav && nav->topRoute() ? qobject_cast<ChatScreen *>(nav->topRoute()->page()) : nullptr;
    }

    QJsonArray contactList;
};

} // namespace quillmar::test
