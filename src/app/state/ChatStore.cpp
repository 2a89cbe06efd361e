// The store's life cycle (the serial start/stop queue, set-up and teardown), the connection
// indication, the application's foreground state and the read-only views.
#include "state/ChatStore.h"
#include "state/ChatRoom.h"

#include "media/MediaCache.h"
#include "models/PeopleNames.h"
#include "platform/Platform.h"
#include "state/ChatSounds.h"
#include "util/Detached.h"
#include "util/Json.h"
#include "util/Log.h"

#include <QCoro/QCoroTimer>
#include <QSet>

#include <algorithm>
#include <exception>

namespace quillmar {

namespace {

constexpr int kPrimedChats = 14;
constexpr std::chrono::milliseconds kConnectingDelay{2500};

// An exception_ptr can be inspected only by throwing it again; anything not derived from
// std::exception gets a fixed text.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

ChatStore::ChatStore(ApiClient &api, MediaCache &media, RealtimeSettings realtime, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _media(media)
    , _realtimeSettings(std::move(realtime))
    , _playSound(&ChatSounds::playDetached)
    , _lifecycle(std::make_shared<Gate>())
{
    // The queue begins with an open gate, so the first start or stop has no earlier step to wait
    // for.
    _lifecycle->open();
    QObject::connect(&PeopleNames::changes(), &PeopleNames::changed, this, &ChatStore::_namesChanged);

    _typingSweep.setInterval(std::chrono::seconds(1));
    QObject::connect(&_typingSweep, &QTimer::timeout, this, &ChatStore::_sweepTyping);
    // A chat's record, and who types in it, reach its room too.
    QObject::connect(this, &ChatStore::chatChanged, this, [this](qint64 chatId) { _tellRoomsOfChats({chatId}, false); });
    // A reset names no chats, so every room that is still held is checked against the records.
    QObject::connect(this, &ChatStore::chatsReset, this, [this] { _tellRoomsOfChats({}, true); });
    QObject::connect(this, &ChatStore::typingChanged, this, [this](qint64 chatId) {
        if (const auto room = _roomOf(chatId); room && !room->_removed)
            Q_EMIT room->typingChanged();
    });

    _connectingTimer.setSingleShot(true);
    _connectingTimer.setTimerType(Qt::PreciseTimer);
    _connectingTimer.setInterval(kConnectingDelay);
    QObject::connect(&_connectingTimer, &QTimer::timeout, this, [this] {
        // The link may have come up by the time the timer fires, so the status is read again here.
        _showConnecting = connectionStatus() != ConnectionStatus::online;
        Q_EMIT connectionStatusChanged();
        notifyListeners();
    });

    _usersTimer.setSingleShot(true);
    QObject::connect(&_usersTimer, &QTimer::timeout, this,
                     [this] { startDetached(_fetchUsers(), QStringLiteral("ChatStore._fetchUsers")); });

    _syncTimer.setSingleShot(true);
    _syncTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_syncTimer, &QTimer::timeout, this, [this] {
        // The link can drop between arming the timer and its firing; a sync is begun only while
        // online.
        if (_realtime && _realtime->status() == ConnectionStatus::online)
            startDetached(_sync(), QStringLiteral("ChatStore._sync"));
    });
    _viewsTimer.setSingleShot(true);
    QObject::connect(&_viewsTimer, &QTimer::timeout, this,
                     [this] { startDetached(_flushViews(), QStringLiteral("ChatStore._flushViews")); });
}

ChatStore::~ChatStore()
{
    // Nothing may reach the store's slots while its members go.
    _generation += 1;
    if (_realtime)
        _realtime->dispose();
    if (_db)
        _db->close();
}

// Sends out what has gathered since the last call: the records and flags note their changes while
// work runs, and this turns them into the specific signals, then the general changed(). A change
// made without a later call here stays unannounced.
void ChatStore::notifyListeners()
{
    _emitChanges();
    Q_EMIT changed();
}

void ChatStore::_emitChanges()
{
    const ChatIndex::Changes chats = _chats.takeChanges();
    // A reset makes listeners read the whole list afresh, so the single inserts, removals, moves
    // and changes of the same round are not sent.
    if (chats.reset) {
        Q_EMIT chatsReset();
    } else {
        if (!chats.inserted.isEmpty())
            Q_EMIT chatsInserted(chats.inserted);
        if (!chats.removed.isEmpty())
            Q_EMIT chatsRemoved(chats.removed);
        if (!chats.moved.isEmpty())
            Q_EMIT chatsMoved(chats.moved);
        for (qint64 id : chats.changed)
            Q_EMIT chatChanged(id);
    }
    if (chats.archived)
        Q_EMIT archivedChanged();

    const ChatTimelines::Changes messages = _messages.takeChanges();
    for (qint64 chatId : messages.reset) {
        Q_EMIT messagesReset(chatId);
        if (const auto room = _roomOf(chatId); room && !room->_removed)
            Q_EMIT room->messagesReset();
    }
    for (auto it = messages.diffs.cbegin(); it != messages.diffs.cend(); ++it) {
        // The shared handle is held for the whole round, so the room outlives a slot that drops
        // the last outside handle. Removals go out before insertions, and those before replaced
        // records.
        const auto room = _roomOf(it.key());
        const bool told = room && !room->_removed;
        if (!it->removed.isEmpty()) {
            Q_EMIT messagesRemoved(it.key(), it->removed);
            if (told)
                Q_EMIT room->messagesRemoved(it->removed);
        }
        if (!it->inserted.isEmpty()) {
            Q_EMIT messagesInserted(it.key(), it->inserted);
            if (told)
                Q_EMIT room->messagesInserted(it->inserted);
        }
        if (!it->changed.isEmpty()) {
            Q_EMIT messagesChanged(it.key(), it->changed);
            if (told)
                for (const MessageKey &key : it->changed)
                    Q_EMIT room->messageChanged(key);
        }
    }

    // The flags are cleared before any signal goes out: one that a slot sets during these signals
    // is kept for the next call instead of being wiped.
    const int side = std::exchange(_sideChanges, 0);
    if (side & kFolders)
        Q_EMIT foldersChanged();
    if (side & kFound)
        Q_EMIT foundChanged();
    if (side & kUnavailable)
        Q_EMIT unavailableChanged();
    if (side & kStories)
        Q_EMIT storiesChanged();
    if (side & kStickerSets)
        Q_EMIT stickerSetsChanged();
    if (side & kSuggested)
        Q_EMIT suggestedChanged();
    for (const QString &id : _outbox.takeTouched())
        Q_EMIT uploadProgressChanged(id);

    if (const QSet<qint64> users = _people.takeTouched(); !users.isEmpty()) {
        Q_EMIT usersChanged(QList<qint64>(users.cbegin(), users.cend()));
    }
}

std::shared_ptr<ChatRoom> ChatStore::room(qint64 chatId)
{
    // The map holds weak handles, so a second caller gets the same room while someone holds it,
    // and a new one is made once the last holder let go.
    if (std::shared_ptr<ChatRoom> held = _roomOf(chatId))
        return held;
    // Let go later: a holder may drop the last handle while the room's own signal runs.
    std::shared_ptr<ChatRoom> made(new ChatRoom(*this, chatId), [](ChatRoom *room) { room->deleteLater(); });
    // Remembers whether the chat was known at the start. A room opened for a chat not yet fetched
    // must not say chatRemoved just because there is no record.
    made->_seen = bool(chat(chatId));
    _rooms.insert(chatId, made);
    return made;
}

std::shared_ptr<ChatRoom> ChatStore::_roomOf(qint64 chatId) const
{
    // Null both for a chat that never had a room and for one whose room was let go; the dead entry
    // is left for _tellRoomsOfChats to remove.
    const auto it = _rooms.constFind(chatId);
    return it == _rooms.cend() ? nullptr : it->lock();
}

void ChatStore::_tellRoomsOfChats(const QList<qint64> &chatIds, bool reset)
{
    if (_rooms.isEmpty())
        return;
    // The ids are a copy, so taking dead rooms out of the map inside the loop, or a slot asking
    // for a new room, does not disturb the iteration.
    const QList<qint64> ids = reset ? _rooms.keys() : chatIds;
    for (qint64 id : ids) {
        const auto room = _roomOf(id);
        if (!room) {
            _rooms.remove(id); // let go by every holder
            continue;
        }
        if (room->_removed)
            continue;
        // chat() also finds previews, so a chat that left the list but is still previewed counts
        // as changed, not gone.
        if (chat(id)) {
            room->_seen = true;
            Q_EMIT room->chatChanged();
        } else if (room->_seen) {
            // Set before the signal: a slot that asks removed() gets the right answer, and a
            // nested pass through here skips the room, so the signal is not repeated.
            room->_removed = true;
            Q_EMIT room->chatRemoved();
        }
    }
}

ChatOrderKey ChatStore::orderKey(const Chat &chat) const
{
    return _chats.orderKey(chat);
}

// ---- records ---------------------------------------------------------------------------------

void ChatStore::_putChat(ChatPtr chat)
{
    _chats.put(std::move(chat));
}

// Finds the record the store holds now for a message. The timeline comes first; a chat whose
// messages are not loaded can still hold its last message for the list, which is the fallback.
// Null when neither has it.
MessagePtr ChatStore::_currentMessage(const ChatMessage &message) const
{
    if (const MessagePtr loaded = _messages.find(message))
        return loaded;
    const ChatPtr chat = _chats.value(message.chatId);
    if (chat && chat->lastMessage && ChatTimelines::sameMessage(*chat->lastMessage, message))
        return chat->lastMessage;
    return {};
}

MessagePtr ChatStore::_putMessage(MessagePtr message)
{
    _messages.put(message);
    const ChatPtr chat = _chats.value(message->chatId);
    // The chat's last message is a second reference to the same message. It is moved to the new
    // record too, or the chat list would go on showing the old one; when it already is this record
    // the chat is left untouched.
    if (chat && chat->lastMessage && chat->lastMessage != message &&
        ChatTimelines::sameMessage(*chat->lastMessage, *message))
        _changeChat(chat->id, [&](Chat &c) { c.lastMessage = message; });
    return message;
}

QString ChatStore::seqKey(qint64 chatId, qint64 seq)
{
    // Chat 12 and seq 345 give "12:345"; the separator keeps chat 1 with seq 2345 from giving the
    // same key.
    return QString::number(chatId) + QLatin1Char(':') + QString::number(seq);
}

// ---- start and stop queue --------------------------------------------------------------------

QCoro::Task<> ChatStore::start(qint64 userId, const QObject *owner)
{
    // Only the wish is recorded here; the queued step reads the newest wish when its turn comes.
    // If start(1) and start(2) are both asked before the first step runs, that step sets up user 2
    // and the second finds nothing to do.
    _owner = owner;
    _wantedUser = userId;
    return _queueLifecycle();
}

QCoro::Task<> ChatStore::stop(const QObject *owner)
{
    // An owner that has since been replaced by a newer start cannot stop the newer session; it
    // just waits for the last queued step. A stop without an owner applies to whoever started the
    // store.
    if (owner && owner != _owner)
        return Gate::wait(_lifecycle);
    _owner = nullptr;
    _wantedUser.reset();
    return _queueLifecycle();
}

QCoro::Task<> ChatStore::_queueLifecycle()
{
    // Each call puts its own gate at the end of the queue and waits for the one before it, so
    // steps run one at a time in the order asked. The returned task completes when this call's
    // step is over.
    auto previous = _lifecycle;
    auto mine = std::make_shared<Gate>();
    _lifecycle = mine;
    startDetached(_runQueued(previous, mine), QStringLiteral("ChatStore lifecycle"));
    return Gate::wait(mine);
}

QCoro::Task<> ChatStore::_runQueued(std::shared_ptr<Gate> previous, std::shared_ptr<Gate> mine)
{
    // The store can be destroyed while the step waits, so it is looked at again through a guarded
    // pointer before it is used.
    QPointer<ChatStore> self(this);
    co_await Gate::wait(previous);
    if (self) {
        try {
            _settle();
        } catch (...) {
            logNote(QStringLiteral("ChatStore start/stop failed: ") + describe(std::current_exception()));
        }
    }
    // Opened after a failure and after the store's end as well; otherwise every later start or
    // stop in the queue would wait forever.
    mine->open();
}

// Brings the store from its present state to the wished one: nothing when they already match, else
// a teardown of what is there and a set-up if a user is wanted. A set-up that failed before its
// database opened leaves _myId without _db, so another start for the same user does not count as
// done and tries again.
void ChatStore::_settle()
{
    const std::optional<qint64> want = _wantedUser;
    if (want && _myId == want && _db)
        return;
    if (!want && !_myId && !_db)
        return;
    if (_myId || _db)
        _teardown();
    // The wish read at the top must still stand after the teardown, and a disposed store is not
    // set up again.
    if (want && _wantedUser == want && !_disposed)
        _setup(*want);
}

// Runs in a fixed order: leftovers of another user go, the database opens, stored records are
// loaded and announced, the background loads start, and the link comes last. Frames from the
// service therefore meet a store that already holds its stored chats.
void ChatStore::_setup(qint64 userId)
{
    if (_lastUser && *_lastUser != userId) {
        // What the teardown keeps for the same user must not reach another one.
        _previews.clear();
        _suggested.clear();
        _sideChanges |= kSuggested;
        _suggestedHidden = false;
        _earlyAnswers.clear();
        _outbox.clear();
    }
    // Survives the teardown, unlike _myId; this is how a restart for the same user can keep
    // previews and the outbox.
    _lastUser = userId;
    _myId = userId;

    try {
        _db = std::shared_ptr<LocalDb>(LocalDb::open(userId));
    } catch (const LocalDbError &error) {
        // No file can be opened (a locked or unwritable folder): this run works on a database
        // in memory, so merges and catch-up still land and the link still connects.
        logNote(QStringLiteral("the local database of the account cannot be opened (%1); this run keeps its cache in memory")
                    .arg(QString::fromUtf8(error.what())));
        // Should this fail too, the exception leaves the set-up and is logged by the queued step;
        // no link is made then.
        _db = std::shared_ptr<LocalDb>(LocalDb::openFile(QStringLiteral(":memory:")));
    }

    // Each load stands alone: a read that fails is noted and the store goes on with the rest,
    // so a damaged table never leaves an account without its link.
    const auto load = [](const char *what, const auto &step) {
        try {
            step();
        } catch (const std::exception &error) {
            logNote(QStringLiteral("ChatStore could not load its %1: %2").arg(QLatin1String(what), QString::fromUtf8(error.what())));
        }
    };
    load("chats", [&] {
        QList<Chat> loaded = _db->loadChats();
        QList<ChatPtr> stored;
        stored.reserve(loaded.size());
        for (Chat &chat : loaded)
            stored.append(std::make_shared<const Chat>(std::move(chat)));
        _chats.resetTo(stored);
    });
    load("users", [&] {
        QList<PublicUser> users = _db->loadUsers();
        for (PublicUser &stored : users)
            _people.putUser(std::make_shared<const PublicUser>(std::move(stored)));
    });
    _drafts.clear();
    load("drafts", [&] { _drafts.setDrafts(_db->loadDrafts()); });
    load("recent search entries", [&] {
        // A row this version cannot read is left out; the others still show.
        QList<FoundEntry> entries;
        for (const QJsonObject &stored : _db->loadFound()) {
            try {
                entries.append(FoundEntry::fromJson(stored));
            } catch (const json::TypeError &error) {
                logNote(QStringLiteral("ChatStore skipped a recent search entry: ") + QString::fromUtf8(error.what()));
            }
        }
        _drafts.setFound(entries);
        _sideChanges |= kFound;
    });
    // Shows the stored lists at once, before any answer from the service.
    notifyListeners();

    startDetached(_primeTop(), QStringLiteral("ChatStore._primeTop"));
    startDetached(_haveNotes(), QStringLiteral("ChatStore._haveNotes"));
    startDetached(_loadFolders(), QStringLiteral("ChatStore._loadFolders"));
    startDetached(_loadUnavailable(), QStringLiteral("ChatStore._loadUnavailable"));
    startDetached(loadStories(), QStringLiteral("ChatStore.loadStories"));
    startDetached(_loadNotifySettings(), QStringLiteral("ChatStore._loadNotifySettings"));

    ApiClient *api = &_api;
    // The token source captures the API client and not the store, so a token request still running
    // during a teardown does not touch the store.
    _realtime = std::make_unique<RealtimeClient>(
        [api](bool refresh) -> QCoro::Task<QString> { co_return co_await api->idToken(refresh); }, _realtimeSettings);
    _eventsSub = QObject::connect(_realtime.get(), &RealtimeClient::events, this, [this](const QJsonObject &event) {
        _queueEvent(event);
    });
    _statusSub = QObject::connect(_realtime.get(), &RealtimeClient::statusChanges, this, &ChatStore::_onConnection);
    // The status the link already has is passed on by hand, since the connection above reports
    // only later changes. While it is not online this also starts the countdown for the connecting
    // indication.
    _onConnection(_realtime->status());
    if (_appLifecycle)
        _lifecycleSub = QObject::connect(_appLifecycle, &AppLifecycle::stateChanged, this,
                                         &ChatStore::didChangeAppLifecycleState);
    // Called after the slots are connected, so no early frame or status change is missed.
    _realtime->connect();
    _typingSweep.start();
}

void ChatStore::_teardown()
{
    // Raised first: work still suspended from this session can then tell that its session is over
    // and must not write into the next one.
    _generation += 1;
    _drafts.clear();
    _sideChanges |= kFound;
    QObject::disconnect(_lifecycleSub);
    _typingSweep.stop();
    _connectingTimer.stop();
    _showConnecting = false;
    _syncTimer.stop();
    _syncFailures = 0;
    QObject::disconnect(_eventsSub);
    QObject::disconnect(_statusSub);
    // Frames of the old link are dropped; a drain still waiting ends on the generation.
    _eventQueue.clear();
    _draining = false;
    if (_realtime)
        _realtime->dispose();
    if (_db)
        _db->close();
    _usersTimer.stop();
    _viewsTimer.stop();
    _viewsPending.clear();
    _viewsChats.clear();
    _viewed.clear();
    _folders.clear();
    _sideChanges |= kFolders;
    _unavailable.clear();
    _sideChanges |= kUnavailable;
    _stories.clear();
    _sideChanges |= kStories;
    // Callers waiting for a bot's answer are let go with an empty one, or they would wait on a
    // store that has stopped. A gate that is already open keeps the answer it got.
    for (auto it = _buttonWaits.begin(); it != _buttonWaits.end(); ++it) {
        if (!(*it)->gate->isOpen()) {
            (*it)->answer = QJsonObject();
            (*it)->gate->open();
        }
    }
    _buttonWaits.clear();
    _people.forgetBots();
    _stickerSets.reset();
    _sideChanges |= kStickerSets;
    // The client goes after this step: a slot of its own may be what runs the teardown.
    if (_realtime)
        _realtime.release()->deleteLater();
    _db.reset();
    _myId.reset();
    openChatId.reset();
    _chats.clear();
    _messages.clear();
    _pageRefreshed.clear();
    _people.clear();
    // Only the running uploads end here. The outbox is cleared in _setup, and only when another
    // user follows.
    _outbox.stopUploads();
    _reactionChains.clear();
    _catchUpFloor.clear();
    _syncAgain = false;
    _syncing = false;
}

void ChatStore::dispose()
{
    QObject::disconnect(&PeopleNames::changes(), &PeopleNames::changed, this, &ChatStore::_namesChanged);
    // Queued like any other stop, so a step already waiting runs first; with _disposed set, a
    // start asked for later cannot set the store up again.
    startDetached(stop(), QStringLiteral("ChatStore.dispose"));
    _disposed = true;
}

// ---- application state and connection --------------------------------------------------------

void ChatStore::didChangeAppLifecycleState(AppLifecycleState state)
{
    // On the desktop the link stays up in the background, and every state but resumed counts as
    // background. Repeated reports of the same side are dropped, so the retry and the read mark
    // happen once per return to the foreground.
    if (isDesktop()) {
        const bool foreground = state == AppLifecycleState::resumed;
        if (foreground == _resumed)
            return;
        _resumed = foreground;
        if (!foreground)
            return;
        if (_realtime)
            _realtime->retryNow();
        // Messages may have reached the open chat while the user was away; they count as read now
        // that it is in view again.
        if (openChatId)
            markRead(*openChatId);
        return;
    }
    // On phones the link is closed on pause and opened again on resume. The states in between
    // change nothing.
    if (state == AppLifecycleState::paused) {
        _active = false;
        if (_realtime)
            _realtime->disconnect();
        return;
    }
    if (state == AppLifecycleState::resumed) {
        _active = true;
        if (_realtime) {
            _realtime->connect();
            _realtime->retryNow();
        }
        if (openChatId)
            markRead(*openChatId);
    }
}

ConnectionStatus ChatStore::connectionStatus() const
{
    // Without a link, before set-up or after teardown, the store counts as offline.
    return _realtime ? _realtime->status() : ConnectionStatus::offline;
}

void ChatStore::_onConnection(ConnectionStatus status)
{
    if (status == ConnectionStatus::online) {
        _connectingTimer.stop();
        // A drop at 0 ms that is back online at 1000 never shows the indication; one that lasts
        // shows it at 2500. Further changes between states that are not online leave a running
        // countdown alone, so a flapping link cannot put the indication off.
        _showConnecting = false;
    } else if (!_showConnecting && !_connectingTimer.isActive()) {
        _connectingTimer.start();
    }
    Q_EMIT connectionStatusChanged();
    notifyListeners();
}

bool ChatStore::showConnecting() const
{
    // The live status wins over the flag, so the indication is never shown while the link is
    // online.
    if (connectionStatus() == ConnectionStatus::online)
        return false;
    return _showConnecting;
}

void ChatStore::reconnectNow()
{
    if (!_realtime)
        return;
    _realtime->connect();
    _realtime->retryNow();
}

void ChatStore::_namesChanged()
{
    // Contact names show in many chats' titles and previews: every row reads afresh.
    Q_EMIT chatsReset();
    notifyListeners();
}

void ChatStore::_sweepTyping()
{
    const QList<qint64> removed = _people.sweepTyping(Timestamp::now());
    for (qint64 chatId : removed)
        Q_EMIT typingChanged(chatId);
    // The sweep runs every second, so listeners are bothered only when someone's typing ran out.
    if (!removed.isEmpty())
        notifyListeners();
}

// ---- views -----------------------------------------------------------------------------------

const QList<ChatPtr> &ChatStore::chats() const
{
    return _chats.listedChats();
}

const QList<ChatPtr> &ChatStore::archivedChats() const
{
    return _chats.archivedChats();
}

qint64 ChatStore::totalUnread() const
{
    return _chats.totalUnread();
}

// Builds the list from the private chats in chats(), in their order. Bots and chats without a peer
// are left out, and a person met twice appears once, at the first place.
QList<UserRef> ChatStore::contacts() const
{
    QList<UserRef> people;
    QSet<qint64> seen;
    for (const ChatPtr &chat : chats()) {
        if (chat->type != QLatin1String("private") || !chat->peer || chat->peer->isBot)
            continue;
        if (seen.contains(chat->peer->id))
            continue;
        seen.insert(chat->peer->id);
        // Copies just the PublicUser part of the chat's peer, so the entry does not hold on to the
        // chat's record.
        people.append(std::make_shared<const PublicUser>(static_cast<const PublicUser &>(*chat->peer)));
    }
    return people;
}

ChatPtr ChatStore::chat(qint64 chatId) const
{
    // The store's own record wins over a preview of the same chat; null when neither exists.
    if (ChatPtr known = _chats.value(chatId))
        return known;
    return _previews.value(chatId);
}

UserRef ChatStore::user(qint64 userId) const
{
    return _people.user(userId);
}

// ---- background loads of set-up --------------------------------------------------------------

QCoro::Task<> ChatStore::_primeTop()
{
    // Taken before the first wait, so every later check compares with the session in which this
    // load began.
    const Run run(this);
    // Set-up ends (and the link opens) before the first chats are read.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!run.current())
        co_return;
    // A copy of the first 14 chats, or all when there are fewer: the live list may be reordered or
    // emptied while a chat is being read.
    QList<ChatPtr> top = chats().mid(0, kPrimedChats);
    for (const ChatPtr &chat : top) {
        if (!run.current())
            co_return;
        co_await prime(chat->id);
        // The window paints and input is handled between two chats.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}

QCoro::Task<> ChatStore::_loadFolders()
{
    const Run run(this);
    try {
        QList<ChatFolder> list = co_await _api.folders();
        // The answer may arrive after a stop or a change of user; without this check one account's
        // folders would land in another's.
        if (!run.current())
            co_return;
        _folders = std::move(list);
        _sideChanges |= kFolders;
        notifyListeners();
    } catch (...) {
    }
}

QCoro::Task<> ChatStore::_loadUnavailable()
{
    const Run run(this);
    try {
        QList<UnavailableChat> list = co_await _api.unavailableChats();
        if (!run.current())
            co_return;
        // Swapped in whole after a good answer; a failed request leaves the list as it was and is
        // not reported, since the store works without it.
        _unavailable = std::move(list);
        _sideChanges |= kUnavailable;
        notifyListeners();
    } catch (...) {
    }
}

QCoro::Task<> ChatStore::_loadNotifySettings()
{
    const Run run(this);
    try {
        const UserSettings settings = co_await _api.settings();
        if (!run.current())
            co_return;
        noteNotifySettings(settings);
    } catch (...) {
    }
}

void ChatStore::noteNotifySettings(const UserSettings &settings)
{
    _notifyPrivate = settings.notifyPrivate;
    _notifyGroups = settings.notifyGroups;
    _notifyChannels = settings.notifyChannels;
    _notifyPreview = settings.notifyPreview;
}

// ---- other operations ------------------------------------------------------------------------

QCoro::Task<ChatPtr> ChatStore::comeBack(qint64 chatId)
{
    const Run run(this);
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.comeBack(chatId));
    // The service has already agreed by now, so the caller still gets the chat, but a store that
    // has moved on to another session does not take it in. A refusal passes to the caller from the
    // line above.
    if (!run.current())
        co_return chat;
    chat = co_await _adoptChat(chat);
    if (!run.current())
        co_return chat;
    co_await loadMessages(chat->id);
    // Loading may have replaced the record.
    if (const ChatPtr now = _chats.value(chat->id))
        co_return now;
    // Reached when the chat left the store during the loading; the record adopted earlier is
    // returned, so a good call never gives null for this reason.
    co_return chat;
}

QCoro::Task<qint64> ChatStore::storageUsed()
{
    return _media.sizeOnDisk();
}

QCoro::Task<> ChatStore::clearMediaCache()
{
    return _media.clear();
}

QCoro::Task<> ChatStore::takeUpdated(MessagePtr message)
{
    return _onServerMessage(std::move(message), false, true);
}

} // namespace quillmar
