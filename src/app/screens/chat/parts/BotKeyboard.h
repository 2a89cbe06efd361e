#pragma once
// The inline keyboard under a bot's message, as painted parts of the message row's kept layout
// (no widget per tile): lines of tiles sharing the width with 3 px between them, each at least 44
// high, rounded 5 where the keyboard meets the bubble, 14 at its bottom corners and 8 elsewhere;
// a marker for web-app and link buttons; labels too long for their tile fade out. While a press
// runs its tile dims its label to 25 % under a spinner and further taps on it do nothing; the
// busy state is kept by message key and tile position, so a row laid out again keeps it.

#include "models/ChatMessage.h"
#include "models/InlineButton.h"
#include "screens/chat/list/BubbleBorder.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTimer;

namespace quillmar::ui {
class LaidText;
}

namespace quillmar::chat {

// The corners of tile `index` of line `row`, in a keyboard of `rows` lines whose line `row`
// has `count` tiles.
CornerRadii botTileRadii(int row, int index, int rows, int count);
QPainterPath roundedTile(const QRectF &rect, const CornerRadii &radii);
// "apps" for a web app, "north_east" for a link, empty for a callback button.
QString botButtonMarker(const InlineButton &button);

struct BotTile {
    QRectF rect; // in the row
    int row = 0;
    int index = 0;
    InlineButton button;
    CornerRadii radii;
    QPainterPath shape;
    QString marker;
    std::shared_ptr<const ui::LaidText> label; // the label when it fits
    QImage faded;                              // else the label faded out at its end
    QRectF labelRect;
};

struct BotKeyboardLayout {
    std::vector<BotTile> tiles;
    double top = 0;
    double bottom = 0; // below the last line's 2 px
    const BotTile *tileAt(QPointF rowPos) const;
};

// The keyboard's natural width: its widest line's labels with their insets.
double botKeyboardNaturalWidth(const InlineKeyboard &rows);
// Lays the keyboard out at `left`, `top`, `width` in the row; labels are prepared for `ratio`.
BotKeyboardLayout layBotKeyboard(const InlineKeyboard &rows, double left, double top, double width, double ratio);

// The presses under way, by message key and tile position.
class BotKeyboardPresses : public QObject {
    Q_OBJECT
public:
    using Press = std::function<QCoro::Task<>(MessagePtr, InlineButton)>;
    explicit BotKeyboardPresses(QObject *parent = nullptr);
    void setPress(Press press) { m_press = std::move(press); }
    bool busy(const QString &messageKey, int row, int index) const;
    bool anyBusy(const QString &messageKey) const;
    // A tap on a tile: ignored while that tile's press runs; else the press runs, the tile busy
    // until it completes or fails (a failure passes on to the app-wide error reporting).
    void tap(MessagePtr message, const BotTile &tile);
    // The spinner's turn now, 0 ... 1.
    double spinnerPhase() const;

signals:
    // The tiles of this message changed state, or their spinners turned.
    void repaint(const QString &messageKey);

private:
    QCoro::Task<> run(MessagePtr message, QString id, InlineButton button);

    Press m_press;
    QSet<QString> m_busy; // "<message key>/<row>/<index>"
    QTimer *m_spin;
};

// Paints the keyboard's tiles in `fill` with their labels, markers and, for busy tiles, spinners.
void paintBotKeyboard(QPainter &painter, const BotKeyboardLayout &layout, const QColor &fill,
                      const BotKeyboardPresses *presses, const QString &messageKey);

} // namespace quillmar::chat
