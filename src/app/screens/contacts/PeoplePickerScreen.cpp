/*
 * Shows a page for choosing several people: candidates come from chat peers, synced contacts and
 * username searches, and the chosen records go back through the navigator. The model holds the
 * candidates, while the selection lives in the screen, which the row delegate asks at paint time
 * whether to tick a box. Changes to the sources go through rebuild, which refills the list, and
 * changes to the selection through refreshChosen, which remakes the chips, count and action
 * button. A username search ends in both. A person stays chosen even when a rebuild no longer
 * lists them.
 */
#include "screens/contacts/PeoplePickerScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/PhotoLoader.h"
#include "models/Chat.h"
#include "models/PeopleNames.h"
#include "models/SyncedContact.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/ScrollArea.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "ui/CleanField.h"
#include "widgets/TopNotice.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

// Merges the sources in order: found users as they stand, then chat peers, then contacts. The
// first record for an id wins, so found 7, peers 7 and 9, and contacts 9 and 4 give 7, 9, 4, with
// 9 taken from the peers. The own id and the excluded ids are dropped from peers and contacts
// only; find refuses both before a user gets into the found list.
QList<UserRef> pickerCandidates(const QList<UserRef> &chatPeers, const QList<SyncedContact> &contacts,
                                std::optional<qint64> myId, const QSet<qint64> &excludeIds,
                                const QList<UserRef> &found)
{
    QSet<qint64> kept;
    kept.reserve(found.size() + chatPeers.size() + contacts.size());
    for (const UserRef &user : found)
        kept.insert(user->id);
    QList<UserRef> shown = found;
    shown.reserve(found.size() + chatPeers.size() + contacts.size());
    const auto keep = [&](const UserRef &user) {
        // While the own id is unknown, only the excluded ids are held back.
        if ((myId && user->id == *myId) || excludeIds.contains(user->id))
            return;
        if (kept.contains(user->id))
            return;
        kept.insert(user->id);
        shown.append(user);
    };
    for (const UserRef &user : chatPeers)
        keep(user);
    // Each contact's user is copied into a new shared record, so the rows do not depend on the
    // contact list staying as it is.
    for (const SyncedContact &contact : contacts)
        keep(std::make_shared<const PublicUser>(contact.user));
    return shown;
}

// ---- the list -------------------------------------------------------------------------------

class PickerModel : public QAbstractListModel {
public:
    static constexpr int kKeyRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        if (role == kKeyRole) {
            // The last row is taller (room for the floating button): its key says so, so a height
            // measured while it was last is not taken for it elsewhere.
            const QString key = QString::number(m_rows.at(index.row())->id);
            return index.row() == m_rows.size() - 1 ? key + QStringLiteral("-end") : key;
        }
        if (role == Qt::DisplayRole)
            return m_rows.at(index.row())->displayName();
        return {};
    }
    // Replaces the whole list and the id-to-row index together, inside one model reset, so a view
    // that reads after the reset finds them in step. The index is cleared first, or ids that left
    // the list would still lead updateUser to a row.
    void setRows(QList<UserRef> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_rowOf.clear();
        for (int i = 0; i < m_rows.size(); ++i)
            m_rowOf.insert(m_rows.at(i)->id, i);
        endResetModel();
    }
    // Replaces one user's record in place; false when the user is not listed.
    bool updateUser(const UserRef &user)
    {
        // The index finds the row without a scan. The new record has the same id, so the index
        // stays valid and the row keeps its place.
        const auto it = m_rowOf.constFind(user->id);
        if (it == m_rowOf.cend())
            return false;
        // An equal record counts as handled but sends no signal, which spares a repaint when
        // something else about the chat changed.
        if (*m_rows.at(*it) == *user)
            return true;
        m_rows[*it] = user;
        const QModelIndex changed = index(*it);
        Q_EMIT dataChanged(changed, changed);
        return true;
    }
    void touchAll()
    {
        // An empty list has no first or last row to name in the signal.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    }
    const QList<UserRef> &rows() const { return m_rows; }
    // Gives null for a row outside the list, so callers test the result and not the range.
    UserRef at(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr; }

private:
    QList<UserRef> m_rows;
    QHash<qint64, int> m_rowOf;
};

