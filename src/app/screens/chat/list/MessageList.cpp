/*
 * Shows a chat's rows and turns store updates, animation frames and mouse events into repaints,
 * new measurements and signals. A store list first goes through m_leaving, which keeps removed
 * rows for a short while; applyRows hands the result to the model, and the delegate lays out and
 * paints rows from there. The delegate reads the selection, the pressed key, the highlight and the
 * hidden media straight from this view's fields. Animations run in m_transitions under a row key
 * and a channel, and their frames come back through onFrame. Viewport events meet eventFilter
 * first; the press handler notes what went down, and the release handler acts on what it noted.
 */
#include "screens/chat/list/MessageList.h"
#include "screens/chat/list/RowDelegate.h"
#include "screens/chat/list/Dust.h"

#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/BotKeyboard.h"

#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/MediaTile.h"
#include "screens/chat/parts/MediaTiles.h"
#include "screens/chat/parts/RoundNotes.h"
#include "media/PhotoLoader.h"
#include "media/QuickVideoShape.h"
#include "screens/chat/parts/LinkPreviewCards.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/parts/RowExtras.h"
#include "screens/chat/parts/RowHeads.h"

#include "screens/chat/list/BubbleBorder.h"
#include "screens/chat/list/BubbleLayout.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/parts/ReactionChips.h"
#include "screens/chat/list/ServiceLines.h"
#include "screens/chat/list/SwipeToReply.h"
#include "platform/ReduceMotion.h"
#include "screens/chat/parts/StickerBox.h"
#include "screens/chat/parts/StickerSide.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include "screens/text/OpenAnyLink.h"
#include "ui/SnackBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace quillmar::chat {

// ---------------------------------------------------------------------------------------------
// The view

std::optional<RowShot> shootRow(MessageListView &list, int row)
{
    // shootLeaving passes on whatever rowOfKey gave it, so the negative row of an unknown key has
    // to be turned away here.
    if (row < 0 || row >= list.rows().rowCount())
        return std::nullopt;
    const QRect rect = list.visualRect(row);
    // A row that is not on screen gives no shot, and without one setMessages lets the row close in
    // the plain way.
    if (rect.isEmpty() || !rect.intersects(list.viewport()->rect()))
        return std::nullopt;
    RowShot shot;
    shot.image = list.rowImage(row);
    if (shot.image.isNull())
        return std::nullopt;
    shot.pixelRatio = shot.image.devicePixelRatio();
    // The image counts device pixels and the rest of the shot does not: 800 by 120 at a ratio of 2
    // is a size of 400 by 60.
    const QSizeF size = QSizeF(shot.image.size()) / shot.pixelRatio;
    const QRect bubble = list.bubbleRect(row);
    // The part is measured inside the image, while bubbleRect is in viewport coordinates: a bubble
    // at (60, 210) in a row at (0, 200) starts at (60, 10). A row without a bubble gives its whole
    // image.
    shot.part = bubble.isEmpty() ? QRectF(QPointF(0, 0), size) : QRectF(bubble.translated(-rect.topLeft()));
    // Global coordinates, because the layer that paints the dust is another widget with its own
    // origin.
    shot.rowRect = QRectF(list.viewport()->mapToGlobal(QPointF(rect.topLeft())), size);
    return shot;
}

