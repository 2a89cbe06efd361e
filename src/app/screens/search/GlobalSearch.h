#pragma once
// What the global search lists, tab by tab, for one query: the chats the store holds ranked by
// their names (searchRank), then what the service finds (people, bots and channels across the
// service, messages across the user's chats after those this computer keeps, what was shared in
// all of them), each result once.
// A query runs kDelay after the last key; only the tab on show is searched, and a tab chosen
// later is searched when it shows. An answer to an older query is dropped. A failed request ends
// that tab's run with its failure; retry runs the tab again. Without words the "Chats" tab lists
// the recent results (ChatStore::found) and the shared tabs page everything shared.
//
// Rows follow the store by their ids: a renamed chat or user repaints its row (rowChanged);
// nothing listens to the store's every change.

#include "models/FoundEntry.h"
#include "models/QuillmarFound.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>
#include <optional>

namespace quillmar {

class ApiClient;
class Chat;
class ChatStore;

struct SearchRow {
    enum class Kind { Chat, Person, Channel, Message, Shared, Recent };
    Kind kind = Kind::Chat;
    // Unique in its tab: "chat:" + id, "user:" + id (a private chat is its peer's), "msg:" +
    // chat id + ":" + seq, "recent:" + the entry's key.
    QString key;
    qint64 id = 0;     // the chat's id; a person's user id
    QString title;     // the shown name; a found message's chat title
    QString detail;    // the second line: the handle or the peer's own name; a message's text
    std::optional<QString> photoUrl;
    bool notes = false; // the own notes chat
    std::optional<PublicUser> user;
    std::optional<ChannelPreview> channel;
    std::optional<SearchHitInfo> hit;
    std::optional<FoundEntry> entry;
};

class GlobalSearch : public QObject {
    Q_OBJECT
public:
    enum Tab { Chats, Channels, Groups, People, Bots, Messages, Media, Links, Files, Voice, TabCount };
    static constexpr std::chrono::milliseconds kDelay{300};
    static constexpr int kFirstGlance = 20, kPerChat = 3, kPage = 30, kLocalHits = 100;
    // "Chats", "Channels", ... "Voice".
    static const QStringList &tabLabels();
    // "media", "links", "files" or "voice" for the shared tabs; empty for the others.
    static QString sharedKind(int tab);

    GlobalSearch(ChatStore &store, ApiClient &api, QObject *parent = nullptr);

    // Runs kDelay after the last change.
    void setQuery(const QString &query);
    QString query() const { return m_query; }
    // Runs the current query at once on the tab on show (when it is not its query already).
    void runNow();
    void setTab(int tab);
    int tab() const { return m_tab; }
    // Without words the "Chats" tab is the recent list.
    bool recentShown() const;

    const QList<SearchRow> &rows(int tab) const { return m_tabs[tab].rows; }
    bool running(int tab) const { return m_tabs[tab].running; }
    bool hasMore(int tab) const { return m_tabs[tab].more; }
    std::optional<QString> failure(int tab) const { return m_tabs[tab].failure; }
    // Whether the tab's rows are for the current query.
    bool current(int tab) const { return m_tabs[tab].ran && m_tabs[tab].query == m_query; }

    // The tab's next page from the service; nothing while the tab runs or has no more.
    QCoro::Task<> loadMore(int tab);
    // Runs the tab again from the start.
    QCoro::Task<> retry(int tab);
    // Completes when the tab's run for the current query ends (tests and the benchmark).
    QCoro::Task<> run(int tab);

    // The row of a chat the store holds.
    static SearchRow rowOf(const Chat &chat);

signals:
    // The tab's rows were replaced or grew, or its running, more or failure state changed.
    void rowsChanged(int tab);
    // One row's record changed in place (a chat or user renamed).
    void rowChanged(int tab, int row);

private:
    struct TabState {
        QString query;
        bool ran = false;
        int generation = 0;
        QList<SearchRow> rows;
        QSet<QString> keys;
        bool running = false;
        bool more = false;
        std::optional<QString> failure;
        qint64 offset = 0; // items the service gave so far
    };

    void start(int tab);
    void append(TabState &state, SearchRow row);
    QList<SearchRow> localRows(int tab, const QStringList &words) const;
    QList<SearchRow> recentRows() const;
    QCoro::Task<> fetch(int tab, int generation);
    void fail(int tab, const QString &text);
    void onChatChanged(qint64 chatId);
    void onUsersChanged(const QList<qint64> &userIds);
    void onFoundChanged();

    ChatStore &m_store;
    ApiClient &m_api;
    QString m_query;
    int m_tab = Chats;
    QTimer m_delay;
    std::array<TabState, TabCount> m_tabs;
};

} // namespace quillmar