namespace {

constexpr int kRowHeight = 64;
constexpr int kEndRoom = 88; // the floating button never covers the last row

// One candidate: avatar, the name over "@username", the check box at the end.
class PickerRows : public ui::ListRowDelegate {
public:
    // Only references and a plain pointer are kept, so the model, screen, photo loader and view
    // must outlive the delegate's use.
    PickerRows(const PickerModel &model, const PeoplePickerScreen &screen, PhotoLoader &photos, QWidget *view)
        : m_model(model), m_screen(screen), m_photos(photos), m_view(view)
    {
    }

    // The last candidate gets 64 + 88 = 152, the others 64; a sole candidate is also the last and
    // gets the tall row.
    int rowHeight(const QModelIndex &index, int) const override
    {
        return index.row() == m_model.rowCount() - 1 ? kRowHeight + kEndRoom : kRowHeight;
    }

    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &state) const override
    {
        const UserRef user = m_model.at(index.row());
        if (!user)
            return;
        const theme::ColorScheme scheme = ui::schemeOf(m_view);
        const theme::Theme &look = ui::lookOf(m_view);
        // The layout uses the fixed height and not that of rect. Otherwise the last row's avatar
        // and text would be centred in 152 and its hover shade would fill the spare room too.
        const QRectF row(rect.left(), rect.top(), rect.width(), kRowHeight);
        painter.setRenderHint(QPainter::Antialiasing);
        if (state.pressed || state.hovered)
            painter.fillRect(row, ui::withOpacity(scheme.onSurface, state.pressed ? 0.10 : 0.05));

        const QString name = user->displayName();
        const QRectF avatar(row.left() + 16, row.center().y() - 20, 40, 40);
        widgets::Avatar::paintPerson(painter, avatar, scheme, look.textTheme.titleMedium.withWeight(600), name,
                                     user->photoUrl, m_photos);

        const double textLeft = avatar.right() + 16;
        const QRectF box(row.right() - 16 - 20, row.center().y() - 10, 20, 20);
        // The text gets the space between avatar and check box, less a gap of 12. In a row 360
        // wide starting at 0, textLeft is 16 + 40 + 16 = 72, the box starts at 360 - 36 = 324, and
        // 324 - 12 - 72 = 240 remains.
        const double textWidth = box.left() - 12 - textLeft;
        const theme::TextStyle nameStyle = look.textTheme.bodyLarge.withColor(scheme.onSurface);
        if (user->username) {
            ui::drawText(painter, QRectF(textLeft, row.top() + 11, textWidth, 22), nameStyle, name);
            ui::drawText(painter, QRectF(textLeft, row.top() + 33, textWidth, 20),
                         look.textTheme.bodyMedium.withColor(scheme.onSurfaceVariant), QLatin1Char('@') + *user->username);
        } else {
            ui::drawText(painter, QRectF(textLeft, row.top(), textWidth, kRowHeight), nameStyle, name);
        }

        // The tick is no part of the model, so a change of selection sends no dataChanged;
        // refreshChosen repaints the viewport instead.
        const bool chosen = m_screen.isSelected(user->id);
        QPainterPath square;
        // Inset by 1 because the outline is 2 wide and drawn centred on the path, so it stays
        // within the 20 by 20 box.
        square.addRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
        if (chosen) {
            painter.fillPath(square, scheme.primary);
            ui::drawIcon(painter, box, QStringLiteral("check"), scheme.onPrimary, 18);
        } else {
            painter.setPen(QPen(scheme.onSurfaceVariant, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(square);
        }
    }

private:
    const PickerModel &m_model;
    const PeoplePickerScreen &m_screen;
    PhotoLoader &m_photos;
    QWidget *m_view;
};

// A chosen user in the strip: small avatar, the name, a remove control.
QWidget *chipFor(const PublicUser &user, std::function<void()> onRemove, QWidget *parent)
{
    auto *chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("picker-chip"));
    chip->setAccessibleName(user.displayName());
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(4, 4, 0, 4);
    row->setSpacing(6);
    row->addWidget(new widgets::Avatar(user.displayName(), user.photoUrl, 12, chip));
    auto *name = new ui::Text(user.displayName(), ui::Text::Role::labelLarge, chip);
    name->setMaximumWidth(140);
    row->addWidget(name, 0, Qt::AlignVCenter);
    auto *remove = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Remove ") + user.displayName(), chip);
    remove->setFixedSize(32, 32);
    // The chip is the context of the connection, so the callback goes away with the chip when the
    // strip is replaced.
    QObject::connect(remove, &ui::Control::clicked, chip, std::move(onRemove));
    row->addWidget(remove);
    return chip;
}

} // namespace