MessageListView::MessageListView(QWidget *parent) : ui::ListView(parent)
{
    auto delegate = std::make_unique<MessageRowDelegate>();
    // The unique_ptr is given away in setDelegate below, so this plain pointer is what the view
    // goes on using. It does not own the delegate.
    m_delegate = delegate.get();
    // The delegate gets addresses and not copies. A changed field shows at the next paint without
    // being handed over, but whoever changes it still has to cause that paint.
    m_delegate->highlight = &m_highlight;
    m_delegate->selected = &m_selected;
    // A key whose row has gone from the model is ignored, so late callbacks need no check of their
    // own.
    m_delegate->repaintKey = [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        if (row >= 0)
            viewport()->update(visualRect(row));
    };
    // Without tracking, Qt reports moves only while a button is down, and mouseMoveEvent could not
    // change the cursor over a link.
    viewport()->setMouseTracking(true);
    m_delegate->transitions = &m_transitions;
    m_delegate->pressedKey = &m_pressedKey;
    m_delegate->hiddenMedia = &m_hiddenMedia;
    m_delegate->pressedHead = &m_pressedHead;
    m_delegate->storeCount = &m_storeCount;
    connect(&m_transitions, &RowTransitions::frame, this, &MessageListView::onFrame);
    m_column.setDuration(180);
    m_column.setEasingCurve(QEasingCurve::OutCubic);
    // Each step changes the column for the rows together, so the whole viewport repaints and not
    // single rows.
    connect(&m_column, &QVariantAnimation::valueChanged, this, [this](const QVariant &width) {
        m_delegate->column = width.toDouble();
        viewport()->update();
    });
    setAnchorEdge(AnchorEdge::Bottom);
    setKeyRole(MessageListModel::KeyRole);
    setStickToEnd(true);
    setBuildAhead(120);
    setDelegate(std::move(delegate));
    setModel(&m_model);
    // A screen reader hears a message's words (or its kind when it has none) and who sent it;
    // a day chip or a service line, its text.
    setRowSpeech([this](int index) -> RowSpeech {
        if (index < 0 || index >= m_model.rowCount())
            return {};
        const MessageRow &row = m_model.row(index);
        if (!row.message)
            return {row.chipText, {}};
        const ChatMessage &message = *row.message;
        const Inputs &inputs = m_delegate->inputs;
        if (message.isService())
            return {inputs.serviceText ? inputs.serviceText(message) : QString(), {}};
        // In a channel the user's own post is read out with the name that inputs.name gives, not
        // as "You".
        const bool mine = message.senderId == inputs.myId && !m_delegate->chat.isChannel();
        return {message.text.isEmpty() ? message.kind : message.text,
                mine ? QStringLiteral("You") : (inputs.name ? inputs.name(message) : QString())};
    });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::checkOlder);
    m_delegate->viewHeight = &m_viewHeight;
    m_reactions = new ReactionRows(this);
    m_delegate->reactions = m_reactions;
    connect(m_reactions, &ReactionRows::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::keepTilesNear);
    m_chipHold.setSingleShot(true);
    m_chipHold.setInterval(500);
    // Emptying m_chipPressAt also tells mouseReleaseEvent that the press is used up: a chip held
    // for 500 ms opens the menu, and letting it go no longer toggles the reaction.
    connect(&m_chipHold, &QTimer::timeout, this, [this] {
        if (m_chipPressAt)
            chipMenu(*std::exchange(m_chipPressAt, std::nullopt));
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (first == 0)
            m_olderAsked = false; // a page came: the next approach may ask again
        // Messages that arrived in the last 1.5 s grow in.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The age test keeps loaded history still: a message that arrived 400 ms ago grows in, one
        // from 2000 ms ago or without an arrival time is simply there.
        for (int row = first; row <= last; ++row) {
            const MessageRow &shown = m_model.row(row);
            if (shown.message && shown.message->arrivedAt
                && shown.message->arrivedAt->dateTime().msecsTo(now) < 1500)
                m_transitions.animate(shown.key, RowTransitions::Channel::enter, 0, 1, std::chrono::milliseconds(340),
                                      QEasingCurve::Linear);
        }
        // A page of older messages may be too short to move the start 400 away. With m_olderAsked
        // cleared above, this check asks for the next page without waiting for a scroll. Rows
        // added at the end leave the flag alone, so they do not ask twice.
        checkOlder();
    });
}

MessageListView::~MessageListView() = default;

void MessageListView::setChat(const Chat &chat, Inputs inputs)
{
    // Another chat starts afresh; the same chat's new record (a read mark, a rename) measures the
    // rows again, and only rows whose inputs changed (their ticks, say) are laid out again.
    if (m_delegate->chat.id != chat.id || m_delegate->chat.type != chat.type) {
        // The text states hold what the reader revealed or expanded (see act). They go with the
        // chat, but stay when only its record changed.
        m_delegate->layouts.clear();
        m_delegate->textStates.clear();
        if (m_delegate->chat.id != chat.id)
            m_leaving = {}; // another chat's messages do not leave this one
    }
    m_delegate->chat = chat;
    if (inputs.photos != m_delegate->inputs.photos) {
        // The old loader is cut off first, or it would go on repainting this view after being
        // replaced. The comparison above needs the old inputs, so it has to come before they are
        // overwritten below.
        QObject::disconnect(m_photoArrivals);
        // A sender's photo arrived: the avatars on screen paint it.
        if (inputs.photos)
            m_photoArrivals = connect(inputs.photos, &PhotoLoader::loaded, viewport(), [this] { viewport()->update(); });
    }
    m_delegate->inputs = std::move(inputs);
    invalidateHeights();
}

