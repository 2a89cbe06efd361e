/*
 * Builds a service tree for tests and keeps a record of what the code under test asks of it.
 * TestTree fills a Services::Parts with accounts, API client, media and theme, adds factories for
 * the services that need a client or store, and moves it all into one Services. Those factories
 * leave a plain pointer to each double in the TestTree, so a test can read its log or counter
 * while the tree owns the object. The openers only append a line of text and open nothing.
 */
#include "support/TestServices.h"

#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "root/ChatPages.h"
#include "root/DesktopParts.h"
#include "state/Accounts.h"
#include "state/PushService.h"
#include "state/ThemeSettings.h"

#include <QDir>

namespace quillmar::test {

void RecordingContacts::start(qint64 userId, const QObject *owner)
{
    recordStart(userId, owner);
    log << QStringLiteral("start %1").arg(userId);
}

void RecordingContacts::stop(const QObject *owner)
{
    // Compared before the base class runs, since its stop may change the owner this is judged by.
    const bool honoured = owner == this->owner();
    ContactsService::stop(owner);
    log << (honoured ? QStringLiteral("stop") : QStringLiteral("stop ignored"));
}

QCoro::Task<> RecordingContacts::refresh()
{
    ++refreshes;
    co_return;
}

void RecordingCalls::start(qint64 userId, const QObject *owner)
{
    CallService::start(userId, owner);
    log << QStringLiteral("start %1").arg(userId);
}

void RecordingCalls::stop(const QObject *owner)
{
    // Judged by the effect: with user 7 bound, a stop that clears the user logs "stop"; one that
    // leaves 7 bound, or finds no user bound, logs "stop ignored".
    const std::optional<qint64> before = userId();
    CallService::stop(owner);
    log << (before && !userId() ? QStringLiteral("stop") : QStringLiteral("stop ignored"));
}

QCoro::Task<> CountingUpdates::check(bool)
{
    ++checks;
    co_return;
}

void RecordingOpeners::openChat(ui::Navigator &, qint64 chatId)
{
    opened << QStringLiteral("chat %1").arg(chatId);
}

QCoro::Task<> RecordingOpeners::openInvite(ui::Navigator &, QString code, bool fromInstall)
{
    opened << QStringLiteral("invite %1%2").arg(code, fromInstall ? QStringLiteral(" from install") : QString());
    co_return;
}

void RecordingOpeners::openUsername(ui::Navigator &, QString username, std::optional<QString> start)
{
    // A start that is present but empty still adds the space, so it reads differently from no
    // start at all.
    opened << (QStringLiteral("username ") + username + (start ? QLatin1Char(' ') + *start : QString()));
}

void RecordingOpeners::openMessageLink(ui::Navigator &, MessageLink link)
{
    opened << QStringLiteral("message ") + link.toString();
}

void RecordingOpeners::approveDesktopSignIn(ui::Navigator &, QString token)
{
    opened << QStringLiteral("desktop login ") + token;
}

void RecordingOpeners::openShareTo(ui::Navigator &, IncomingShare share)
{
    QString line = QStringLiteral("share ") + share.text;
    QStringList names;
    for (const SharedFile &file : share.files)
        names << file.name;
    // Text "hi" with a.png and b.png gives "share hi files a.png, b.png"; without text the extra
    // space is dropped, giving "share files a.png".
    if (!names.isEmpty())
        line += (share.text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("files ") + names.join(QStringLiteral(", "));
    opened << line;
}

void RecordingOpeners::openImport(ui::Navigator &, std::shared_ptr<ChatExportShare> chatExport)
{
    opened << QStringLiteral("import ") + (chatExport ? chatExport->chatExport().title() : QString());
}

TestTree::TestTree(const QString &folder, Accounts::AuthOf authOf, bool withRealContacts, bool realMedia)
{
    Services::Parts parts;
    parts.accounts = Accounts::loadFrom(QDir(folder).filePath(Accounts::kFileName),
                                        authOf ? std::move(authOf) : Accounts::AuthOf(&platformAuthOf));
    // Taken before `parts` is moved away: moving the unique_ptr leaves the Accounts object where
    // it is, so the token source below can keep this pointer.
    Accounts *accounts = parts.accounts.get();
    parts.api = std::make_unique<ApiClient>(false, nullptr,
                                            ApiClient::tokensOf([accounts]() -> Auth * { return &accounts->auth(); }));
    parts.push = std::make_unique<PushService>(*parts.api);
    parts.media = realMedia ? std::make_unique<MediaCache>(*parts.api) : std::make_unique<MediaCache>();
    parts.theme = ThemeSettings::loadFrom(folder);
    parts.contacts = [this, withRealContacts](ApiClient &api) -> std::unique_ptr<ContactsService> {
        if (withRealContacts) {
            auto made = std::make_unique<ContactsService>(api);
            realContacts = made.get();
            return made;
        }
        auto made = std::make_unique<RecordingContacts>(api);
        contacts = made.get();
        return made;
    };
    // `liveRooms` is read when a room is asked for, so a test may set it after the tree is built.
    parts.liveRoom = [this]() -> std::unique_ptr<LiveRoom> { return liveRooms ? liveRooms() : nullptr; };
    parts.calls = [this](ApiClient &api, ChatStore &store) {
        auto made = std::make_unique<RecordingCalls>(api, store);
        calls = made.get();
        return made;
    };
    parts.updates = [this](ApiClient &api) {
        auto made = std::make_unique<CountingUpdates>(api);
        updates = made.get();
        return made;
    };
    // Chats open as in the app: chat screens over these services.
    parts.chats = [](Services &tree) { return std::make_unique<ChatPages>(tree); };
    addDesktopParts(parts);
    services = std::make_unique<Services>(std::move(parts));
}

TestTree::~TestTree()
{
    // Members die in reverse order, which would leave `services`, declared first, until last.
    // Ending it here keeps `liveRooms` and the openers alive while the services shut down.
    services.reset();
}

} // namespace quillmar::test