// ---- the screen -----------------------------------------------------------------------------

PeoplePickerScreen::PeoplePickerScreen(Services &services, PeoplePickerOptions options, QWidget *parent)
    : QWidget(parent), m_services(services), m_options(std::move(options))
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new ui::AppBar(m_options.title, this);
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    bar->setLeading(back);
    column->addWidget(bar);

    auto *top = new QWidget(this);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 0, 16, 8);
    topColumn->setSpacing(6);
    // Ring and find button share the field's suffix, and setSearching swaps which one is visible.
    // It looks them up by the object names set below and uses the result untested, so the names
    // must match in both places.
    m_searchEnd = new QWidget(this);
    auto *endRow = new QHBoxLayout(m_searchEnd);
    endRow->setContentsMargins(0, 0, 0, 0);
    auto *ring = new ui::Progress(ui::Progress::Shape::Circular, m_searchEnd);
    ring->setObjectName(QStringLiteral("picker-searching"));
    ring->setFixedSize(20, 20);
    ring->hide();
    auto *searchButton = new ui::IconButton(QStringLiteral("person_search"), QStringLiteral("Find"), m_searchEnd);
    searchButton->setObjectName(QStringLiteral("picker-find"));
    // The button and the field's submit both start find, which itself turns away a second run
    // while one is under way.
    connect(searchButton, &ui::Control::clicked, this, [this] { startDetached(find(), QStringLiteral("people picker")); });
    endRow->addWidget(ring);
    endRow->addWidget(searchButton);
    m_field = new ui::CleanField({.label = QStringLiteral("Add by username"),
                                       .prefixText = QStringLiteral("@"),
                                       .showCounter = false,
                                       .suffix = m_searchEnd,
                                       .onSubmitted = [this](const QString &) {
                                           startDetached(find(), QStringLiteral("people picker"));
                                       }},
                                      top);
    topColumn->addWidget(m_field);
    m_message = new ui::Text(QString(), ui::Text::Role::bodyMedium, top);
    m_message->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_message->setMaxLines(2);
    m_message->hide();
    topColumn->addWidget(m_message);

    if (m_options.note) {
        auto *box = new QWidget(top);
        box->setObjectName(QStringLiteral("picker-note"));
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(12, 10, 12, 10);
        boxRow->setSpacing(10);
        auto *info = new ui::Icon(QStringLiteral("info"), 20, box);
        info->setColorRole(&theme::ColorScheme::primary);
        boxRow->addWidget(info, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *note = new ui::Text(*m_options.note, ui::Text::Role::bodyMedium, box);
        note->setMaxLines(0);
        texts->addWidget(note);
        // The count line needs both a note and a positive limit. Without them m_count is not
        // created here, and refreshChosen tests it before reading the limit.
        if (m_options.byHandLimit && *m_options.byHandLimit > 0) {
            m_count = new ui::Text(QString(), ui::Text::Role::bodyMedium, box);
            m_count->setWeight(700);
            texts->addWidget(m_count);
        }
        boxRow->addLayout(texts, 1);
        topColumn->addWidget(box);
    }
    column->addWidget(top);

    m_chips = new ui::ScrollArea(this);
    auto *chipArea = static_cast<ui::ScrollArea *>(m_chips);
    chipArea->setObjectName(QStringLiteral("picker-chips"));
    chipArea->setFixedHeight(56);
    chipArea->setFrameShape(QFrame::NoFrame);
    chipArea->setWidgetResizable(true);
    chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipArea->viewport()->setAutoFillBackground(false);
    chipArea->hide();
    column->addWidget(m_chips);

    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("picker-divider"));
    divider->setAutoFillBackground(false);
    column->addWidget(divider);

    m_model = new PickerModel(this);
    m_list = new ui::ListView(this);
    m_list->setKeyRole(PickerModel::kKeyRole);
    m_list->setModel(m_model);
    m_list->setDelegate(std::make_unique<PickerRows>(*m_model, *this, m_services.photos(), m_list->viewport()));
    connect(m_list, &ui::ListView::rowClicked, this, [this](int row) {
        // Holding the shared record here keeps the reference passed to toggle valid until it
        // returns.
        if (const UserRef user = m_model->at(row))
            toggle(*user);
    });
    // A photo that arrives late changes nothing in the model, so the visible rows are simply
    // painted again.
    connect(&m_services.photos(), &PhotoLoader::loaded, m_list->viewport(), qOverload<>(&QWidget::update));
    column->addWidget(m_list, 1);
    m_empty = new ui::Text(QStringLiteral("Chat with people first, or add them by @username above."),
                           ui::Text::Role::bodyMedium, this);
    m_empty->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMaxLines(0);
    m_empty->hide();
    column->addWidget(m_empty, 1);

    // Membership or order of either source changed: recompute. One chat's record: that row.
    ChatStore &store = m_services.store();
    connect(&store, &ChatStore::chatsInserted, this, &PeoplePickerScreen::rebuild);
    connect(&store, &ChatStore::chatsRemoved, this, &PeoplePickerScreen::rebuild);
    connect(&store, &ChatStore::chatsMoved, this, &PeoplePickerScreen::rebuild);
    connect(&store, &ChatStore::chatsReset, this, &PeoplePickerScreen::rebuild);
    connect(&store, &ChatStore::chatChanged, this, [this](qint64 chatId) {
        // Only a private chat with a peer can stand for a row. A peer who is not listed, such as
        // an excluded one, is ignored by updateUser.
        const ChatPtr chat = m_services.store().chat(chatId);
        if (!chat || chat->type != QLatin1String("private") || !chat->peer)
            return;
        m_model->updateUser(std::make_shared<const PublicUser>(static_cast<const PublicUser &>(*chat->peer)));
    });
    connect(&m_services.contacts(), &ContactsService::changed, this, &PeoplePickerScreen::rebuild);
    // The rows repaint now; the chips are made again after the current step (names are also
    // cleared while the page's window is being taken down).
    connect(&PeopleNames::changes(), &PeopleNames::changed, this, [this] {
        m_model->touchAll();
        QMetaObject::invokeMethod(this, &PeoplePickerScreen::refreshChosen, Qt::QueuedConnection);
    });

    // The signals above report later changes only, so both parts are filled once here. With
    // allowEmpty set, the second call also puts up the action button before anyone is chosen.
    rebuild();
    refreshChosen();
}

