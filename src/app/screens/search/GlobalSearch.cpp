/*
 * Searches chats, people, channels and messages, with rows, paging and failure kept apart for each
 * tab. setQuery() waits for a pause, after which runNow() starts the shown tab; setTab() starts
 * another one when it is needed. start() resets the tab, lists what the store knows and launches
 * fetch(), which appends the service's answer through append(), where a row with a known key is
 * dropped. Each start raises the tab's generation, and a fetch holding an older one ends without
 * touching the rows. Signals of the store refresh listed rows in place.
 */
#include "screens/search/GlobalSearch.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "data/LocalDb.h"
#include "data/LocalSearch.h"
#include "models/Chat.h"
#include "state/ChatStore.h"
#include "state/MessageLabels.h"
#include "util/Detached.h"
#include "util/Json.h"
#include "util/SearchMatch.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <algorithm>

namespace quillmar {

namespace {

// "ann" becomes "@ann"; a missing or empty name gives an empty text, without a lone "@".
QString handleText(const std::optional<QString> &username)
{
    return username && !username->isEmpty() ? QStringLiteral("@") + *username : QString();
}

// The chat's own name goes before its peer's, and an empty one counts as missing.
std::optional<QString> handleOf(const Chat &chat)
{
    if (chat.username && !chat.username->isEmpty())
        return chat.username;
    if (chat.peer && chat.peer->username && !chat.peer->username->isEmpty())
        return chat.peer->username;
    return std::nullopt;
}

// The better rank of the shown name and, when it differs, the peer's own name.
std::optional<int> rankOf(const Chat &chat, const QStringList &words)
{
    const std::optional<QString> handle = handleOf(chat);
    std::optional<int> rank = searchRank(chat.displayName(), handle, words);
    // A chat shown as "Mum" whose peer is called "Anna" can so be found by either name. A lower
    // rank is better: 1 for the own name replaces 3 for the shown one.
    if (chat.peer && chat.peer->ownName() != chat.displayName()) {
        const std::optional<int> own = searchRank(chat.peer->ownName(), handle, words);
        if (own && (!rank || *own < *rank))
            rank = own;
    }
    return rank;
}

// Decides which of the store's chats a tab may list. The default accepts every chat, which is what
// the Chats tab needs.
bool fitsTab(const Chat &chat, int tab)
{
    switch (tab) {
    case GlobalSearch::Channels:
        return chat.isChannel();
    case GlobalSearch::Groups:
        return chat.isGroup();
    case GlobalSearch::People:
        return !chat.isMulti() && !chat.notes && !chat.isBotChat();
    case GlobalSearch::Bots:
        return chat.isBotChat();
    default:
        return true;
    }
}

SearchRow rowOfUser(const PublicUser &user)
{
    SearchRow row;
    row.kind = SearchRow::Kind::Person;
    // rowOf() builds the same key for a chat with one person. If the chat with user 42 is already
    // listed, the service's user 42 has the key "user:42" too and append() drops it.
    row.key = QStringLiteral("user:") + QString::number(user.id);
    row.id = user.id;
    row.title = user.displayName();
    row.detail = handleText(user.username);
    row.photoUrl = user.photoUrl;
    row.user = user;
    return row;
}

SearchRow rowOfChannel(const ChannelPreview &channel)
{
    SearchRow row;
    row.kind = SearchRow::Kind::Channel;
    // Shares its form with the keys of chats from the store, so a channel already listed from
    // there does not appear twice.
    row.key = QStringLiteral("chat:") + QString::number(channel.id);
    row.id = channel.id;
    row.title = channel.title;
    row.detail = handleText(channel.username);
    row.photoUrl = channel.photoUrl;
    row.channel = channel;
    return row;
}

// A found message's row carries its chat's picture where the store knows the chat, so it looks as
// the chat's own row does.
SearchRow rowOfHit(const SearchHitInfo &hit, SearchRow::Kind kind, const ChatStore &store)
{
    SearchRow row;
    // For a chat the store does not know, the picture and the notes flag keep their defaults.
    if (const ChatPtr chat = store.chat(hit.chatId)) {
        row.photoUrl = chat->photoUrl;
        row.notes = chat->notes;
    }
    row.kind = kind;
    // Message 120 of chat 5 gets "msg:5:120". The chat is part of the key because a seq alone does
    // not tell two chats apart.
    row.key = QStringLiteral("msg:%1:%2").arg(hit.chatId).arg(hit.message.seq.value_or(0));
    row.id = hit.chatId;
    row.title = hit.chatTitle;
    row.detail = hit.message.text.simplified();
    // A message without text, or with nothing but white space, is described by its media instead.
    if (row.detail.isEmpty())
        row.detail = labels::mediaLabel(hit.message);
    row.hit = hit;
    return row;
}

SearchRow rowOfEntry(const FoundEntry &entry)
{
    SearchRow row;
    row.kind = SearchRow::Kind::Recent;
    row.key = QStringLiteral("recent:") + entry.key();
    row.id = entry.id;
    row.title = entry.title;
    row.detail = handleText(entry.username);
    row.photoUrl = entry.photoUrl;
    row.entry = entry;
    return row;
}

} // namespace

const QStringList &GlobalSearch::tabLabels()
{
    static const QStringList labels{QStringLiteral("Chats"), QStringLiteral("Channels"), QStringLiteral("Groups"),
                                    QStringLiteral("People"), QStringLiteral("Bots"), QStringLiteral("Messages"),
                                    QStringLiteral("Media"), QStringLiteral("Links"), QStringLiteral("Files"),
                                    QStringLiteral("Voice")};
    return labels;
}

// An empty answer means that the tab does not list shared content. start() uses it as that test,
// and fetch() sends the other values to the service.
QString GlobalSearch::sharedKind(int tab)
{
    switch (tab) {
    case Media:
        return QStringLiteral("media");
    case Links:
        return QStringLiteral("links");
    case Files:
        return QStringLiteral("files");
    case Voice:
        return QStringLiteral("voice");
    default:
        return {};
    }
}

SearchRow GlobalSearch::rowOf(const Chat &chat)
{
    SearchRow row;
    row.kind = SearchRow::Kind::Chat;
    // A chat with one person is keyed by the person and any other by the chat, to match
    // rowOfUser() and rowOfChannel().
    const bool person = chat.peer && !chat.notes && !chat.isMulti();
    row.key = (person ? QStringLiteral("user:") + QString::number(chat.peer->id)
                      : QStringLiteral("chat:") + QString::number(chat.id));
    // This is the chat's id even where the key holds the peer's; the handlers of store changes
    // find the chat by it.
    row.id = chat.id;
    row.title = chat.displayName();
    QStringList detail;
    // The peer's own name is added just where the title differs from it: "Mum" as the title gives
    // "Anna · @anna" as the detail.
    if (chat.peer && chat.peer->ownName() != row.title)
        detail.append(chat.peer->ownName());
    if (const std::optional<QString> handle = handleOf(chat))
        detail.append(handleText(handle));
    row.detail = detail.join(QStringLiteral(" · "));
    row.photoUrl = chat.avatarUrl();
    row.notes = chat.notes;
    return row;
}

GlobalSearch::GlobalSearch(ChatStore &store, ApiClient &api, QObject *parent)
    : QObject(parent), m_store(store), m_api(api)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(kDelay);
    connect(&m_delay, &QTimer::timeout, this, &GlobalSearch::runNow);
    connect(&store, &ChatStore::chatChanged, this, &GlobalSearch::onChatChanged);
    connect(&store, &ChatStore::usersChanged, this, &GlobalSearch::onUsersChanged);
    connect(&store, &ChatStore::foundChanged, this, &GlobalSearch::onFoundChanged);
}

