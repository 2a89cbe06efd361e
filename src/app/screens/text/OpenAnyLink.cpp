/*
 * Takes a tapped or typed link to its place: a chat, a channel preview, a join sheet, the deep
 * link handler or an outside app. openAnyLink sorts by scheme and gives the service's own web
 * links to routeOwnLink, which starts openMessageLink, openInvite or openUsername. Those ask the
 * store or the API and end in showChat, a sheet or a dialog that tells what failed. They are
 * coroutines, so each holds its widget in a QPointer and must expect it to be null after a wait.
 */
#include "screens/text/OpenAnyLink.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "models/ChannelPreview.h"
#include "models/InvitePreview.h"
#include "platform/UrlLauncher.h"
#include "screens/groups/ChannelPreviewScreen.h"
#include "screens/groups/JoinSheet.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/DeepLinks.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "util/Detached.h"
#include "util/InviteCode.h"
#include "util/Markup.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace quillmar::text {

namespace {

using namespace std::chrono_literals;

void notice(QWidget *context, const QString &text)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(context))
        host->showNotice({.text = text, .duration = 4s});
}

const QRegularExpression &nameRe()
{
    // One letter plus 2 to 31 more characters gives 3 to 32 in all, the range the "Not a username"
    // dialog states. The pattern is anchored, so a valid part inside a longer string doesn't
    // match.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{2,31}")));
    return re;
}

// These first path segments would otherwise pass as usernames in routeOwnLink. Entries must be
// lower case, because the segment is lowered before the lookup: "Privacy" is found as "privacy".
bool isReserved(const QString &segment)
{
    static const QSet<QString> reserved = {
        QStringLiteral("privacy"),  QStringLiteral("terms"),    QStringLiteral("my"),         QStringLiteral("delete-account"),
        QStringLiteral("child-safety"), QStringLiteral("join"), QStringLiteral("support"),    QStringLiteral("docs"),
        QStringLiteral("download"), QStringLiteral("features"), QStringLiteral("channels"),   QStringLiteral("groups"),
        QStringLiteral("calls"),    QStringLiteral("stories"),  QStringLiteral("bots"),       QStringLiteral("security"),
        QStringLiteral("faq"),      QStringLiteral("about"),    QStringLiteral("developers"), QStringLiteral("static"),
        QStringLiteral("users"),    QStringLiteral("u"),
    };
    return reserved.contains(segment.toLower());
}

QStringList segmentsOf(const QUrl &url)
{
    QStringList out;
    // Split while still encoded and decode afterwards, so that an encoded slash stays inside its
    // segment: "/a%2Fb/c" gives "a/b" and "c", not three segments.
    for (const QString &raw : url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out.append(QUrl::fromPercentEncoding(raw.toUtf8()));
    return out;
}

// A dialog with the title, the detail and one "OK"; nothing when the screen has no navigator.
void tell(QWidget *context, const QString &title, const QString &detail)
{
    if (!context)
        return;
    if (ui::Navigator *navigator = ui::Navigator::of(context)) {
        ui::AlertOptions alert;
        alert.title = title;
        alert.message = detail;
        alert.actions.push_back(ui::DialogAction{QStringLiteral("OK"), QVariant()});
        ui::showAlert(*navigator, std::move(alert));
    }
}

// Does nothing without a context, which callers rely on when their widget went away during a wait.
// The page is built only once there is somewhere to open it.
void showChat(const LinkPlaces &places, QWidget *context, qint64 chatId, std::optional<qint64> atSeq,
              std::optional<QString> start)
{
    if (context && places.chatPage)
        if (QWidget *page = places.chatPage(chatId, atSeq, std::move(start)))
            openChat(context, page);
}

// The service's own web link's in-app place, or false when it goes to the browser.
bool routeOwnLink(const LinkPlaces &places, QWidget *context, const QUrl &url)
{
    // True means the link was taken, not that its place has opened: the coroutines run detached
    // and report their own failures. The bare domain has no segments and goes to the browser.
    const QStringList segments = segmentsOf(url);
    if (segments.isEmpty())
        return false;
    const QString first = segments.first();
    // Has to come before the name tests. The last of them looks at the first segment alone, so a
    // message link reaching it would open the chat without its position.
    if (const std::optional<MessageLink> message = Links::messageIn(url)) {
        startDetached(openMessageLink(places, context, *message), QStringLiteral("openMessageLink"));
        return true;
    }
    // "/+abc" is the invite "abc"; a lone "+" carries no code and is passed over.
    if (first.startsWith(QLatin1Char('+')) && first.size() > 1) {
        startDetached(openInvite(places, context, first.mid(1)), QStringLiteral("openInvite"));
        return true;
    }
    if (const std::optional<QString> name = Links::usernameIn(url)) {
        startDetached(openUsername(places, context, *name, std::nullopt, Links::startIn(url)), QStringLiteral("openUsername"));
        return true;
    }
    // "/join/abc" is the older sibling of this form in the path: the code is the second segment.
    // "/join" alone falls through and, being reserved, is not tried as a username below.
    if (first == QLatin1String("join") && segments.size() > 1) {
        startDetached(openInvite(places, context, segments.at(1)), QStringLiteral("openInvite"));
        return true;
    }
    if (!isReserved(first) && nameRe().match(first).hasMatch()) {
        startDetached(openUsername(places, context, first, std::nullopt, Links::startIn(url)), QStringLiteral("openUsername"));
        return true;
    }
    return false;
}

} // namespace