void MessageListView::setMessages(const QList<MessagePtr> &messages)
{
    // Counted from the store's list and not from the rows, so messages still on their way out are
    // not included.
    m_storeCount = int(messages.size());
    // Rows on screen that may turn to dust are taken as they look now, before they change.
    // Asked for less motion, nothing turns to dust: rows fade and close, deleted looks fade in.
    QHash<QString, RowShot> shots;
    if (m_dust && !motionReduced())
        shots = shootLeaving(messages);
    QStringList started;
    // Fills started with the message keys that begin to leave in this call; when there are none,
    // nothing has to be animated or dropped later.
    m_leaving.apply(messages, &started);
    // The rows are applied before the animations start, because the search for day chips below
    // reads the leaving flags that this call sets in the model.
    applyRows();
    if (started.isEmpty())
        return;
    // The leaving rows (and a day chip whose whole day leaves) collapse; after 500 ms they go.
    // A row on screen turns to dust and its room closes over 460 ms.
    QSet<QString> chips;
    for (const QString &key : std::as_const(started)) {
        // m_leaving and the shots use bare message keys, while the model and the transitions use
        // row keys with "m:" in front. Mixing the two finds nothing.
        const QString rowKey = QLatin1String("m:") + key;
        const auto shot = shots.find(key);
        const bool dusty = shot != shots.end();
        m_transitions.animate(rowKey, RowTransitions::Channel::leave, 0, 1, std::chrono::milliseconds(dusty ? 460 : 300),
                              QEasingCurve::Linear);
        if (dusty) {
            scatter(*m_dust, std::move(*shot));
            m_transitions.animate(rowKey, RowTransitions::Channel::dust, 1, 0, std::chrono::milliseconds(500));
        }
        // Walks up from the leaving row to the nearest row without a message, the day chip. It
        // collapses only if it is leaving too and is not already collapsing from an earlier call.
        // As chips is a set, five messages of one day start its animation once.
        for (int row = m_model.rowOfKey(rowKey); row >= 0; --row)
            if (!m_model.row(row).message) {
                if (m_model.row(row).leaving && !m_transitions.running(m_model.row(row).key, RowTransitions::Channel::leave))
                    chips.insert(m_model.row(row).key);
                break;
            }
    }
    for (const QString &chip : std::as_const(chips))
        m_transitions.animate(chip, RowTransitions::Channel::leave, 0, 1, std::chrono::milliseconds(300), QEasingCurve::Linear);
    // The wait covers the longest of these animations: 460 ms for the room and 500 ms for the
    // dust. Each call drops only its own keys, so removals that overlap do not cut each other
    // short, and with this as context the timer does nothing once the view is destroyed.
    QTimer::singleShot(500, this, [this, started] {
        m_leaving.drop(started);
        applyRows();
    });
}

// Treats the two ways a message can go differently: one deleted in place is scattered right here,
// while shots of rows about to leave are returned for setMessages to scatter. It compares the rows
// shown with the new list, so it has to run before m_leaving.apply.
QHash<QString, RowShot> MessageListView::shootLeaving(const QList<MessagePtr> &messages)
{
    QHash<QString, RowShot> shots;
    // While none leave, only the messages between the records that stayed at both ends changed.
    const QList<MessagePtr> &shown = m_leaving.shown();
    // With message 97 gone from 0 to 99, begin is 97 and end is 2: only shown[97] is examined and
    // the new list's range is empty. While rows are still leaving, the shown list has more than
    // the store had, so both counts are 0 and the lists are compared whole.
    const auto [begin, end] = m_leaving.empty() ? sameEnds(shown, messages) : std::pair<qsizetype, qsizetype>();
    const QSet<QString> present = keysOf(messages, begin, messages.size() - end);
    for (qsizetype i = begin; i < messages.size() - end; ++i) {
        const MessagePtr &m = messages[i];
        const QString key = messageKey(*m);
        // Deleted in place: the old look crumbles while the new one fades in over 600 ms.
        if (!m->deleted)
            continue;
        const QString rowKey = QLatin1String("m:") + key;
        const int row = m_model.rowOfKey(rowKey);
        // Skips rows that are not there, that already showed the deleted look, or whose dust is
        // still running; otherwise each further update would scatter the same message again.
        if (row < 0 || !m_model.row(row).message || m_model.row(row).message->deleted
            || m_transitions.running(rowKey, RowTransitions::Channel::dust))
            continue;
        if (std::optional<RowShot> shot = shootRow(*this, row)) {
            scatter(*m_dust, std::move(*shot));
            m_transitions.animate(rowKey, RowTransitions::Channel::dust, 1, 0, std::chrono::milliseconds(600));
        }
    }
    // Leaving: those shown now that the store no longer has (when few enough leave to animate).
    const QSet<QString> already = m_leaving.keys();
    QStringList going;
    for (qsizetype i = begin; i < shown.size() - end; ++i)
        if (const QString key = messageKey(*shown[i]); !present.contains(key) && !already.contains(key))
            going.append(key);
    // Each shot paints a whole row into an image. Past the limit none is taken, and the empty map
    // makes setMessages treat no row as dusty.
    if (going.size() > LeavingMessages::maxAnimated)
        return shots;
    for (const QString &key : std::as_const(going))
        if (std::optional<RowShot> shot = shootRow(*this, m_model.rowOfKey(QLatin1String("m:") + key)))
            shots.insert(key, std::move(*shot));
    return shots;
}

