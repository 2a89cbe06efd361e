/*
 * Lets the user name a chat folder, tick its chats, and save or delete it. The screen owns the
 * list of ticked ids and the model reads that list by reference, so a toggle changes the list
 * first and then announces the row. Store signals and search text both refilter the model and then
 * refresh the count and the empty line. Saving and deleting each build a complete new folder list
 * and hand it to one sending coroutine, which shows a ring in place of the button, waits for the
 * store and closes the page on success.
 */
#include "screens/settings/FolderEditScreen.h"

#include "api/FailureText.h"
#include "api/ApiException.h"
#include "models/Chat.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/SearchLine.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/TopNotice.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("FolderEditScreen");
constexpr int kRowHeight = 64;

// Rethrows the stored exception so that its type can pick the text: an ApiException gets the
// wording for a refused save, anything else the connection text. The pointer must hold an
// exception, since rethrowing a null one is undefined.
QString whyFailed(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &refusal) {
        return failureText(refusal, QStringLiteral("save"));
    } catch (...) {
        return QStringLiteral("No connection. Try again.");
    }
}

} // namespace

// The chats of the main list as the editor shows them: the list's order, narrowed by the query
// over names lower-cased once per chat record (a changed record is lower-cased again).
class FolderChatsModel : public QAbstractListModel {
public:
    enum Role { IdRole = Qt::UserRole + 1, TickedRole };

    // Both references must stay valid while the model is in use. The ticked ids are read live from
    // the screen's list, so a change there needs no copy here, just a call to tickedChanged to
    // have the row drawn again.
    FolderChatsModel(ChatStore &store, const QList<qint64> &picked) : m_store(store), m_picked(picked) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_shown.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_shown.size())
            return {};
        const ChatPtr &chat = m_shown[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return chat->displayName();
        case IdRole:
            return chat->id;
        case TickedRole:
            return m_picked.contains(chat->id);
        default:
            return {};
        }
    }
    // A row outside the shown range gives an empty pointer, which the painting, speech and click
    // code tests before use.
    ChatPtr chatAt(int row) const { return row >= 0 && row < m_shown.size() ? m_shown[row] : ChatPtr(); }
    const QList<ChatPtr> &shown() const { return m_shown; }

    void setQuery(const QString &query)
    {
        // The query is lowered because the names it is compared with are: " ANN " becomes "ann"
        // and finds "Joanna". A query of blanks becomes empty and lets every chat through.
        m_query = query.trimmed().toLower();
        refilter();
    }
    // The list or one record changed: the names of changed records are lowered again.
    void rebuild()
    {
        // Lowered names are looked up by the record's address. A record still at the same address
        // keeps its lowered name, so this relies on a changed chat arriving as a new object.
        QHash<const Chat *, QString> known;
        known.reserve(m_all.size());
        for (const Entry &entry : std::as_const(m_all))
            known.insert(entry.chat.get(), entry.lowered);
        QList<Entry> all;
        all.reserve(m_store.chats().size());
        for (const ChatPtr &chat : m_store.chats()) {
            const auto found = known.constFind(chat.get());
            all.append({chat, found != known.constEnd() ? *found : chat->displayName().toLower()});
        }
        // Swapped in once the lookup is no longer needed. Refiltering then applies the current
        // query again, so a change in the store does not undo the user's search.
        m_all = std::move(all);
        refilter();
    }
    // Call this after the ticked list has changed, because views answer dataChanged by asking for
    // the role again. A chat hidden by the search has no row, so nothing is emitted for it.
    void tickedChanged(qint64 chatId)
    {
        for (int row = 0; row < m_shown.size(); ++row)
            if (m_shown[row]->id == chatId) {
                const QModelIndex at = index(row);
                Q_EMIT dataChanged(at, at, {TickedRole});
            }
    }