// The query is stored at once but searched after the delay. Setting the same text again during the
// delay does not prolong it.
void GlobalSearch::setQuery(const QString &query)
{
    if (query == m_query && m_delay.isActive())
        return;
    m_query = query;
    m_delay.start();
}

// Starts the shown tab alone; another tab is started by setTab() when it is opened.
void GlobalSearch::runNow()
{
    m_delay.stop();
    if (!current(m_tab))
        start(m_tab);
}

void GlobalSearch::setTab(int tab)
{
    if (tab < 0 || tab >= TabCount || tab == m_tab)
        return;
    m_tab = tab;
    // While the delay runs, the start is left to runNow(), which reads m_tab at that moment.
    // Starting here as well would search twice.
    if (!m_delay.isActive() && !current(tab))
        start(tab);
}

bool GlobalSearch::recentShown() const
{
    return searchWords(m_query).isEmpty();
}

// Completes when the tab has no fetch running, so a caller can wait for the full result.
QCoro::Task<> GlobalSearch::run(int tab)
{
    m_delay.stop();
    if (!current(tab))
        start(tab);
    QPointer<GlobalSearch> self(this);
    // rowsChanged also comes for other tabs and for partial results, hence the loop. `self` is
    // tested before m_tabs because the object may be gone after the await.
    while (self && m_tabs[tab].running) {
        co_await qCoro(this, &GlobalSearch::rowsChanged);
    }
}