void MessageListView::applyRows()
{
    // The list comes from m_leaving and not from the store, or leaving rows would vanish before
    // they had closed. Their keys go along so that the model can mark them.
    m_model.setMessages(m_leaving.shown(), QDateTime::currentDateTime(), {m_leaving.keys(), m_joinedHere});
    keepTilesNear();
}

void MessageListView::setJoinedHere(bool joined)
{
    if (m_joinedHere == joined)
        return;
    m_joinedHere = joined;
    applyRows();
}

// Separates costly frames from cheap ones: a key in resized has its row measured again, another
// key only gets a repaint. Keys whose row has gone meanwhile are passed over.
void MessageListView::onFrame(const QSet<QString> &keys, const QSet<QString> &resized)
{
    for (const QString &key : keys) {
        const int row = m_model.rowOfKey(key);
        if (row < 0)
            continue;
        if (resized.contains(key))
            m_model.touch(row); // measured again; its kept layout stays
        else
            viewport()->update(visualRect(row));
    }
}


// Offers a viewport event to the handlers in a fixed order, and the first that takes it ends it
// there. A release taken here does not reach mouseReleaseEvent, so moving a block changes which
// part wins where two of them overlap.
bool MessageListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && (m_stickers || m_notes) && sideEvent(event))
        return true;
    if (watched == viewport() && m_notes && noteEvent(event))
        return true;
    if (watched == viewport() && m_cards && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Another button gives row -1, which fails the test below and lets the event go on. The
        // sticker and tile blocks use the same form.
        const int row = mouse->button() == Qt::LeftButton ? rowAt(mouse->position().toPoint()) : -1;
        if (row >= 0 && linkCardRect(row).contains(mouse->position().toPoint())) {
            // A card that has nothing to open does not take the release; the later handlers still
            // get it.
            if (const std::optional<QString> opens = linkCardOpens(row)) {
                emit linkTapped(*opens);
                return true;
            }
        }
    }
    // A tap on a sticker (not while selecting) opens its set.
    if (watched == viewport() && m_stickers && m_selected.isEmpty() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = mouse->button() == Qt::LeftButton ? rowAt(mouse->position().toPoint()) : -1;
        if (row >= 0 && stickerRect(row).contains(mouse->position().toPoint())) {
            if (const MessagePtr &message = m_model.row(row).message)
                if (const std::optional<StickerInfo> sticker = message->sticker()) {
                    emit stickerTapped(message, sticker->setId);
                    return true;
                }
        }
    }
    if (watched == viewport() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        && tapHead(static_cast<QMouseEvent *>(event)))
        return true;
    if (watched == viewport() && m_pointer && m_pointer->filter(event))
        return true;
    if (watched == viewport() && m_tiles && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = mouse->button() == Qt::LeftButton ? rowAt(mouse->position().toPoint()) : -1;
        if (row >= 0) {
            const QRect box = mediaRect(row);
            // Only looks up a tile that has already been made. Without one the release goes on to
            // the list as usual.
            MediaTile *tile = m_tiles->existing(m_model.row(row).key);
            if (tile && box.contains(mouse->position().toPoint())) {
                // The release stops here: the pressed bubble is let go as mouseReleaseEvent would.
                if (const QString released = std::exchange(m_pressedKey, {}); !released.isEmpty())
                    m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
                // The tile works in its own coordinates: a release at (130, 340) on a box at (100,
                // 300) arrives as (30, 40).
                tile->click(QRectF(QPointF(0, 0), QSizeF(box.size())), mouse->position() - QPointF(box.topLeft()));
                return true;
            }
        }
    }
    return ui::ListView::eventFilter(watched, event);
}