PeoplePickerScreen::~PeoplePickerScreen() = default;

QList<UserRef> PeoplePickerScreen::candidates() const
{
    return m_model->rows();
}

bool PeoplePickerScreen::isSelected(qint64 userId) const
{
    // Compares ids only, so a chosen record whose name or photo is older than the listed one still
    // counts as the same person.
    return std::any_of(m_selected.begin(), m_selected.end(), [userId](const PublicUser &user) { return user.id == userId; });
}

int PeoplePickerScreen::picked() const
{
    // Bots are left out, so this can be lower than the size of the selection.
    return int(std::count_if(m_selected.begin(), m_selected.end(), [](const PublicUser &user) { return !user.isBot; }));
}

// Tells whether one more may be chosen and, if not, shows why, so ask it only when the user is
// about to be added. The limit is on people: with a limit of 3, and 2 people and 4 bots chosen,
// picked gives 2 and another person fits. At 3 people only bots still do.
bool PeoplePickerScreen::fits(const PublicUser &user)
{
    if (!m_options.byHandLimit || user.isBot)
        return true;
    const int limit = *m_options.byHandLimit;
    if (picked() < limit)
        return true;
    // Without a notice host the refusal is silent but still holds. A limit of 0 turns away even
    // the first person, so its text speaks of the link and names no number.
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this)) {
        host->removeCurrentNotice();
        host->showNotice({.text = limit > 0 ? QStringLiteral("That is the most you can add by hand (%1). The rest join "
                                                             "with the invite link.")
                                                  .arg(limit)
                                            : QStringLiteral("People can only join with the invite link now"),
                          .duration = 4s,
                          .from = this});
    }
    return false;
}