// The page makers keep a pointer to `services`, so it must outlive the result and each coroutine
// that holds a copy of it.
LinkPlaces linkPlacesOf(Services &services)
{
    LinkPlaces places;
    places.api = &services.api();
    places.store = &services.store();
    Services *tree = &services;
    places.chatPage = [tree](qint64 chatId, std::optional<qint64> atSeq, std::optional<QString> start) -> QWidget * {
        // The page opens at the linked message, and keeps a bot link's start value for the first
        // "/start".
        return tree->chats().chatPage(chatId, atSeq, start.value_or(QString()));
    };
    places.channelPage = [tree](QString reference) -> QWidget * { return new ChannelPreviewScreen(*tree, reference); };
    return places;
}

void showUnopenableLink(QWidget *context, const QString &link)
{
    notice(context, QStringLiteral("That link can't be opened: ") + link);
}

// `places` and `link` are taken by value because the coroutine may outlive the caller's own.
// `context` is used only before the launcher is awaited; after that only the guarded host is
// touched.
QCoro::Task<> openAnyLink(LinkPlaces places, QWidget *context, QString link)
{
    // Handled before any URL parsing, since what follows the prefix is a username. "mention:" is 8
    // characters, so "mention:@alice" hands on "@alice", and openUsername drops the "@".
    if (link.startsWith(QLatin1String("mention:"))) {
        co_await openUsername(places, context, link.mid(8));
        co_return;
    }
    static const QRegularExpression schemeRe(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    QString t = markup::trimmed(link);
    if (!schemeRe.match(t).hasMatch())
        t.prepend(QStringLiteral("https://"));
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty()) {
        showUnopenableLink(context, link);
        co_return;
    }
    // The app's own scheme stays inside the app and never reaches the launcher.
    if (scheme == QLatin1String("quillmar")) {
        DeepLinks::instance().got(t);
        co_return;
    }
    // An own web link without an in-app place, such as "/privacy", carries on to the browser
    // below.
    if (Links::isOwnWebAddress(url) && routeOwnLink(places, context, url))
        co_return;
    // Only these four schemes are handed to the system; any other is named in a notice and goes no
    // further.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")
        && scheme != QLatin1String("tel")) {
        showUnopenableLink(context, link);
        co_return;
    }
    // The notice host is looked up before the launcher is asked.
    QPointer<widgets::TopNoticeMessenger> host = widgets::TopNoticeMessenger::maybeOf(context);
    const bool opened = co_await urlLauncher().open(url);
    // The host is null here if there was none or if it was destroyed during the wait, and then a
    // failure stays silent.
    if (opened || !host)
        co_return;
    QString text;
    if (scheme == QLatin1String("mailto"))
        text = QStringLiteral("No mail app was found for ") + url.path();
    else if (scheme == QLatin1String("tel"))
        text = QStringLiteral("No phone app was found for ") + url.path();
    else
        text = QStringLiteral("Couldn't open ") + link + QStringLiteral(". Is a browser installed?");
    host->showNotice({.text = text, .duration = 4s});
}

