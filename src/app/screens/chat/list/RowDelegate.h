#pragma once
// The message list's row delegate: one kept layout per row key, made by the parts of a message
// (list/RowDelegate.cpp) and painted by the parts' painters (the bubble, a round note, a sticker,
// the reaction chips: parts/*Painter.cpp; the row itself: list/RowPaint.cpp).

#include "screens/chat/list/Appear.h"
#include "screens/chat/list/MessageRows.h"
#include "screens/chat/list/RowLayout.h"
#include "screens/chat/list/RowTransitions.h"
#include "ui/ListView.h"

#include <QHash>
#include <QPixmap>
#include <QSet>

#include <functional>
#include <memory>

namespace quillmar::chat {

class BotKeyboardPresses;
class ContentTiles;
class LinkPreviewCards;
class MediaTiles;
class ReactionRows;
class RoundNotes;
class StickerBoxes;
class SwipeToReply;

class MessageRowDelegate : public ui::ListRowDelegate {
public:
    Chat chat;
    MessageListInputs inputs;
    bool dark = false;
    const QString *highlight = nullptr;
    const QSet<QString> *selected = nullptr;
    double column = 0; // the selection column's width now: 0 to 30 while selection mode comes and goes
    mutable QHash<QString, std::shared_ptr<RowLayout>> layouts;
    // Per row key: the spoiler reveal and the quotes' expansion, kept across new layouts.
    mutable QHash<QString, text::MessageTextState> textStates;
    mutable quint64 laidOut = 0;

    std::function<void(const QString &key)> repaintKey;

    RowTransitions *transitions = nullptr;
    const QString *pressedKey = nullptr;
    bool pressShown = true; // off while a picture is taken without the press's dimming
    const QString *hiddenMedia = nullptr; // the shared tag of the media a flight covers
    const std::pair<QString, RowHeads::Part> *pressedHead = nullptr; // a row key and its pressed head
    const int *storeCount = nullptr;
    MediaTiles *tiles = nullptr;
    RoundNotes *notes = nullptr;
    StickerBoxes *stickers = nullptr;
    ReactionRows *reactions = nullptr;
    const int *viewHeight = nullptr; // the list's height: stickers are sized by the smaller side
    LinkPreviewCards *cards = nullptr;
    BotKeyboardPresses *presses = nullptr;
    QColor keyboardFill = QColor(0, 0, 0, 80);
    ContentTiles *content = nullptr;
    const SwipeToReply *swipe = nullptr; // rows pulled to reply

    // Where the row's tile sits, relative to the row.
    QRectF tileBox(const RowLayout &l) const
    {
        const double y = l.bubble.top() + padTop + (l.showName ? nameHeight : 0) + l.heads.space() + l.quote.space();
        const double width = std::min(l.mediaSize ? l.mediaSize->width() : tileWidth, l.bubble.width() - padLeft - padRight);
        return QRectF(l.bubble.left() + padLeft, y, width, l.mediaSize ? l.mediaSize->height() : tileHeight);
    }

    // The part of the tile in `box` that a flight covers: the whole tile, or an album's cell.
    std::optional<QRectF> hiddenPart(const RowLayout &l, const QRectF &box) const;

    // Paints a tile through `draw`, the part a flight covers as an empty tile instead.
    template <typename Draw>
    void paintTileUncovered(QPainter &painter, const RowLayout &l, const QRectF &box, Draw &&draw) const;

    const MessageRow &rowOf(const QModelIndex &index) const
    {
        return *static_cast<const MessageRow *>(index.data(MessageListModel::RowRole).value<const void *>());
    }

    std::shared_ptr<RowLayout> layoutOf(const QModelIndex &index, int width) const;

    // The centred chip of a day label or a service line: the small label style, centred lines in
    // a box rounded 12 with 12 and 5 inside, 24 and 8 outside.
    static theme::TextStyle chipStyle(const theme::Theme &theme, bool service)
    {
        return theme.textTheme.labelSmall.withColor(service ? theme.scheme.onSecondaryContainer : theme.scheme.onSurface);
    }

