#pragma once
// The arrange sheet: a preview of the strip, then one row per kind tab (with a switch that hides
// it) and per folder (with its chat count), dragged into order by the handle at once or from
// anywhere after a hold. A drop stores the strip order; when it changed the folders' relative
// order, the folder order goes to the service too (a failure leaves the store's order and says
// so). The sheet follows the settings and the store while it is open.

#include "ui/Tween.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar {
class ChatStore;
class HomeTabs;
struct ChatFolder;
} // namespace quillmar

namespace quillmar::home {

// The hint under the sheet's title, short when there are no folders.
QString arrangeHint(bool folders);
// `keys` with the key at `from` moved to `to` (counted in the list after its removal).
QStringList movedKey(QStringList keys, int from, int to);
// The folders in the order their keys ("folder-" + id) appear in `keys`, or none when that is the
// order they already have.
std::optional<QList<ChatFolder>> folderOrderAfter(const QStringList &keys, const QList<ChatFolder> &folders);

class ArrangeList;

class ArrangeSheet : public QWidget {
    Q_OBJECT
public:
    // Without a store: no folder rows, no folder order sent. `notices` shows the failure notice.
    ArrangeSheet(HomeTabs &settings, ChatStore *store, QWidget *notices, QWidget *parent = nullptr);

    // The rows' keys, top to bottom, and the labels the preview shows after "All".
    QStringList rowKeys() const { return m_rows; }
    QStringList previewLabels() const { return m_previewLabels; }
    ArrangeList *list() const { return m_list; }
    // The steady clock (milliseconds) the rows' and the preview's motion read; tests step their own.
    void setClock(std::function<qint64()> clock);
    // The preview's row of labels: its width now and the width it is gliding to.
    double previewWidth() const;
    double previewTargetWidth() const;
    // A drop of the row at `from` at `to` (as the list reports it).
    void drop(int from, int to);
    // What the sheet last said.
    const QString &lastNotice() const { return m_lastNotice; }

private:
    void rebuild();
    QCoro::Task<> sendFolderOrder(QList<ChatFolder> order);

    HomeTabs &m_settings;
    QPointer<ChatStore> m_store;
    QPointer<QWidget> m_notices;
    QStringList m_rows;
    QStringList m_previewLabels;
    QWidget *m_preview = nullptr;
    QWidget *m_previewRow = nullptr;
    ArrangeList *m_list = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_reset = nullptr;
    QString m_lastNotice;
};

// The rows under the sheet: each 60 high, keyed "arrange-" + its key; a kind row's switch is keyed
// "arrange-show-" + its key. A press on a row's handle starts a drag at once; anywhere else on
// the row, a hold does. The dragged row lifts off the list (its elevation rises to 6 on the
// ease-out curve) and follows the pointer; the others glide aside to open its place, and on the
// drop it settles into that place and comes down. A kind switched off or on fades its row to its
// new look. Under reduced motion all of it stands at once.
class ArrangeList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kHandleWidth = 44;
    static constexpr int kLiftMs = 200;
    static constexpr int kGlideMs = 200;
    static constexpr double kLiftElevation = 6;
    static constexpr int kOffFadeMs = 180;

    explicit ArrangeList(QWidget *parent = nullptr);
    void setRows(QList<QWidget *> rows);
    QSize sizeHint() const override;
    bool dragging() const { return m_dragged >= 0; }
    void setClock(std::function<qint64()> clock);
    // A row's elevation now (0 resting, 6 lifted), by the row's key.
    double elevationOf(const QString &key) const;
    // How far a kind's row has faded to switched off (0 shown, 1 off; 180 ms, linear).
    double offFadeOf(const QString &key) const;
    // Shows the rows as they stand on the clock now; frames call it while anything moves.
    void follow();

signals:
    void dropped(int from, int to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct RowMotion {
        ui::Tween y;
        ui::Tween lift;
        ui::Tween off;
        std::optional<bool> wasOff; // as the row of this key was last built
        bool placed = false;
    };
    void place();
    void startDrag();
    int target() const;
    RowMotion &motionOf(const QWidget *row);

    QList<QWidget *> m_rows;
    QHash<QString, RowMotion> m_motion; // by the row's name, so a rebuilt row carries on moving
    std::function<qint64()> m_clock;
    QTimer m_frames;
    int m_pressed = -1;
    int m_dragged = -1;
    double m_pressY = 0;
    double m_dragY = 0;
    QTimer m_hold;
};

// Opens the sheet over the root navigator of `context` and completes when it closes.
QCoro::Task<> showArrangeTabsSheet(QWidget *context, HomeTabs &settings, ChatStore *store);

} // namespace quillmar::home
