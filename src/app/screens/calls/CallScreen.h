#pragma once
// The full-window view of a one-to-one call. It holds no call state: on every change of the
// call controller it reads the controller's public state and lays itself out, and its buttons
// call the controller's operations. While the call rings in, the answer controls take the place
// of the control panel, and Enter accepts. It pops itself from its navigator the first time it
// sees the controller idle, and keeps showing the call's person while it leaves.

#include "models/PublicUser.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace quillmar {

class CallService;
class PhotoLoader;

namespace widgets {
class FrameView;
}

namespace calls {

// Whether a call screen is on a navigator: `isOpen` at once, `value` one frame later (the call
// bar follows that).
class CallScreenOpen : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_isOpen; }
    bool value() const { return m_value; }
    void setIsOpen(bool open);

Q_SIGNALS:
    void changed(bool open);

private:
    bool m_isOpen = false;
    bool m_value = false;
};

class StatusLine;
class ControlPanel;
class IncomingControls;
class TextItem;
class WeakPill;
class DetailPill;

class CallScreen : public QWidget {
    Q_OBJECT
public:
    // `photos` may be null: the initials stay.
    CallScreen(CallService &calls, PhotoLoader *photos, QWidget *parent = nullptr);
    ~CallScreen() override;

    static CallScreenOpen &open();
    static bool isOpen() { return open().isOpen(); }

    // "m:ss" under an hour, "h:mm:ss" from an hour on, "0:00" without a connection time.
    static QString elapsedText(const std::optional<QDateTime> &connectedAt, const QDateTime &now);
    // The colour of the picture, glow and backdrop: the light chat list's avatar fill of the peer's
    // private chat (or of the peer's id without one).
    QColor tint() const;
    // What the state shows now.
    QString titleName() const;
    QString lineText() const;
    bool peerVideoShown() const;
    bool ownPreviewShown() const;
    bool controlsVisible() const;
    bool swapped() const { return m_swap; }
    bool pulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }
    QRect tileTarget() const;
    // The status line: its text, whether it is live (the green dot), and how often it cross-faded.
    QString statusText() const;
    bool statusLive() const;
    int statusCrossFades() const;
    // The line under the status (what the call goes without, or why it failed); empty when none.
    QString detailText() const;
    // What the page shows behind `area` (the backdrop or the big video), for the frosted panel.
    QImage behind(const QRect &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onChange();
    void relayout();
    void paintPicture(QPainter &painter, const QRectF &area);
    void paintBackdrop(QPainter &painter);
    QRectF pictureArea() const;
    bool waiting() const;

    CallService &m_calls;
    QPointer<PhotoLoader> m_photos;
    QVariantAnimation m_pulse;
    QVariantAnimation m_controlsAnim; // 1 shown, 0 hidden
    QVariantAnimation m_tileAnim;     // the tile's top edge
    QTimer m_ticker;
    bool m_swap = false;
    bool m_controlsWanted = true;
    bool m_closed = false;
    bool m_wasEnded = false;
    // The person of the call, kept once the controller is idle so the leaving screen still shows them.
    std::optional<PublicUser> m_peer;
    QVariantAnimation m_pictureFade;

    widgets::FrameView *m_video = nullptr;
    widgets::FrameView *m_tile = nullptr;
    QWidget *m_shade = nullptr;
    QWidget *m_topBar = nullptr;
    TextItem *m_name = nullptr;
    StatusLine *m_status = nullptr;
    WeakPill *m_weak = nullptr;
    DetailPill *m_detail = nullptr;
    ControlPanel *m_panel = nullptr;
    IncomingControls *m_incoming = nullptr;
    QWidget *m_endedDisc = nullptr;
};

} // namespace calls
} // namespace quillmar