// Removing a chosen person does not ask fits, so a full selection can still be reduced. A refused
// addition returns early because there is nothing to refresh.
void PeoplePickerScreen::toggle(const PublicUser &user)
{
    if (isSelected(user.id)) {
        m_selected.removeIf([&user](const PublicUser &chosen) { return chosen.id == user.id; });
    } else if (fits(user)) {
        m_selected.append(user);
    } else {
        return;
    }
    refreshChosen();
}

// Computes the list afresh from all sources, so one slot serves each kind of change. People found
// by username come from m_found, which is why they survive a change in the store.
void PeoplePickerScreen::rebuild()
{
    ++m_rebuilds;
    const ChatStore &store = m_services.store();
    m_model->setRows(pickerCandidates(store.contacts(), m_services.contacts().contacts(), store.myId(),
                                      m_options.excludeIds, m_found));
    // List and hint both stretch to fill the column, so one is hidden whenever the other shows.
    const bool none = m_model->rowCount() == 0;
    m_list->setVisible(!none);
    m_empty->setVisible(none);
}

QString PeoplePickerScreen::actionText() const
{
    if (m_selected.isEmpty())
        return m_options.actionLabel;
    // This number includes bots: 2 people and 1 bot give a 3 here, while the count line in the
    // note says 2.
    return m_options.actionLabel + QStringLiteral(" (") + QString::number(m_selected.size()) + QLatin1Char(')');
}

// Must run after a change to m_selected, which sends no signal of its own. The strip is built anew
// and not edited, so chip order follows the selection and names are read again.
void PeoplePickerScreen::refreshChosen()
{
    // The chips, in choosing order.
    auto *area = static_cast<ui::ScrollArea *>(m_chips);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    for (const PublicUser &user : std::as_const(m_selected)) {
        // The handler keeps the id and not the reference to the loop's element, which would dangle
        // once the selection changes. A second press before the queued refresh finds no such id
        // and removes nothing.
        const qint64 id = user.id;
        row->addWidget(chipFor(user, [this, id] {
            m_selected.removeIf([id](const PublicUser &chosen) { return chosen.id == id; });
            // Not from inside the chip's own click: the strip is made anew.
            QMetaObject::invokeMethod(this, &PeoplePickerScreen::refreshChosen, Qt::QueuedConnection);
        }, strip));
    }
    row->addStretch(1);
    area->setWidget(strip);
    // Has to come after setWidget, because Qt's scroll area turns background filling on for the
    // widget it is given.
    strip->setAutoFillBackground(false); // the page shows through
    m_chips->setVisible(!m_selected.isEmpty());

    if (m_count)
        m_count->setText(QString::number(picked()) + QStringLiteral(" of ") + QString::number(*m_options.byHandLimit)
                         + QStringLiteral(" chosen"));

    // The button is made again so that its label and size fit the new number. The pointer is
    // cleared because placeAction tests it and no new button may follow.
    delete m_action;
    m_action = nullptr;
    // Unless allowEmpty is set, an empty selection leaves no button to finish with.
    if (m_options.allowEmpty || !m_selected.isEmpty()) {
        m_action = new ui::FloatingButton(QStringLiteral("arrow_forward"), actionText(), this);
        m_action->setObjectName(QStringLiteral("picker-action"));
        m_action->setAccessibleName(actionText());
        connect(m_action, &ui::Control::clicked, this, &PeoplePickerScreen::finish);
        placeAction();
        m_action->show();
        m_action->raise();
    }
    m_list->viewport()->update();
}

