/*
 * Keeps one round note per row key, passes the notes' signals on with that key added, and works
 * out where a row puts its face and meta chip. `noteFor` finds or makes a note, `existing` only
 * looks, and `keepOnly` lets go of the rest. The hold half starts a timer on `press`, which `move`
 * or `release` can stop; once it fires, an event filter on the viewport carries the hold to its
 * end.
 */
#include "screens/chat/parts/RoundNotes.h"

#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/VoicePlayer.h"
#include "startup/Services.h"
#include "state/ChatStore.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace quillmar::chat {

RoundNoteContext roundNotesFor(Services &services)
{
    RoundNoteContext context;
    context.cache = &services.media();
    context.photos = &services.photos();
    context.store = &services.store();
    VoicePlayer *voice = &services.voice();
    // The context carries plain pointers into the services, the captured voice player included, so
    // the services must outlive the notes made from it.
    context.pauseVoice = [voice] { voice->pause(); };
    context.makePlayer = makeQtVideoPlayer;
    return context;
}

RoundNotes::RoundNotes(RoundNoteContext context, QObject *parent) : QObject(parent), m_context(std::move(context)) {}

RoundNotes::~RoundNotes() = default;

NoteRowPlace RoundNotes::place(double width, double inset, bool mine, bool joinedAbove, bool joinedBelow, double t,
                               const QSizeF &metaSize)
{
    const double column = std::max(0.0, width - 20 - inset);
    const double small = RoundNote::sideFor(width);
    const double grown = RoundNote::grownSide(small, column);
    const double top = (joinedAbove ? 1 : 6) + 8;
    const double bottom = (joinedBelow ? 1 : 2) + 8;
    NoteRowPlace place;
    place.face = RoundNote::faceIn(small, grown, column, t, mine).translated(10 + inset, top);
    const double chipWidth = metaSize.width() + 12, chipHeight = metaSize.height() + 4;
    // One's own chip ends at the face's right edge, another's starts at its left. A meta of 40 ×
    // 14 gives a chip of 52 × 18; under a face from 14 to 214 it spans 216 to 234, and with no
    // neighbour joined below 10 more make the height 244.
    const double chipLeft = mine ? place.face.right() - chipWidth : place.face.left();
    place.meta = QRectF(chipLeft, place.face.bottom() + 2, chipWidth, chipHeight);
    place.height = int(std::ceil(place.meta.bottom() + bottom));
    return place;
}

RoundNote *RoundNotes::noteFor(const QString &rowKey, const MessagePtr &message)
{
    if (!message || !handles(*message))
        return nullptr;
    auto &kept = m_notes[rowKey];
    if (!kept) {
        kept = std::make_shared<RoundNote>(m_context);
        RoundNote *note = kept.get();
        // Queued: a note may change while its row is being laid out.
        connect(note, &RoundNote::changed, this, [this, rowKey] { Q_EMIT changed(rowKey); }, Qt::QueuedConnection);
        connect(note, &RoundNote::resized, this, [this, rowKey] { Q_EMIT resized(rowKey); }, Qt::QueuedConnection);
        connect(note, &RoundNote::growDone, this, [this, rowKey] { Q_EMIT growDone(rowKey); }, Qt::QueuedConnection);
    }
    // The same key can come back with another message object; the kept note takes it over, so its
    // connections stay.
    if (kept->message() != message)
        kept->setMessage(message);
    return kept.get();
}

RoundNote *RoundNotes::existing(const QString &rowKey) const
{
    const auto it = m_notes.constFind(rowKey);
    return it == m_notes.constEnd() ? nullptr : it->get();
}

void RoundNotes::keepOnly(const QSet<QString> &rowKeys)
{
    for (auto it = m_notes.begin(); it != m_notes.end();) {
        if (rowKeys.contains(it.key())) {
            ++it;
        } else {
            // Copied out because the erase destroys the entry's key, while `dropped` is emitted
            // only after the note has left the hash.
            const QString key = it.key();
            it = m_notes.erase(it);
            Q_EMIT dropped(key);
        }
    }
}

NoteHold::NoteHold(QWidget *viewport) : QObject(viewport), m_viewport(viewport)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kHold);
    connect(&m_timer, &QTimer::timeout, this, &NoteHold::fire);
}

void NoteHold::press(QPoint at)
{
    finish();
    m_at = at;
    m_timer.start();
}

void NoteHold::move(QPoint at, bool seeking)
{
    const QPoint d = at - m_at;
    // Measured in a straight line from the press: 10 across and 15 down is about 18.03, which ends
    // the wait.
    if (seeking || std::hypot(d.x(), d.y()) >= kSlop)
        m_timer.stop();
}

void NoteHold::release()
{
    m_timer.stop();
}

void NoteHold::fire()
{
    if (!m_viewport)
        return;
    // Set before the signal so that `held` already answers true in the slots of `taken`.
    m_held = true;
    Q_EMIT taken();
    // Watched first from now on: the hold's moves and release are its own.
    m_viewport->installEventFilter(this);
    if (m_hooks.start)
        m_hooks.start(m_at);
}

void NoteHold::finish()
{
    m_timer.stop();
    // Clearing the flag first lets the end hook run once per hold: a second call, or one with no
    // hold begun, stops here.
    if (!std::exchange(m_held, false))
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_hooks.end)
        m_hooks.end();
}

bool NoteHold::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_held || watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (m_hooks.move)
            m_hooks.move(static_cast<QMouseEvent *>(event)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        finish();
        return true;
    case QEvent::UngrabMouse: // a lost grab is the pointer's cancel
        finish();
        return false;
    default:
        return false;
    }
}

} // namespace quillmar::chat
