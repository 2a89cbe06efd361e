#pragma once
// The message menu: an overlay over the whole window for one message, with a dimmed backdrop, a
// picture of the pressed bubble in exactly its place, the reactions pill and a card of action rows
// in groups. It answers one text: a row's id, "react:" and an emoji, "react-any", or none when the
// user taps the backdrop or the bubble's picture.
//
// `layoutMessageMenu` places the pill and the card from the bubble's window rectangle: below the
// bubble when they fit, else above it, else from the pointer (or the bubble's top) with the card
// cut to the room there and scrolling. `MenuMotion` gives the seven values its opening and closing
// draw with. `openMessageMenu` pushes it as a see-through popup over the window's root navigator
// (300 ms in, 200 ms out) and waits for its answer.

#include "screens/chat/menu/MessageActions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace quillmar::ui {
class PopupMenu;
}

namespace quillmar::chat {

class ReactionsPill;

// What the chat screen hands the menu.
struct MessageMenuInputs {
    std::optional<QRectF> area; // the message list's window rectangle
    std::optional<QPointF> at;  // the window point of the tap that opened the menu
    QPixmap bubble;             // the bubble's picture (may be null)
    QRectF bubbleRect;          // the bubble's window rectangle
    bool mine = false;          // hugs the bubble's right edge
    QList<QList<MessageMenuItem>> groups;
    QStringList reactions; // empty: no pill
    std::optional<QString> myReaction;
    bool anyEmoji = false;
};

// The room the window's edges leave: the safe insets and the keyboard's.
struct MenuInsets {
    double top = 0;
    double bottom = 0;
    double keyboard = 0;
};

// One placed part: its rectangle (left, top and width imposed; the height is the part's own) and
// the corner it grows from.
struct MenuPiece {
    enum class Kind { pill, card };
    Kind kind = Kind::card;
    QRectF rect;
    Qt::Corner grows = Qt::TopLeftCorner;
    bool operator==(const MenuPiece &) const = default;
};

struct MenuLayout {
    QList<MenuPiece> pieces; // in drawing order
    double cardHeight = 0;   // the card's height as placed (cut when it scrolls)
    bool cardScrolls = false;
    std::optional<MenuPiece> piece(MenuPiece::Kind kind) const;
};

namespace menu {
inline constexpr double kRow = 46;
inline constexpr double kSeparator = 9;
inline constexpr double kCardEnds = 12;
inline constexpr double kPillHeight = 50;
inline constexpr double kPillBand = 56;
inline constexpr double kCardMaxWidth = 264;
inline constexpr std::chrono::milliseconds kOpening{300};
inline constexpr std::chrono::milliseconds kClosing{200};
} // namespace menu

// The groups that have rows, in order.
QList<QList<MessageMenuItem>> nonEmptyGroups(const QList<QList<MessageMenuItem>> &groups);
// 46 a row, 9 a separator between two non-empty groups, 12 for the card's ends.
double naturalCardHeight(const QList<QList<MessageMenuItem>> &groups);
// 44 a cell (the reactions and the "All emoji" button) and 12, kept within 120..width - 16.
double reactionsWidth(int reactions, bool anyEmoji, double overlayWidth);
MenuLayout layoutMessageMenu(const MessageMenuInputs &inputs, QSizeF overlay, MenuInsets insets = {});

// The menu's animation values at the route's progress t (0..1); `closing` picks the reverse curves.
struct MenuMotion {
    double curve = 0;  // emphasized decelerate, closing emphasized accelerate
    double settle = 0; // ease-out cubic, closing emphasized accelerate
    double fade = 0;   // ease-out over 0..0.5, closing ease-in
    double pop = 0;    // ease-out cubic over 0.12..1, closing emphasized accelerate
    double scale = 0;  // 0.94 → 1 along settle
    double emoji = 0;  // 0.4 → 1 along pop
    double bubble = 1;
    static MenuMotion at(double t, bool closing);
};

// The menu itself, filling its parent (the popup's area).
class MessageMenu : public QWidget {
    Q_OBJECT
public:
    MessageMenu(MessageMenuInputs inputs, std::function<void(std::optional<QString>)> onPick,
                QWidget *parent = nullptr);

    // The route's progress and direction.
    void setProgress(double t, bool closing);
    void setInsets(MenuInsets insets);
    const MenuLayout &currentLayout() const { return m_layout; }
    const MenuMotion &motion() const { return m_motion; }
    bool closing() const { return m_closing; }
    ReactionsPill *pill() const { return m_pill; }
    // The card of action rows: the kit's menu, which takes the keyboard (Up, Down, Enter, Escape).
    ui::PopupMenu *card() const { return m_card; }
    // A row of the card in this widget's coordinates (empty when there is none).
    QRect rowRect(const QString &id) const;
    // Every way out: a result plays the selection click first.
    void pick(std::optional<QString> result);
    // The menu runs its own opening (300 ms) once shown and its closing (200 ms) before it answers:
    // the navigator draws a moving route from a still picture, which would freeze the pieces.
    void animateItself();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();
    void placePieces();

    MessageMenuInputs m_inputs;
    std::function<void(std::optional<QString>)> m_onPick;
    MenuInsets m_insets;
    MenuLayout m_layout;
    MenuMotion m_motion;
    double m_progress = 0;
    bool m_closing = false;
    bool m_picked = false;
    bool m_pressedOutside = false;
    ReactionsPill *m_pill = nullptr;
    ui::PopupMenu *m_card = nullptr;
    class QVariantAnimation *m_run = nullptr;
};

// The quick reactions in a rounded pill: one cell per emoji (the user's own one marked) and, with
// `onAny`, the "All emoji" button. Under the menu its row scales by `pop`.
class ReactionsPill : public QWidget {
    Q_OBJECT
public:
    ReactionsPill(QStringList reactions, std::optional<QString> myReaction, std::function<void(const QString &)> onPick,
                  std::function<void()> onAny = {}, QWidget *parent = nullptr);

    void setPop(std::optional<double> pop);
    QSize sizeHint() const override;
    // The emoji row inside the pill (for now the chat's reaction strip).
    QWidget *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_row = nullptr;
    std::optional<double> m_pop;
};

// Pushes the menu over the root navigator of `context` and answers its result; resolves once the
// route has started closing. `closed` (when given) is told when the closing animation has ended.
// `inputs` is copied before the first wait.
QCoro::Task<std::optional<QString>> openMessageMenu(QWidget *context, const MessageMenuInputs &inputs,
                                                    std::function<void()> closed = {});

// Waits until `closed` was called or `bound` passed, whichever comes first: the removal of a
// message waits so for the menu's closing animation.
QCoro::Task<> waitForMenuClosed(std::shared_ptr<bool> closed, std::chrono::milliseconds bound = std::chrono::milliseconds(600));

class MessageListView;

// The chat screen's way into the menu for `message` (at the tap's window point when there was
// one): a notice for an unjoined channel preview, else the menu over the window with the bubble's
// picture from the list's row image; then the chosen action. Removals ("delete", "deleteme",
// "discard") wait for the menu's closing animation first, 600 ms at most.
QCoro::Task<> showMessageActions(QWidget *screen, MessageActions &actions, MessageListView &list, ChatPtr chat,
                                 qint64 myId, MessagePtr message, std::optional<QPointF> windowAt);
// What the menu is given for `message`'s row of `list` (tests check the picture and rectangle).
MessageMenuInputs messageMenuInputs(QWidget *window, MessageActions &actions, MessageListView &list, const Chat &chat,
                                    qint64 myId, const MessagePtr &message, std::optional<QPointF> windowAt);

} // namespace quillmar::chat