void MessageListView::setDark(bool dark)
{
    if (m_delegate->dark == dark)
        return;
    m_delegate->dark = dark;
    viewport()->update(); // each row lays out again as it is measured: the theme is an input
    invalidateHeights();
}

void MessageListView::setSlid(bool slid)
{
    // Prepares rows much further ahead while slid, and goes back to the constructor's value
    // afterwards.
    setBuildAhead(slid ? 900 : 120);
}

void MessageListView::checkOlder()
{
    if (m_model.rowCount() == 0)
        return;
    if (!hasSize()) {
        m_olderPending = true; // asked once the view has its size
        return;
    }
    m_olderPending = false;
    const bool near = distanceToStart(400) < 400;
    if (!near) {
        m_olderAsked = false;
        return;
    }
    // One request per approach: coming to 350 from the start emits, moving on to 200 does not. The
    // flag is cleared by going back to 400 or more, or by rows inserted at the top.
    if (!m_olderAsked) {
        m_olderAsked = true;
        emit wantsOlder();
    }
}

void MessageListView::toBottom()
{
    // Short ways glide and long ones jump: 600 away is animated, 1500 or more goes there at once,
    // and 0 does nothing.
    const int away = distanceToEnd(1500);
    if (away >= 1500)
        scrollToBottom();
    else if (away > 0)
        animateScrollBy(away, std::chrono::milliseconds(220));
}

bool MessageListView::jumpTo(qint64 seq)
{
    // False means that no row has this message; the scroll position and the highlight are then
    // untouched.
    const int row = m_model.rowOfSeq(seq);
    if (row < 0)
        return false;
    scrollToRowCentered(row, false); // the rows it needs are laid out; no frames stepped through
    // The target's tint fades in and, 2 s later, out, over 400 ms each.
    if (!m_highlight.isEmpty())
        m_transitions.stop(m_highlight, RowTransitions::Channel::tint);
    m_highlight = m_model.row(row).key;
    // The timer compares this copy with the current highlight. After a jump to A and one to B a
    // second later, A's timer finds B and leaves it alone, and B fades on its own timer.
    const QString flashed = m_highlight;
    m_transitions.animate(flashed, RowTransitions::Channel::tint, 0, 1, std::chrono::milliseconds(400));
    QTimer::singleShot(2000, this, [this, flashed] {
        if (m_highlight == flashed) {
            m_highlight.clear();
            m_transitions.animate(flashed, RowTransitions::Channel::tint, 1, 0, std::chrono::milliseconds(400));
        }
    });
    return true;
}

void MessageListView::setHiddenMedia(const QString &tag)
{
    if (m_hiddenMedia == tag)
        return;
    m_hiddenMedia = tag;
    viewport()->update();
}

QPixmap MessageListView::grabUnpressed(const QRect &rect)
{
    // grab paints before it returns, so the dimming is off for this picture only. The pressed key
    // and its animation stay as they are.
    m_delegate->pressShown = false;
    QPixmap picture = viewport()->grab(rect);
    m_delegate->pressShown = true;
    return picture;
}

QImage MessageListView::rowImage(int row) const
{
    const int width = viewport()->width();
    const auto layout = m_delegate->layoutOf(m_model.index(row), width);
    const double ratio = devicePixelRatioF();
    // The buffer is sized in device pixels, 600 by 90 for a row of 400 by 60 at a ratio of 1.5.
    // With the ratio set on the image, the painter below still works in the row's own units.
    QImage image(QSize(width, layout->height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and whatever the row does not paint has to stay clear.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    m_delegate->paintRow(painter, QRect(0, 0, width, layout->height), m_model.index(row), {});
    return image;
}

const text::MessageText *MessageListView::textOf(int row, QPointF *topLeft) const
{
    if (row < 0 || row >= m_model.rowCount() || !m_model.row(row).message)
        return nullptr;
    const auto layout = m_delegate->layoutOf(m_model.index(row), viewport()->width());
    // The place is relative to the layout's origin and not to the viewport; tapAt shows how
    // originOf is added to it.
    if (topLeft)
        *topLeft = layout->textAt;
    // The layout owns the text and the caller only borrows it. Use it at once: relayOutRow,
    // measureAgain and a change of chat drop kept layouts.
    return layout->rich.get();
}

text::TextTap MessageListView::tapAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos);
    if (row < 0 || !m_model.row(row).message)
        return {};
    const QRect rect = visualRect(row);
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    if (!layout->rich)
        return {};
    // Goes from the viewport to the layout and then to the text: with the origin at (60, 400) and
    // textAt (12, 8), the point (150, 420) is asked for as (78, 12).
    return layout->rich->tapAt(QPointF(viewportPos - m_delegate->originOf(rect, *layout)) - layout->textAt);
}