// Starts again from the first page even if the tab is current, and returns without waiting for the
// fetch.
QCoro::Task<> GlobalSearch::retry(int tab)
{
    start(tab);
    co_return;
}

// The first row with a key wins, so rows from the store, which are added first, stay ahead of the
// service's. `keys` and `rows` have to be cleared together, or later rows would be taken for
// duplicates.
void GlobalSearch::append(TabState &state, SearchRow row)
{
    if (state.keys.contains(row.key))
        return;
    state.keys.insert(row.key);
    state.rows.append(std::move(row));
}

QList<SearchRow> GlobalSearch::recentRows() const
{
    QList<SearchRow> rows;
    for (const FoundEntry &entry : m_store.found())
        rows.append(rowOfEntry(entry));
    return rows;
}

QList<SearchRow> GlobalSearch::localRows(int tab, const QStringList &words) const
{
    struct Ranked {
        int rank;
        int order;
        ChatPtr chat;
    };
    QList<Ranked> ranked;
    // The number runs on from the active chats into the archived ones and settles equal ranks.
    // Active A with rank 2, active B with rank 0 and archived C with rank 0 are listed as B, C, A.
    int order = 0;
    for (const QList<ChatPtr> *list : {&m_store.chats(), &m_store.archivedChats()})
        for (const ChatPtr &chat : *list) {
            ++order;
            if (!chat || chat->preview || !fitsTab(*chat, tab))
                continue;
            if (const std::optional<int> rank = rankOf(*chat, words))
                ranked.append({*rank, order, chat});
        }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked &a, const Ranked &b) { return a.rank != b.rank ? a.rank < b.rank : a.order < b.order; });
    QList<SearchRow> rows;
    for (const Ranked &one : ranked)
        rows.append(rowOf(*one.chat));
    return rows;
}

void GlobalSearch::start(int tab)
{
    TabState &state = m_tabs[tab];
    // Makes an earlier fetch of this tab outdated before its rows are cleared.
    ++state.generation;
    // fetch() reads this copy and not m_query, so further pages keep to the query the listed rows
    // came from, even while a new one is being typed.
    state.query = m_query;
    state.ran = true;
    state.rows.clear();
    state.keys.clear();
    state.failure.reset();
    state.more = false;
    state.offset = 0;
    // The outdated fetch will not clear this flag itself. Left set, it would block loadMore() and
    // keep run() waiting if no new fetch follows.
    state.running = false;
    const QStringList words = searchWords(m_query);
    const bool shared = !sharedKind(tab).isEmpty();
    if (words.isEmpty()) {
        if (tab == Chats)
            for (SearchRow &row : recentRows())
                append(state, std::move(row));
        // Without words a tab of shared content still goes on to the service, which is then asked
        // without a filter. The other tabs end here, and of these Chats shows the recent entries.
        if (!shared) {
            emit rowsChanged(tab);
            return;
        }
    } else if (tab <= Bots) {
        for (SearchRow &row : localRows(tab, words))
            append(state, std::move(row));
    }
    // Groups come from the store alone, so there is nothing to fetch.
    if (tab == Groups) {
        emit rowsChanged(tab);
        return;
    }
    // Set before the signal, so that a listener sees the local rows together with the running
    // state.
    state.running = true;
    emit rowsChanged(tab);
    startDetached(fetch(tab, state.generation), QStringLiteral("GlobalSearch.fetch"));
}

QCoro::Task<> GlobalSearch::loadMore(int tab)
{
    TabState &state = m_tabs[tab];
    // After a failure no further page is asked for until start() has cleared it, which retry()
    // does.
    if (state.running || !state.more || state.failure)
        co_return;
    state.running = true;
    emit rowsChanged(tab);
    co_await fetch(tab, state.generation);
}

