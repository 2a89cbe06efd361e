#pragma once
// The full-window room of a live: the header (the chat, the live's title, who is speaking, the
// LIVE badge and how many are watching), the stage of camera pictures (or a notice while joining,
// after a failed join, and while nobody is on camera), and the round controls (microphone,
// camera, flip, leave, end). The screen joins the room when it starts; the starter comes in with
// the microphone on and, for a live with video, the camera. It leaves once, whichever of the
// back action, a button or the room's end comes first, and lets the room go when it goes.

#include "live/LiveTiles.h"
#include "models/Chat.h"
#include "models/LiveInfo.h"
#include "platform/LiveRoom.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillmar {

class Services;

namespace widgets {
class Avatar;
}
namespace ui {
class Text;
}

namespace live {

class Round;
class LiveStage;

class LiveScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEndedText = QStringLiteral("The live has ended.");
    static inline const QString kJoinFailedText =
        QStringLiteral("Couldn't connect to the live. Check your connection and try again.");

    LiveScreen(Services &services, ChatPtr chat, LiveInfo info, QWidget *parent = nullptr);
    ~LiveScreen() override;

    // What the state shows now.
    bool connecting() const { return m_connecting; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool closed() const { return m_closed; }
    bool canSpeak() const { return m_info.canSpeak; }
    // Ended by this user's leaving: the user started it and may end it.
    bool mine() const;
    LiveRoom *room() const { return m_room.get(); }
    QList<LiveTile> tiles() const;
    QString titleText() const;
    QString lineText() const;
    int watching() const;
    // The stage's notice, or empty while tiles show.
    QString noticeText() const;
    // The controls shown, by label, left to right.
    QStringList controlLabels() const;
    // A control by its key: "live-mic", "live-camera", "live-flip", "live-leave", "live-end".
    Round *control(const QString &key) const;

    QCoro::Task<> leave(bool endForAll = false);
    QCoro::Task<> setMicrophone(bool on);
    QCoro::Task<> setCamera(bool on);
    QCoro::Task<> flip();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> join();
    QCoro::Task<> switchDevice(bool camera, bool on);
    void rebuild();
    void onClosed();
    void closeScreen();
    void notify(const QString &text);
    bool joined() const { return !m_connecting && !m_error; }
    bool mayCloseDirectly() const { return m_connecting || m_error || m_closed; }

    Services &m_services;
    ChatPtr m_chat;
    LiveInfo m_info;
    std::unique_ptr<LiveRoom> m_room;
    bool m_connecting = true;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_closed = false;
    bool m_front = true;

    widgets::Avatar *m_avatar;
    ui::Text *m_title;
    ui::Text *m_line;
    ui::Text *m_count;
    LiveStage *m_stage;
    Round *m_mic;
    Round *m_camera;
    Round *m_flip;
    Round *m_leave;
    Round *m_end;
};

} // namespace live
} // namespace quillmar