void MessageListView::mousePressEvent(QMouseEvent *event)
{
    // Cleared for whichever button goes down, so a release cannot act on a target noted by an
    // earlier press.
    m_pressedTap = {};
    m_pressedTapRow = -1;
    m_sayHiPressed = false;
    m_avatarPressRow = -1;
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        m_pressedTap = tapAt(pos);
        m_pressedTapRow = rowAt(pos);
        m_sayHiPressed = m_pressedTapRow >= 0 && sayHiRect(m_pressedTapRow).contains(pos);
        m_avatarPressRow = m_pressedTapRow >= 0 && avatarRect(m_pressedTapRow).contains(pos) && avatarSender(m_pressedTapRow)
                               ? m_pressedTapRow
                               : -1;
        // A chip: a tap toggles the reaction, a held press lists who reacted.
        m_chipPressAt.reset();
        if (chipAt(pos)) {
            // The point is kept and not the chip, because both the held menu and the release look
            // the chip up again from it.
            m_chipPressAt = pos;
            m_chipHold.start();
        }
        // The pressed bubble dims (a touch dims it itself, see ListTouch).
        if (!madeFromTouch(*event) && m_pressedTapRow >= 0 && m_model.row(m_pressedTapRow).message
            && !m_model.row(m_pressedTapRow).message->isService())
            setPressed(m_model.row(m_pressedTapRow).key);
    }
    ui::ListView::mousePressEvent(event);
}

void MessageListView::setSwipe(SwipeToReply *swipe)
{
    m_delegate->swipe = swipe;
    if (swipe)
        connect(swipe, &SwipeToReply::moved, this, [this](const QString &key) { m_delegate->repaintKey(key); });
}

void MessageListView::setPressed(const QString &rowKey)
{
    // A repeated call for the same key must not start its dimming over. An empty key means that
    // nothing is pressed, so the old bubble only brightens.
    if (rowKey == m_pressedKey)
        return;
    // The pressed bubble dims to 80 % in 60 ms and comes back in 160 ms.
    if (const QString released = std::exchange(m_pressedKey, rowKey); !released.isEmpty())
        m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
    if (!m_pressedKey.isEmpty())
        m_transitions.animate(m_pressedKey, RowTransitions::Channel::press, 1, 0.8, std::chrono::milliseconds(60));
}

// Decides for ListTouch::begin what a finger does: true sends the touch on as a mouse press, false
// leaves it to the message's tap, hold or pull. A new part that answers clicks has to be listed
// here, or a finger on it would count as a tap on the message.
bool MessageListView::takesTap(const QPoint &pos) const
{
    const int row = rowAt(pos);
    if (row < 0 || !m_model.row(row).message)
        return false;
    if (tapAt(pos).kind != text::TextTap::Kind::none || chipAt(pos))
        return true;
    if (sayHiRect(row).contains(pos) || mediaRect(row).contains(pos) || quoteRect(row).contains(pos)
        || linkCardRect(row).contains(pos) || (m_stickers && stickerRect(row).contains(pos))
        || forwardRect(row).contains(pos) || storyQuoteRect(row).contains(pos)
        || (avatarRect(row).contains(pos) && avatarSender(row)))
        return true;
    if ((m_stickers || m_notes)
        && (sideRect(row, SideBlock::forward).contains(pos) || sideRect(row, SideBlock::reply).contains(pos)))
        return true;
    if (m_notes) {
        // The shape is tested within the face's box, so a touch in a corner outside the shape
        // still belongs to the message.
        const QRectF face = noteRect(row);
        if (!face.isEmpty() && quickVideoShape().contains(QPointF(pos) - face.topLeft(), face.width()))
            return true;
    }
    const BotKeyboardLayout *keyboard = keyboardOf(row);
    return keyboard && keyboard->tileAt(QPointF(pos - visualRect(row).topLeft()));
}

void MessageListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken out before anything else, so each early return below leaves no old text tap behind.
    const text::TextTap pressed = std::exchange(m_pressedTap, {});
    const int pressedRow = std::exchange(m_pressedTapRow, -1);
    // ListTouch ends the dimming of a touch itself, at a time of its own.
    if (!madeFromTouch(*event))
        setPressed({});
    ui::ListView::mouseReleaseEvent(event);
    m_chipHold.stop();
    if (const std::optional<QPoint> chipPress = std::exchange(m_chipPressAt, std::nullopt);
        chipPress && event->button() == Qt::LeftButton) {
        // The chip under the press and the one under the release have to agree in both parts, so
        // sliding to a neighbour cancels. A release after a chip press stops here either way and
        // reaches none of the targets below.
        const auto down = chipAt(*chipPress), up = chipAt(event->position().toPoint());
        if (down && up && down->first == up->first && down->second == up->second)
            emit chipTapped(up->first, up->second);
        return;
    }
    if (std::exchange(m_sayHiPressed, false) && event->button() == Qt::LeftButton && rowAt(event->position().toPoint()) == pressedRow
        && sayHiRect(pressedRow).contains(event->position().toPoint())) {
        emit sayHi();
        return;
    }
    // Avatars do not answer while messages are selected, and the sender is looked up again in case
    // the row has changed since the press.
    if (const int avatarRow = std::exchange(m_avatarPressRow, -1); avatarRow >= 0 && event->button() == Qt::LeftButton
        && m_selected.isEmpty() && rowAt(event->position().toPoint()) == avatarRow
        && avatarRect(avatarRow).contains(event->position().toPoint())) {
        if (const UserRef sender = avatarSender(avatarRow)) {
            emit avatarTapped(*sender);
            return;
        }
    }
    if (event->button() == Qt::LeftButton && pressedRow >= 0 && rowAt(event->position().toPoint()) == pressedRow
        && tapKeyboard(pressedRow, event->position().toPoint()))
        return;
    if (event->button() != Qt::LeftButton || pressed.kind == text::TextTap::Kind::none)
        return;
    // The tap acts when it is let go over what it went down on.
    const QPoint pos = event->position().toPoint();
    // Compares what the tap holds and not just the place, so sliding from one link to another in
    // the same row does nothing. A release far outside, as ListTouch sends to call off a press,
    // finds no tap either.
    if (rowAt(pos) == pressedRow && tapAt(pos) == pressed)
        act(pressedRow, pressed);
}

void MessageListView::setBotKeyboard(QColor fill, std::function<QCoro::Task<>(MessagePtr, InlineButton)> press)
{
    // Made and connected once; later calls only replace the press function and the colour, so
    // repaint is not connected twice.
    if (!m_presses) {
        m_presses = new BotKeyboardPresses(this);
        m_delegate->presses = m_presses;
        // The presses name messages by their bare key, and the delegate wants the row key.
        connect(m_presses, &BotKeyboardPresses::repaint, this, [this](const QString &key) {
            m_delegate->repaintKey(QStringLiteral("m:") + key);
        });
    }
    m_presses->setPress(std::move(press));
    if (fill != m_delegate->keyboardFill) {
        m_delegate->keyboardFill = fill;
        viewport()->update();
    }
}

const BotKeyboardLayout *MessageListView::keyboardOf(int row) const
{
    if (row < 0 || row >= m_model.rowCount())
        return nullptr;
    // Reads only what is already laid out and lays out nothing itself, so a row without a kept
    // layout counts as having no keyboard. The result points into that layout and is to be used at
    // once.
    const auto kept = m_delegate->layouts.value(m_model.row(row).key);
    return kept ? kept->keyboard.get() : nullptr;
}

bool MessageListView::tapKeyboard(int row, QPoint viewportPos)
{
    const BotKeyboardLayout *keyboard = keyboardOf(row);
    if (!keyboard || !m_presses)
        return false;
    const QRect rect = visualRect(row);
    // Tiles are placed relative to the row's top left. A point between tiles gives null, and false
    // lets the release go on to the text tap.
    const BotTile *tile = keyboard->tileAt(QPointF(viewportPos - rect.topLeft()));
    if (!tile)
        return false;
    m_presses->tap(m_model.row(row).message, *tile);
    return true;
}

