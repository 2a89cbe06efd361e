#pragma once
// The desktop shell signed in as user 7 with a group (owned) and a channel (subscribed) whose
// members the fake service lists; group pages open as the shell's compact pages.

#include "desktop/ShellFixture.h"

#include "desktop/CompactPage.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "widgets/Opening.h"
#include "theme/Theme.h"
#include "ui/Look.h"

#include "startup/Services.h"
#include "state/ChatStore.h"
#include "widgets/TopNotice.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

namespace quillmar::test {

inline QJsonObject memberJson(qint64 id, const QString &name, const QString &role = QStringLiteral("member"),
                              const QString &username = {}, const QStringList &rights = {},
                              std::optional<qint64> promotedBy = std::nullopt, const QString &title = {})
{
    QJsonObject user{{"id", id}, {"name", name}};
    if (!username.isEmpty())
        user.insert("username", username);
    QJsonObject member{{"user", user}, {"role", role}};
    if (!rights.isEmpty())
        member.insert("rights", QJsonArray::fromStringList(rights));
    if (promotedBy)
        member.insert("promoted_by", *promotedBy);
    if (!title.isEmpty())
        member.insert("title", title);
    return member;
}

// `object` with the keys of `more` put in.
inline QJsonObject mergedWith(QJsonObject object, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

class GroupsTest : public ShellTest {
protected:
    static constexpr qint64 kGroup = 20;
    static constexpr qint64 kChannel = 30;

    void SetUp() override
    {
        ShellTest::SetUp();
        group = mergedWith(shellChat(kGroup, "group", "Hill Walkers"),
                           {{"member_count", 6}, {"my_role", "owner"}, {"description", "Walks every Sunday"}});
        channel = mergedWith(shellChat(kChannel, "channel", "Daily News"),
                             {{"member_count", 1200}, {"my_role", "member"}, {"username", "daily_news"}});
        members = QJsonArray{memberJson(7, "Seven", "owner", "seven"),
                             memberJson(101, "Ann Lee", "admin", "ann", {"info", "remove"}, 7, "Editor"),
                             memberJson(102, "Bob Stone", "admin", "", {"pin"}, 101),
                             memberJson(103, "Cy New", "member", "cy_new"),
                             memberJson(104, "Dee Park"),
                             memberJson(105, "Eve Moss")};
        service.on("GET", QString("/v1/chats/%1/members").arg(kGroup),
                   [this](const FakeRequest &) { return FakeReply::json(members); });
        service.on("GET", QString("/v1/chats/%1/members").arg(kChannel),
                   [this](const FakeRequest &) { return FakeReply::json(members); });
        service.on("GET", QString("/v1/chats/%1/messages").arg(kGroup), FakeReply::json(QJsonArray{}));
        service.on("GET", QString("/v1/chats/%1/messages").arg(kChannel), FakeReply::json(QJsonArray{}));
        for (const qint64 chatId : {kGroup, kChannel}) {
            service.on("GET", QString("/v1/chats/%1/shared/counts").arg(chatId), FakeReply::json(QJsonObject{}));
            service.on("GET", QString("/v1/chats/%1/shared").arg(chatId), FakeReply::json(QJsonArray{}));
        }
    }
    // Signs in with the group and the channel as given (after changes to `group`, `channel`).
    void openChats()
    {
        chats = QJsonArray{group, channel};
        open();
    }
    // Opens `page` as a compact page of the shell and waits until it shows.
    template<typename Page>
    Page *openPage(Page *page)
    {
        closed = openCompact(shell(), page);
        EXPECT_TRUE(waitUntil([&] { return page->isVisible(); }, 3s));
        settle(300ms);
        return page;
    }
    // The navigator the compact pages stand on.
    ui::Navigator *pages(QWidget *page) const { return ui::Navigator::of(page); }
    // The body of the last request to `route` other than a GET.
    QJsonObject lastBody(const QString &route) const
    {
        const QList<FakeRequest> sent = service.requestsTo(route);
        for (auto it = sent.crbegin(); it != sent.crend(); ++it)
            if (it->method != "GET")
                return it->json().toObject();
        return {};
    }
    QString noticeText() const
    {
        auto *notices = widgets::TopNoticeMessenger::maybeOf(shell());
        return notices ? notices->currentText() : QString();
    }
    // The top page of the navigator `page` stands on, as a `Page`.
    template<typename Page>
    Page *topPage(QWidget *page) const
    {
        ui::Navigator *nav = pages(page);
        return nav && nav->topRoute() ? qobject_cast<Page *>(nav->topRoute()->page()) : nullptr;
    }
    // The picture of `what` in light and dark under the groups' pictures folder.
    void saveShots(QWidget *what, const QString &name)
    {
#ifdef QUILLMAR_GROUP_SHOTS_DIR
        const QString folder = QStringLiteral(QUILLMAR_GROUP_SHOTS_DIR);
#else
        const QString folder = QDir::tempPath() + QStringLiteral("/group-shots");
#endif
        QDir().mkpath(folder);
        for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(brightness);
            EXPECT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
            settle(200ms);
            what->update();
            for (QWidget *child : what->findChildren<QWidget *>())
                child->update();
            settle(200ms);
            const bool dark = brightness == theme::Brightness::Dark;
            EXPECT_TRUE(what->grab().save(folder + "/" + name + (dark ? "-dark" : "-light") + ".png"));
        }
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s);
    }

    QJsonObject group;
    QJsonObject channel;
    QJsonArray members;
    ui::RouteResult closed;
};

} // namespace quillmar::test