// Ends the fetch but keeps the rows listed so far, so the failure can be shown along with them.
void GlobalSearch::fail(int tab, const QString &text)
{
    TabState &state = m_tabs[tab];
    state.failure = text;
    state.running = false;
    state.more = false;
    emit rowsChanged(tab);
}

QCoro::Task<> GlobalSearch::fetch(int tab, int generation)
{
    QPointer<GlobalSearch> self(this);
    const QString query = m_tabs[tab].query.trimmed();
    // Has to be asked after each await, before the tab is touched. It tests `self` first, since
    // m_tabs goes away with the object.
    const auto stale = [&] { return !self || m_tabs[tab].generation != generation; };
    try {
        if (tab == Chats) {
            const QuillmarFound found = co_await m_api.searchQuillmar(query, QStringLiteral("all"), kFirstGlance, 0);
            if (stale())
                co_return;
            TabState &state = m_tabs[tab];
            // `top` gives the order, with people and channels mixed, as "u:7" or "c:9". The map
            // finds the row for each entry; an entry without one is skipped, and a row that `top`
            // does not name is not listed.
            QHash<QString, SearchRow> byTop;
            for (const PublicUser &user : found.users)
                byTop.insert(QStringLiteral("u:") + QString::number(user.id), rowOfUser(user));
            for (const ChannelPreview &channel : found.channels)
                byTop.insert(QStringLiteral("c:") + QString::number(channel.id), rowOfChannel(channel));
            for (const QString &top : found.top)
                if (byTop.contains(top))
                    append(state, byTop.take(top));
            // Shows the people and channels before the second request, which may take a while.
            emit rowsChanged(tab);
            // A query that begins with "@" asks for a handle, so the messages are not searched for
            // it.
            if (!query.startsWith(QLatin1Char('@'))) {
                const QList<SearchHitInfo> hits = co_await m_api.searchMessages(query, kPerChat, 0, true);
                if (stale())
                    co_return;
                for (const SearchHitInfo &hit : hits)
                    append(m_tabs[tab], rowOfHit(hit, SearchRow::Kind::Message, m_store));
            }
        } else if (tab == Channels || tab == People || tab == Bots) {
            const QString kind = tab == Channels ? QStringLiteral("channels")
                                 : tab == People ? QStringLiteral("people")
                                                 : QStringLiteral("bots");
            const QuillmarFound found = co_await m_api.searchQuillmar(query, kind, kPage, m_tabs[tab].offset);
            if (stale())
                co_return;
            TabState &state = m_tabs[tab];
            if (tab == Channels) {
                // Counts what the service sent and not what was appended. If 3 of 20 channels are
                // already listed, 17 rows are added but the next page has to start at 20.
                state.offset += found.channels.size();
                for (const ChannelPreview &channel : found.channels)
                    append(state, rowOfChannel(channel));
                // An empty answer ends the paging even if more is announced: the offset would not
                // move, and the same page would be asked for again.
                state.more = found.moreChannels && !found.channels.isEmpty();
            } else {
                state.offset += found.users.size();
                for (const PublicUser &user : found.users)
                    append(state, rowOfUser(user));
                state.more = found.moreUsers && !found.users.isEmpty();
            }
        } else if (tab == Messages) {
            // The local messages belong to the first page alone. The user's id is needed because
            // it names the database to read.
            if (m_tabs[tab].offset == 0 && m_store.myId()) {
                // What this computer keeps comes first, read off the UI thread.
                const LocalHits local = co_await LocalSearch::start(LocalDb::pathFor(*m_store.myId()), query,
                                                                    std::nullopt, kLocalHits);
                if (stale())
                    co_return;
                for (const ChatMessage &message : local.messages) {
                    SearchHitInfo hit;
                    hit.chatId = message.chatId;
                    const ChatPtr chat = m_store.chat(message.chatId);
                    hit.chatTitle = chat ? chat->displayName() : QString();
                    hit.message = message;
                    append(m_tabs[tab], rowOfHit(hit, SearchRow::Kind::Message, m_store));
                }
                emit rowsChanged(tab);
            }
            // The service may send messages already listed from the local database; they have the
            // same "msg:" key and are dropped by append().
            const QList<SearchHitInfo> hits = co_await m_api.searchMessages(query, kPage, m_tabs[tab].offset, false);
            if (stale())
                co_return;
            TabState &state = m_tabs[tab];
            state.offset += hits.size();
            for (const SearchHitInfo &hit : hits)
                append(state, rowOfHit(hit, SearchRow::Kind::Message, m_store));
            // A full page suggests another one. If the total is an exact multiple of kPage, one
            // more request comes back empty and ends the paging.
            state.more = hits.size() >= kPage;
        } else {
            // A text that yields no search words is not sent, so the tab lists shared content
            // unfiltered.
            const QString words = searchWords(query).isEmpty() ? QString() : query;
            const QList<SearchHitInfo> hits = co_await m_api.sharedEverywhere(sharedKind(tab), m_tabs[tab].offset, words);
            if (stale())
                co_return;
            TabState &state = m_tabs[tab];
            state.offset += hits.size();
            for (const SearchHitInfo &hit : hits)
                append(state, rowOfHit(hit, SearchRow::Kind::Shared, m_store));
            state.more = hits.size() >= kPage;
        }
    } catch (const ApiException &error) {
        // The failure of an outdated fetch must not end the one that replaced it.
        if (!stale())
            fail(tab, failureText(error, QStringLiteral("search")));
        co_return;
    } catch (const json::TypeError &) {
        if (!stale())
            fail(tab, codedFailureText(QStringLiteral("search"), QStringLiteral("bad_answer"), QStringLiteral(".")));
        co_return;
    }
    if (stale())
        co_return;
    // Cleared before the signal, because run() wakes on it and then tests the flag.
    m_tabs[tab].running = false;
    emit rowsChanged(tab);
}