    static QRectF chipBox(const RowLayout &l, const theme::Theme &theme)
    {
        const QSizeF text = ui::textSize(chipStyle(theme, bool(l.message)), l.chipText, l.width - 48 - 24, 0);
        const double w = text.width() + 24;
        return QRectF((l.width - w) / 2, 8, w, text.height() + 10);
    }

    void layOut(RowLayout &l, const QString &key) const;

    // A round note stands without a bubble, its meta chip below it; its height follows its growth.
    void layOutNote(RowLayout &l, double avatar) const;

    void paintNote(QPainter &painter, const RowLayout &l, const theme::ColorScheme &scheme) const;

    static std::optional<StickerInfo> stickerOf(const ChatMessage &m)
    {
        try {
            return m.sticker();
        } catch (const std::exception &) {
            return std::nullopt; // a sticker that does not read shows as the message it is
        }
    }

    // The bubble-less layout of a sticker: the name, the sticker box of side
    // min(0.5 × width, 240) with its dark meta chip, the chips 6 below.
    void layOutSticker(RowLayout &l, const StickerInfo &sticker) const;

    // The side panel beside `body` (the content's column in the row): after it for others' messages,
    // before it for one's own, lined up with the content's top and as wide as the room beside allows
    // (a note that grows squeezes it out).
    void placeSide(RowLayout &l, const QRectF &body, double stickerSide) const;

    void paintSticker(QPainter &painter, const RowLayout &l, const theme::Theme &theme) const;

    void paintChips(QPainter &painter, const RowLayout &l, const theme::Theme &theme, const QColor &foreground) const;

    static QString sayHiText() { return QStringLiteral("Say hi 👋"); }
    // A 34 px circle 10 px from the edge, its bottom on the bubble's.
    static QRectF avatarBox(const RowLayout &l) { return QRectF(10, l.bubble.bottom() - 34, 34, 34); }

    // How the row's arrival, leave or wipe has it now.
    AppearLook appearOf(const MessageRow &row) const;
    // The row's height as its transitions have it now: growing in, collapsing away, resizing.
    int rowHeight(const QModelIndex &index, int width) const override;

    double opacityOf(const MessageRow &row) const;

    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &) const override;

    void paintLayout(QPainter &painter, const MessageRow &row, const RowLayout &layout, const theme::Theme &theme) const;

    // A plain text row scaled in its arrival is drawn from a picture of itself taken once, not
    // drawn again through the scale every frame (scaled text is slow to draw). Rows whose content
    // moves or loads (tiles, notes, stickers, cards, photos) are always drawn live.
    bool paintFromShot(QPainter &painter, const MessageRow &row, const std::shared_ptr<RowLayout> &layout,
                       const theme::Theme &theme) const;
    struct RowShot {
        std::shared_ptr<RowLayout> layout; // the layout it shows: a new one takes a new picture
        bool dark = false;
        qreal ratio = 1;
        QPixmap picture;
    };
    mutable QHash<QString, RowShot> shots;

    // How far the selection column moves a row's content: others' messages stand right of it.
    double shiftOf(const RowLayout &l) const { return l.mine || !l.chipText.isEmpty() || !l.message ? 0 : column; }
    // Where a row's layout stands in the viewport, given the row's rectangle.
    QPoint originOf(const QRect &rect, const RowLayout &l) const
    {
        return rect.topLeft() + QPoint(int(std::lround(shiftOf(l))), 0);
    }

    // The selection column: clipped to its width now, a 22 px circle 2 px in, filled in the
    // primary colour when picked, empty in the outline colour when not, nothing for a deleted
    // message; a change of state swaps the two, the new growing and the old shrinking about
    // their centre.
    void paintCheck(QPainter &painter, const MessageRow &row, const RowLayout &l, bool picked,
                    const theme::ColorScheme &scheme) const;

    void paintBubble(QPainter &painter, const RowLayout &layout, const theme::Theme &theme) const;
};

} // namespace quillmar::chat