private:
    struct Entry {
        ChatPtr chat;
        QString lowered;
    };
    void refilter()
    {
        // The rows are replaced between the two reset calls, so attached views drop their old
        // indexes instead of using them on rows that have moved.
        beginResetModel();
        m_shown.clear();
        for (const Entry &entry : std::as_const(m_all))
            if (m_query.isEmpty() || entry.lowered.contains(m_query))
                m_shown.append(entry.chat);
        endResetModel();
    }

    ChatStore &m_store;
    const QList<qint64> &m_picked;
    QString m_query;
    QList<Entry> m_all; // the listed chats with their lowered names
    // The part of m_all that matches the query, in the same order. A row number is an index into
    // this list.
    QList<ChatPtr> m_shown;
};

namespace {

// A tick-box row: the chat's avatar in the list's look, the name over its kind, the box.
class CheckRowDelegate : public ui::ListRowDelegate {
public:
    CheckRowDelegate(const FolderChatsModel &model, QWidget *view) : m_model(model), m_view(view) {}
    int rowHeight(const QModelIndex &, int) const override { return kRowHeight; }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &state) const override
    {
        const ChatPtr chat = m_model.chatAt(index.row());
        if (!chat)
            return;
        const theme::Theme &look = theme::themeOf(m_view);
        const theme::ColorScheme &scheme = look.scheme;
        painter.setRenderHint(QPainter::Antialiasing);
        if (state.hovered || (state.current && state.focused)) {
            QColor over = scheme.onSurface;
            // Keyboard focus on the current row wins over hover: when both hold, the stronger 0.1
            // tint is used.
            over.setAlphaF(state.current && state.focused ? 0.1F : 0.05F);
            painter.fillRect(rect, over);
        }
        const theme::ChatListColors &palette = theme::ChatListColors::forDark(look.isDark());
        // The avatar is centred in the row: (64 - 40) / 2 gives the 12 above it. Changing
        // kRowHeight means changing this offset and the tick box's 20 as well.
        widgets::Avatar::paintListed(painter, QRectF(rect.left() + 16, rect.top() + 12, 40, 40), palette, chat->id,
                                     chat->displayName(), chat->notes);
        // Text starts after the avatar (16 + 40 + 16 = 72) and leaves 60 at the right for the box.
        // A row 360 wide gives 228 for text; the height of 44 is split into two lines of 22.
        const QRectF texts(rect.left() + 72, rect.top() + 10, rect.width() - 72 - 60, rect.height() - 20);
        ui::drawText(painter, QRectF(texts.left(), texts.top(), texts.width(), texts.height() / 2),
                     look.textTheme.bodyLarge.withColor(scheme.onSurface), chat->displayName(),
                     Qt::AlignLeft | Qt::AlignVCenter, 1);
        ui::drawText(painter, QRectF(texts.left(), texts.center().y(), texts.width(), texts.height() / 2),
                     look.textTheme.bodySmall.withColor(scheme.onSurfaceVariant), FolderEditScreen::kindOf(*chat),
                     Qt::AlignLeft | Qt::AlignVCenter, 1);
        const bool on = index.data(FolderChatsModel::TickedRole).toBool();
        ui::drawIcon(painter, QRectF(rect.right() - 16 - 24, rect.top() + 20, 24, 24),
                     on ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                     on ? scheme.primary : scheme.onSurfaceVariant, 24);
    }

private:
    const FolderChatsModel &m_model;
    QWidget *m_view;
};

} // namespace

QString FolderEditScreen::tidyName(const QString &name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Trimming comes first, so the replacement meets just the inner runs: "  Work \t stuff " is
    // saved as "Work stuff". A name of blanks ends up empty, which save() refuses.
    return name.trimmed().replace(spaces, QStringLiteral(" "));
}

// Keeps a chat's stored place even if it was unticked and ticked again, which moves it to the end
// of the ticked list. With stored 5, 3, 9 and picked 9, 7, 5 the result is 5, 9, 7. The contains
// checks on the result also drop repeated ids.
QList<qint64> FolderEditScreen::savedOrder(const QList<qint64> &stored, const QList<qint64> &picked)
{
    QList<qint64> out;
    for (qint64 id : stored)
        if (picked.contains(id) && !out.contains(id))
            out << id;
    for (qint64 id : picked)
        if (!out.contains(id))
            out << id;
    return out;
}

