#pragma once
// Joining, muting and the join-requests bar of the chat screen. `join` joins a channel open as a
// preview ("JOINING…" meanwhile, no second join while one runs); after a join in this screen the
// list says "You joined this channel" and the chat counts as read. `mute` unmutes a muted chat at
// once, or asks for how long ("8 hours", "1 week", "Always") and mutes; the chat header's
// "Mute notifications" calls it too. The join-requests bar shows while the chat has more pending
// requests than the user last dismissed.

#include "models/Chat.h"
#include "ui/Control.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace quillmar {
class ChatStore;
class Appearance;
}

namespace quillmar::ui {
class IconButton;
}

namespace quillmar::chat {

class JoinMute : public QObject {
    Q_OBJECT
public:
    // `screen` is the chat screen: sheets open over its root navigator, and work that ends after
    // it closed changes nothing.
    JoinMute(ChatStore &store, qint64 chatId, QWidget *screen);

    bool joining() const { return m_joining; }
    // Set after a successful join in this screen; never cleared while the screen lives.
    bool joinedHere() const { return m_joinedHere; }

    // Joins the channel; reports failures itself. Does nothing while a join runs.
    QCoro::Task<> join();
    // Unmutes a muted chat, or asks for a duration and mutes.
    QCoro::Task<> mute();

    // The mute durations offered, in whole hours; 0 mutes without end.
    static constexpr qint64 eightHours = 8, oneWeek = 168, always = 0;

signals:
    // The joining or joined-here flag changed.
    void changed();
    void snacked(const QString &text);

private:
    ChatStore &m_store;
    qint64 m_chatId;
    QPointer<QWidget> m_screen;
    bool m_joining = false;
    bool m_joinedHere = false;
};

// Whether the join-requests bar may show: more pending requests than the count last dismissed
// for the chat (none counts as 0); true without the settings service.
bool requestsShown(const Appearance *settings, const Chat &chat);

// "1 join request" or the count and " join requests", with a close button that stores the
// current count as dismissed. A tap on the bar asks for the review.
class JoinRequestsBar : public ui::Control {
    Q_OBJECT
public:
    JoinRequestsBar(Appearance *settings, QWidget *parent = nullptr);
    void setChat(qint64 chatId, qint64 pending);
    // Grows in or shrinks away over 220 ms (hidden once shrunk).
    void setShown(bool shown);
    bool shown() const { return m_shown; }
    QString text() const;
    ui::IconButton &closeButton() const { return *m_close; }
    QSize sizeHint() const override;

signals:
    void reviewAsked(qint64 chatId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Appearance *m_settings;
    ui::IconButton *m_close = nullptr;
    QVariantAnimation *m_grow = nullptr;
    double m_fraction = 0; // of the full height
    bool m_shown = false;
    qint64 m_chatId = 0;
    qint64 m_pending = 0;
};

} // namespace quillmar::chat