// Looks in the loaded chats first, then asks for a user, and only after a 404 for a channel of
// that name. `start` is passed on for bots only.
QCoro::Task<> openUsername(LinkPlaces places, QWidget *context, QString name, std::optional<qint64> jumpToSeq,
                           std::optional<QString> start)
{
    QPointer<QWidget> from(context);
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    if (!nameRe().match(name).hasMatch()) {
        tell(from, QStringLiteral("Not a username"),
             QStringLiteral("\"@") + name
                 + QStringLiteral("\" can't be a username. Usernames have 3 to 32 letters, digits or underscores and start with a letter."));
        co_return;
    }
    ChatStore &store = *places.store;
    for (const ChatPtr &chat : store.chats()) {
        // The chat's own username comes first, then that of its peer; a chat with neither is
        // skipped. Case is ignored, so "Alice" finds "alice".
        const std::optional<QString> own = chat->username ? chat->username
                                                          : (chat->peer ? chat->peer->username : std::nullopt);
        if (!own || own->compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The notes chat isn't opened from here. The lookup below compares the user with myId and
        // opens it through openMyNotes.
        if (chat->notes)
            break;
        showChat(places, from, chat->id, jumpToSeq, chat->isBotChat() ? start : std::nullopt);
        co_return;
    }
    // C++ allows no co_await inside a catch handler, so the exception is copied out and dealt with
    // after it. The channel request below depends on this.
    std::optional<ApiException> failure;
    try {
        const PublicUser user = co_await places.api->findByUsername(name);
        if (store.myId() && user.id == *store.myId()) {
            const ChatPtr notes = co_await store.openMyNotes();
            if (notes)
                showChat(places, from, notes->id, std::nullopt, std::nullopt);
        } else {
            const bool bot = user.isBot;
            const ChatPtr chat = co_await store.openPrivateChat(user);
            if (chat)
                showChat(places, from, chat->id, std::nullopt, bot ? start : std::nullopt);
        }
        co_return;
    } catch (const ApiException &e) {
        failure.emplace(e);
    }
    // A 404 only says that no user was found; the name may still be a channel's. Other errors skip
    // the channel request and go to the general message at the end.
    if (failure->status == 404) {
        failure.reset();
        try {
            const ChannelPreview channel = co_await places.api->channel(QStringLiteral("@") + name);
            if (channel.isMember) {
                if (from && places.channelPage)
                    openCompact(from, places.channelPage(QStringLiteral("@") + name));
                co_return;
            }
            if (!from)
                co_return;
            // The join sheet takes an InvitePreview, so the channel is put into that form. The
            // second value is the line with its size; openInvite passes none there.
            JoinSheet sheet{InvitePreview(channel.id, channel.title, channel.description, channel.photoUrl, false,
                                          QStringLiteral("channel"), false, false, channel.verified),
                            QStringLiteral("Public channel  \u00B7  ") + channel.sizeLine()};
            const std::optional<QString> answer = co_await showJoinSheet(from, std::move(sheet));
            // Closing the sheet without an answer also ends here, as an empty optional differs
            // from "join".
            if (answer != QStringLiteral("join"))
                co_return;
            const ChatPtr joined = co_await store.room(channel.id)->joinChannel();
            if (joined)
                showChat(places, from, joined->id, jumpToSeq, std::nullopt);
            co_return;
        } catch (const ApiException &e) {
            failure.emplace(e);
        }
        if (!from)
            co_return;
        if (failure->status == 404) {
            // A 404 can also mean that the channel exists but can't be shown; the start of the
            // code tells the two apart.
            if (failure->code.startsWith(QLatin1String("chat_unavailable")))
                tell(from, QStringLiteral("Unavailable"), failure->detail.value_or(QStringLiteral("This channel is unavailable.")));
            else
                tell(from, QStringLiteral("Nobody here"),
                     QStringLiteral("No person, bot or channel has the username @") + name + QStringLiteral("."));
            co_return;
        }
    }
    if (!from)
        co_return;
    // Picks the clearest text at hand: a fixed one for a lost connection, then the server's
    // detail, then the bare error code.
    QString detail;
    if (failure->code == QLatin1String("no_connection"))
        detail = QStringLiteral("No connection. Try again.");
    else if (failure->detail)
        detail = *failure->detail;
    else
        detail = QStringLiteral("Something went wrong (") + failure->code + QStringLiteral(").");
    tell(from, QStringLiteral("Couldn't open @") + name, detail);
}

QCoro::Task<> openMessageLink(LinkPlaces places, QWidget *context, MessageLink link)
{
    // A link with a username goes the same way as a tapped name, with the position as the jump
    // target. Without one, chatId must be set, as it is dereferenced below.
    if (link.username) {
        co_await openUsername(places, context, *link.username, link.seq);
        co_return;
    }
    QPointer<QWidget> from(context);
    // The answer decides between opening the chat and saying it is private, so nothing is shown
    // until it arrives.
    const bool known = co_await places.store->room(*link.chatId)->ensure();
    if (!from)
        co_return;
    if (known)
        showChat(places, from, *link.chatId, link.seq, std::nullopt);
    else
        tell(from, QStringLiteral("Can't open this message"), QStringLiteral("It's in a private chat you're not in."));
}

// Previews first and joins only after the user agrees. Errors from both requests land in the same
// handler and share the "Couldn't join" dialog.
QCoro::Task<> openInvite(LinkPlaces places, QWidget *context, QString code, bool fromInstall)
{
    QPointer<QWidget> from(context);
    std::optional<ApiException> failure;
    try {
        const InvitePreview preview = co_await places.api->invitePreview(code, fromInstall);
        if (!from)
            co_return;
        // Members skip the sheet and land in the chat, so tapping an old invite again simply opens
        // it.
        if (preview.alreadyMember) {
            showChat(places, from, preview.chatId, std::nullopt, std::nullopt);
            co_return;
        }
        JoinSheet sheet{preview, std::nullopt};
        const std::optional<QString> answer = co_await showJoinSheet(from, std::move(sheet));
        if (answer != QStringLiteral("join"))
            co_return;
        // A null chat is no error here: the invite was used but there is no chat to open yet, so
        // the notice speaks of a request.
        const ChatPtr joined = co_await places.store->useInvite(code);
        if (joined)
            showChat(places, from, joined->id, std::nullopt, std::nullopt);
        else
            notice(from, QStringLiteral("Join request sent"));
        co_return;
    } catch (const ApiException &e) {
        failure.emplace(e);
    }
    if (!from)
        co_return;
    QString text;
    // Known codes get a text that says what to do; others show the server's detail, or the code if
    // there is none.
    if (failure->code == QLatin1String("invite_expired"))
        text = QStringLiteral("This invite link has expired. Ask an admin for a new one.");
    else if (failure->code == QLatin1String("invite_full"))
        text = QStringLiteral("This invite link has reached its member limit. Ask an admin for a new one.");
    else if (failure->code == QLatin1String("invite_not_found"))
        text = QStringLiteral("This invite link is invalid or was reset.");
    else if (failure->code == QLatin1String("no_connection"))
        text = QStringLiteral("No connection. Try again.");
    else
        text = failure->detail.value_or(QStringLiteral("Something went wrong (") + failure->code + QStringLiteral(")."));
    tell(from, QStringLiteral("Couldn't join"), text);
}

// Returns the trimmed clipboard if it looks like an invite link, else an empty string, which
// leaves the field blank.
QString inviteLinkPrefill(const QString &clipboard)
{
    // 299 characters are still looked at, 300 are not, which keeps long copied texts out of the
    // prompt.
    if (clipboard.size() >= 300 || !inviteCodeFrom(clipboard))
        return {};
    // A code that can be read isn't enough: text without "/+" or "join" is not offered, so a
    // copied word doesn't end up in the field.
    if (!clipboard.contains(QLatin1String("/+")) && !clipboard.contains(QLatin1String("join")))
        return {};
    return clipboard.trimmed();
}

QCoro::Task<> joinWithLinkDialog(LinkPlaces places, QWidget *context)
{
    QPointer<QWidget> from(context);
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    ui::TextPromptOptions prompt;
    prompt.title = QStringLiteral("Join with a link");
    prompt.label = QStringLiteral("Invite link");
    prompt.hint = webDomain() + QStringLiteral("/+");
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        prompt.text = inviteLinkPrefill(clipboard->text());
    prompt.confirm = QStringLiteral("Join");
    // Confirming is still needed when the field was prefilled; the clipboard alone never starts a
    // join.
    const std::optional<QVariant> answer = co_await ui::showTextPrompt(*navigator, std::move(prompt));
    if (!from || !answer)
        co_return;
    // The user may have edited the prefilled text, so the code is read again from the answer.
    const std::optional<QString> code = inviteCodeFrom(answer->toString());
    if (!code) {
        notice(from, QStringLiteral("That doesn't look like an invite link"));
        co_return;
    }
    // From here the dialog behaves like a tapped invite link, with the same preview, sheet and
    // error texts.
    co_await openInvite(places, from, *code);
}

} // namespace quillmar::text