// Ids 1, 4 and 2 give 5, and an empty list gives 1. Starting from 0 keeps a new id positive, so it
// cannot be mistaken for the -1 that closes the page after a deletion.
qint64 FolderEditScreen::nextId(const QList<ChatFolder> &folders)
{
    qint64 largest = 0;
    for (const ChatFolder &folder : folders)
        largest = std::max(largest, folder.id);
    return largest + 1;
}

// The order of the tests decides when more than one holds: the notes chat is named as such before
// its type is looked at.
QString FolderEditScreen::kindOf(const Chat &chat)
{
    if (chat.notes)
        return QStringLiteral("Your own notes");
    if (chat.isChannel())
        return QStringLiteral("Channel");
    if (chat.isGroup())
        return QStringLiteral("Group");
    if (chat.isBotChat())
        return QStringLiteral("Bot");
    return QStringLiteral("Person");
}

// The initialisers test m_folder and not the parameter, which has already been moved from; this
// works because m_folder is declared before the widgets. The model is made further down, so
// nothing that calls refresh() or setQuery() may run before then.
FolderEditScreen::FolderEditScreen(Services &services, std::optional<ChatFolder> folder, QWidget *parent)
    : QWidget(parent), m_services(services), m_folder(std::move(folder)),
      m_bar(new ui::AppBar(m_folder ? QStringLiteral("Edit folder") : QStringLiteral("New folder"))),
      m_save(new ui::Button(ui::Button::Kind::Text, QStringLiteral("Save"))), m_ring(new QWidget),
      m_name(new ui::TextField), m_search(new ui::SearchLine({.placeholder = QStringLiteral("Search your chats")})),
      m_count(new ui::Text(QString(), ui::Text::Role::bodyMedium)), m_empty(new ui::Text(QString(), ui::Text::Role::bodyMedium)),
      m_list(new ui::ListView)
{
    setObjectName(QStringLiteral("folder-edit"));
    ui::followTheme(this);
    // Repeated ids are dropped because toggle() removes a single occurrence: with a duplicate left
    // in, unticking the chat would leave it ticked.
    if (m_folder)
        for (qint64 id : m_folder->chatIds)
            if (!m_picked.contains(id))
                m_picked << id;
    m_bar->setBackLeaving(this);
    // A new folder has nothing to delete, so m_delete stays null and setSaving() has to test it.
    if (m_folder) {
        m_delete = new ui::IconButton(QStringLiteral("delete"), QStringLiteral("Delete folder"));
        m_delete->setObjectName(QStringLiteral("folder-delete"));
        connect(m_delete, &ui::Control::clicked, this, [this] { startDetached(remove(), kPlace); });
        m_bar->addAction(m_delete);
    }
    m_save->setObjectName(QStringLiteral("folder-save"));
    connect(m_save, &ui::Control::clicked, this, [this] { startDetached(save(), kPlace); });
    m_bar->addAction(m_save);
    // The ring stands where the Save button was while a request runs. Its margins add up to the
    // fixed width: 14 + 20 + 14 = 48.
    auto *ringLayout = new QHBoxLayout(m_ring);
    ringLayout->setContentsMargins(14, 0, 14, 0);
    auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
    ring->setFixedSize(20, 20);
    ringLayout->addWidget(ring);
    m_ring->setObjectName(QStringLiteral("folder-saving"));
    m_ring->setFixedSize(48, 40);
    m_bar->addAction(m_ring);
    m_ring->hide();

    m_name->setObjectName(QStringLiteral("folder-name"));
    m_name->setLabel(QStringLiteral("Folder name"));
    m_name->setHint(QStringLiteral("Work, Family, Study…"));
    m_name->lineEdit()->setMaxLength(24);
    m_name->setLeadingIcon(QStringLiteral("folder"));
    m_name->setCounterShown(true);
    m_name->setText(m_folder ? m_folder->name : QString());
    // The error goes away at the next edit, as it may no longer be true of the new text. save()
    // checks again.
    connect(m_name, &ui::TextField::textChanged, this, [this] {
        if (!m_name->errorText().isEmpty())
            m_name->setErrorText({});
    });
    connect(m_name, &ui::TextField::submitted, this, [this] { startDetached(save(), kPlace); });

    m_search->setObjectName(QStringLiteral("folder-search"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &FolderEditScreen::setQuery);

    m_count->setObjectName(QStringLiteral("folder-count"));
    m_count->setColorRole(&theme::ColorScheme::primary);
    m_empty->setObjectName(QStringLiteral("folder-empty"));
    m_empty->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_empty->setAlignment(Qt::AlignHCenter);

    // The model gets the screen's own ticked list, already filled above, and is rebuilt before the
    // list view sees it, so the first layout has its rows.
    m_model = new FolderChatsModel(services.store(), m_picked);
    m_model->setParent(this);
    m_model->rebuild();
    m_list->setObjectName(QStringLiteral("folder-chats"));
    m_list->setModel(m_model);
    m_list->setDelegate(std::make_unique<CheckRowDelegate>(*m_model, m_list));
    // The tick box is painted, not a real control, so its state is put into words for the row's
    // speech. It is read from m_picked at the time of the call.
    m_list->setRowSpeech([this](int row) {
        const ChatPtr chat = m_model->chatAt(row);
        if (!chat)
            return ui::ListView::RowSpeech{};
        return ui::ListView::RowSpeech{chat->displayName(), m_picked.contains(chat->id) ? QStringLiteral("Ticked")
                                                                                         : QStringLiteral("Not ticked")};
    });
    // The row is turned into a chat id at once, because row numbers change with the search and
    // with the store.
    connect(m_list, &ui::ListView::rowClicked, this, [this](int row) {
        if (const ChatPtr chat = m_model->chatAt(row))
            toggle(chat->id);
    });
    connect(m_list, &ui::ListView::rowActivated, this, [this](int row) {
        if (const ChatPtr chat = m_model->chatAt(row))
            toggle(chat->id);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(16, 8, 16, 8);
    fields->setSpacing(10);
    fields->addWidget(m_name);
    fields->addWidget(m_search);
    fields->addWidget(m_count);
    column->addLayout(fields);
    column->addWidget(m_empty);
    column->addWidget(m_list, 1);

    // The list follows the store while the editor is open.
    ChatStore &store = services.store();
    // With this as the context object, the connections end when the page is destroyed. The lambdas
    // take no arguments, so whatever the signals carry is ignored and the whole list is read
    // again.
    for (auto signal : {&ChatStore::chatsInserted, &ChatStore::chatsRemoved, &ChatStore::chatsMoved})
        connect(&store, signal, this, [this] { m_model->rebuild(); refresh(); });
    connect(&store, &ChatStore::chatsReset, this, [this] { m_model->rebuild(); refresh(); });
    connect(&store, &ChatStore::chatChanged, this, [this](qint64 id) {
        for (const ChatPtr &chat : m_model->shown())
            if (chat->id == id) {
                m_model->rebuild();
                refresh();
                // Leaving right after the rebuild is required: it has just refilled the very list
                // this loop is walking, so its iterators are no longer valid.
                return;
            }
    });
    refresh();
    if (!m_folder)
        m_name->lineEdit()->setFocus();
}

FolderEditScreen::~FolderEditScreen() = default;

QString FolderEditScreen::nameError() const
{
    return m_name->errorText();
}

QList<qint64> FolderEditScreen::shown() const
{
    QList<qint64> ids;
    for (const ChatPtr &chat : m_model->shown())
        ids << chat->id;
    return ids;
}

void FolderEditScreen::setQuery(const QString &query)
{
    m_model->setQuery(query);
    refresh();
}

// removeOne reports whether the id was there, so a single call both tests and unticks. A newly
// ticked chat goes to the end: from 4, 8, toggling 4 twice gives 8, 4. The limit on chats is not
// applied here but in save().
void FolderEditScreen::toggle(qint64 chatId)
{
    if (!m_picked.removeOne(chatId))
        m_picked.append(chatId);
    m_model->tickedChanged(chatId);
    refresh();
}

void FolderEditScreen::refresh()
{
    // Counts every ticked chat, including those the search hides at the moment.
    m_count->setText(m_picked.isEmpty() ? QStringLiteral("Tick the chats to put in this folder")
                                        : QString::number(m_picked.size()) + QStringLiteral(" in this folder"));
    const bool none = m_model->rowCount() == 0;
    // Blanks in the search field count as no search, just as the model treats them, so the text
    // fits the reason the list is empty.
    m_empty->setText(m_search->text().trimmed().isEmpty() ? QStringLiteral("No chats yet")
                                                          : QStringLiteral("No chat with this name"));
    m_empty->setContentsMargins(16, 24, 16, 0);
    m_empty->setVisible(none);
    m_list->setVisible(!none);
}

// m_saving is the lock that save() and remove() test on entry; the buttons merely show it.
void FolderEditScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setVisible(!saving);
    m_ring->setVisible(saving);
    if (m_delete)
        m_delete->setEnabled(!saving);
}

// The result travels back through the route. Without a navigator or a route for this page the call
// does nothing.
void FolderEditScreen::close(qint64 result)
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop(QVariant(result));
}

QCoro::Task<> FolderEditScreen::save()
{
    // The Save button and the name field's submit signal both lead here, so a second call during a
    // request has to end at once.
    if (m_saving)
        co_return;
    const QString name = tidyName(m_name->text());
    if (name.isEmpty()) {
        m_name->setErrorText(QStringLiteral("Give the folder a name"));
        co_return;
    }
    ChatStore &store = m_services.store();
    // The folder being edited is skipped, or saving it under its own name would be refused. Case
    // is ignored, so "work" clashes with "Work".
    for (const ChatFolder &other : store.folders())
        if ((!m_folder || other.id != m_folder->id) && other.name.toLower() == name.toLower()) {
            m_name->setErrorText(QStringLiteral("You already have a folder with this name"));
            co_return;
        }
    // Exactly 200 chats still pass. The check looks at the ticked ids, which hold no repeats.
    if (m_picked.size() > kMaxChats) {
        widgets::say(this, QStringLiteral("A folder holds up to 200 chats"));
        co_return;
    }
    ChatFolder saved;
    saved.id = m_folder ? m_folder->id : nextId(store.folders());
    saved.name = name;
    saved.chatIds = savedOrder(m_folder ? m_folder->chatIds : QList<qint64>(), m_picked);
    // The changes are made to a copy, which becomes the request; the store's own list is not
    // edited from here.
    QList<ChatFolder> list = store.folders();
    if (m_folder) {
        for (ChatFolder &entry : list)
            if (entry.id == saved.id)
                entry = saved;
    } else {
        list << saved;
    }
    co_await send(std::move(list), saved.id);
}

QCoro::Task<> FolderEditScreen::remove()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!m_folder || m_saving || !navigator)
        co_return;
    // The question can stay open for as long as the user likes and the page may be gone by the
    // time it is answered, so the members are touched only after this pointer has been tested.
    QPointer<FolderEditScreen> self(this);
    ui::QuestionOptions question;
    question.title = QStringLiteral("Delete this folder?");
    question.message = QStringLiteral("Only the folder goes away. The chats in it stay where they are.");
    question.confirm = QStringLiteral("Delete");
    question.destructive = true;
    const bool yes = co_await ui::confirmed(ui::showQuestion(*navigator, question));
    if (!yes || !self)
        co_return;
    // Built after the answer, so the list reflects the folders the store holds at that moment and
    // not those from when the question opened.
    QList<ChatFolder> list;
    for (const ChatFolder &entry : m_services.store().folders())
        if (entry.id != m_folder->id)
            list << entry;
    co_await send(std::move(list), -1);
}

QCoro::Task<> FolderEditScreen::send(QList<ChatFolder> list, qint64 result)
{
    QPointer<FolderEditScreen> self(this);
    setSaving(true);
    std::exception_ptr failure;
    try {
        co_await m_services.store().saveFolders(list);
    } catch (...) {
        // The exception is kept instead of handled in place, so that the test for a destroyed page
        // comes first for success and failure alike.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setSaving(false);
        widgets::say(this, whyFailed(failure));
        co_return;
    }
    // The saving state is left on after success, so no second save or deletion can start while the
    // page closes.
    close(result);
}

} // namespace quillmar