// Replaces the rows of a changed chat in place on all tabs. They are not ranked again, so a
// renamed chat keeps its position until the next start.
void GlobalSearch::onChatChanged(qint64 chatId)
{
    const ChatPtr chat = m_store.chat(chatId);
    for (int tab = 0; tab < TabCount; ++tab) {
        QList<SearchRow> &rows = m_tabs[tab].rows;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].kind != SearchRow::Kind::Chat || rows[i].id != chatId || !chat)
                continue;
            SearchRow fresh = rowOf(*chat);
            // Without a visible difference no signal is sent, which spares the list needless
            // updates.
            if (fresh.title == rows[i].title && fresh.detail == rows[i].detail && fresh.photoUrl == rows[i].photoUrl)
                continue;
            rows[i] = std::move(fresh);
            emit rowChanged(tab, i);
        }
    }
}

void GlobalSearch::onUsersChanged(const QList<qint64> &userIds)
{
    const QSet<qint64> ids(userIds.begin(), userIds.end());
    for (int tab = 0; tab < TabCount; ++tab) {
        QList<SearchRow> &rows = m_tabs[tab].rows;
        for (int i = 0; i < rows.size(); ++i) {
            SearchRow &row = rows[i];
            // The row's id is that of the chat here, so the changed user is looked for in the
            // chat's peer. In a Person row the id is the user's own.
            if (row.kind == SearchRow::Kind::Chat) {
                const ChatPtr chat = m_store.chat(row.id);
                if (!chat || !chat->peer || !ids.contains(chat->peer->id))
                    continue;
                SearchRow fresh = rowOf(*chat);
                if (fresh.title == row.title && fresh.detail == row.detail)
                    continue;
                row = std::move(fresh);
                emit rowChanged(tab, i);
            } else if (row.kind == SearchRow::Kind::Person && ids.contains(row.id)) {
                const UserRef user = m_store.user(row.id);
                if (!user || user->displayName() == row.title)
                    continue;
                row = rowOfUser(*user);
                emit rowChanged(tab, i);
            }
        }
    }
}

// Rebuilds the recent rows when they are what the query calls for. If the Chats tab has not run
// yet, its first start() will read them from the store.
void GlobalSearch::onFoundChanged()
{
    if (!recentShown() || !m_tabs[Chats].ran)
        return;
    TabState &state = m_tabs[Chats];
    state.rows.clear();
    state.keys.clear();
    for (SearchRow &row : recentRows())
        append(state, std::move(row));
    emit rowsChanged(Chats);
}

} // namespace quillmar