// The button floats outside the column layout, so it is placed by hand, 16 from the right and
// bottom edges, on creation and on each resize. In a page of 400 by 700, a button of 120 by 56
// lands at 264, 628.
void PeoplePickerScreen::placeAction()
{
    if (!m_action)
        return;
    const QSize size = m_action->sizeHint();
    m_action->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
}

void PeoplePickerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAction();
}

// No value hides the line as well as emptying it, so the layout gives it no room.
void PeoplePickerScreen::setMessage(std::optional<QString> message)
{
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

void PeoplePickerScreen::setSearching(bool searching)
{
    // find reads this flag to refuse a second search; the ring and button only make it visible.
    m_searching = searching;
    m_searchEnd->findChild<ui::Progress *>(QStringLiteral("picker-searching"))->setVisible(searching);
    m_searchEnd->findChild<ui::IconButton *>(QStringLiteral("picker-find"))->setVisible(!searching);
}

void PeoplePickerScreen::finish()
{
    // The result carries the records in choosing order. The back button pops with no value.
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->pop(QVariant::fromValue(m_selected));
}

// Looks up the typed username and, on success, lists the person and tries to choose them. The
// early exits come before setSearching(true); after it, each way out of a page that still exists
// must switch the ring off.
QCoro::Task<> PeoplePickerScreen::find()
{
    QString name = m_field->text().trimmed();
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    // Measured after one leading @ is removed: "@anna" leaves 4 characters and is refused without
    // a request, "@annab" leaves 5 and is searched.
    if (name.size() < 5) {
        setMessage(QStringLiteral("Type the full @username"));
        co_return;
    }
    if (m_searching)
        co_return;
    setSearching(true);
    setMessage(std::nullopt);
    // The page can be closed while the request runs, so after the co_await no member may be
    // touched until self is found alive.
    QPointer<PeoplePickerScreen> self(this);
    ApiClient &api = m_services.api();
    const std::optional<qint64> myId = m_services.store().myId();
    std::optional<PublicUser> user;
    std::optional<QString> failure;
    try {
        PublicUser answer = co_await api.findByUsername(name);
        user = std::move(answer);
    } catch (const ApiException &error) {
        // A 404 means the search worked and found nobody, so it gets its own text and not the
        // general failure one.
        failure = error.status == 404
            ? QStringLiteral("No one has that username")
            : failureText(error, QStringLiteral("search"));
    } catch (...) {
        // Errors of other types travel on to the caller, but the ring goes down first. Otherwise
        // m_searching would stay set and block later searches.
        if (self)
            self->setSearching(false);
        throw;
    }
    if (!self)
        co_return;
    // Exactly one of failure and user is set by now, so the later branches can read user without a
    // test.
    if (failure) {
        setMessage(failure);
    } else if (myId && user->id == *myId) {
        setMessage(QStringLiteral("That's you"));
    } else if (m_options.excludeIds.contains(user->id)) {
        setMessage(user->displayName() + QStringLiteral(" is already in the group"));
    } else {
        const qint64 id = user->id;
        // Placed at the top of the found list once, even if the limit then keeps the person from
        // being chosen; the row remains for a later tap.
        if (std::none_of(m_found.begin(), m_found.end(), [id](const UserRef &found) { return found->id == id; }))
            m_found.prepend(std::make_shared<const PublicUser>(*user));
        // Asking isSelected first keeps a person already chosen from being added twice or bringing
        // up the limit notice.
        if (!isSelected(id) && fits(*user))
            m_selected.append(*user);
        m_field->setText(QString());
    }
    setSearching(false);
    rebuild();
    refreshChosen();
}

} // namespace quillmar