void MessageListView::mouseMoveEvent(QMouseEvent *event)
{
    ui::ListView::mouseMoveEvent(event);
    if (tapAt(event->position().toPoint()).kind == text::TextTap::Kind::none)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
}

void MessageListView::act(int row, const text::TextTap &tap)
{
    const MessageRow &shown = m_model.row(row);
    using Kind = text::TextTap::Kind;
    // Cases that return leave the row's look as it is. The two that break have changed its text
    // state and need the new layout made after the switch.
    switch (tap.kind) {
    case Kind::none:
        return;
    case Kind::link:
        emit linkTapped(tap.text);
        return;
    case Kind::refused:
        text::showUnopenableLink(this, tap.text);
        return;
    case Kind::command:
        emit commandTapped(shown.message->senderId, tap.text);
        return;
    case Kind::copy:
        QGuiApplication::clipboard()->setText(tap.text);
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
            host->show({.text = QStringLiteral("Copied"), .duration = std::chrono::seconds(1)});
        return;
    case Kind::reveal:
        // Creates the state if the row had none. It is kept apart from the layout, which is thrown
        // away next, so the text stays revealed.
        m_delegate->textStates[shown.key].revealed = true;
        break;
    case Kind::toggleQuote: {
        auto &expanded = m_delegate->textStates[shown.key].expanded;
        if (expanded.contains(tap.quote))
            expanded.remove(tap.quote);
        else
            expanded.insert(tap.quote);
        break;
    }
    }
    relayOutRow(shown.key);
}

void MessageListView::measureAgain(const QString &key)
{
    // Unlike relayOutRow, the new height is taken without an animation. The layout is dropped even
    // if the row is not in the model now, so an outdated one is not found later.
    m_delegate->layouts.remove(key);
    const int row = m_model.rowOfKey(key);
    if (row >= 0)
        m_model.touch(row);
}

void MessageListView::relayOutRow(const QString &key)
{
    // The row is laid out afresh now, and a new height grows or shrinks to over 220 ms.
    const auto kept = m_delegate->layouts.take(key);
    const int row = m_model.rowOfKey(key);
    if (row < 0)
        return;
    // The old layout was taken out above, so this makes a new one from the current text state.
    const auto laid = m_delegate->layoutOf(m_model.index(row), viewport()->width());
    // Text that grows from 80 to 140 is animated between the two. A row that had no kept layout
    // has no height to start from and takes the new one directly.
    if (kept && kept->height != laid->height)
        m_transitions.animate(key, RowTransitions::Channel::size, kept->height, laid->height,
                              std::chrono::milliseconds(220));
    m_model.touch(row);
}

quint64 MessageListView::layoutCount() const
{
    return m_delegate->laidOut;
}

// The keys are bare message keys, without the "m:" that row keys carry. An empty set ends
// selecting.
void MessageListView::setSelectedKeys(QSet<QString> keys)
{
    if (keys == m_selected)
        return;
    // Rows on screen whose state changed swap their circles (only while the column is there).
    if (!m_selected.isEmpty() && !keys.isEmpty()) {
        // The keys in just one of the two sets: from {A, B} to {B, C} that is A and C, and B's
        // circle stays still.
        const QSet<QString> changed = (keys - m_selected) + (m_selected - keys);
        // Starts at the topmost row on screen, or at 0 if no row is there, and stops at the first
        // row without a rectangle, so a long history is not walked through.
        for (int row = std::max(0, rowAt(QPoint(0, 0))); row < m_model.rowCount() && !visualRect(row).isEmpty(); ++row)
            if (const MessagePtr &m = m_model.row(row).message; m && changed.contains(messageKey(*m)))
                m_transitions.animate(m_model.row(row).key, RowTransitions::Channel::check, 0, 1,
                                      std::chrono::milliseconds(140), QEasingCurve::Linear);
    }
    const bool was = !m_selected.isEmpty();
    m_selected = std::move(keys);
    // True only when selecting begins or ends; going from one selected message to two does not
    // move the column.
    if (was != !m_selected.isEmpty()) {
        // The selection column opens or closes over 180 ms.
        m_column.stop();
        // Starts from the width reached so far: ended while still opening at 12, the column closes
        // from 12 and does not jump to 30 first.
        m_column.setStartValue(m_delegate->column);
        m_column.setEndValue(m_selected.isEmpty() ? 0.0 : 30.0);
        m_column.start();
    }
    viewport()->update();
}

} // namespace quillmar::chat
