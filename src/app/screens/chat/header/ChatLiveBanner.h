#pragma once
// The strip under the chat header while a group or channel has a live running: a red strip with
// a broadcast icon, "Live now" and a white "Join" pill at the right. A tap anywhere on it joins the
// live. It shows and hides as the chat's live starts and ends, following the store by itself; the
// screen's Reveal slot grows and shrinks it.

#include "ui/Control.h"

#include <memory>

namespace quillmar {
class ChatRoom;
class Services;
}

namespace quillmar::chat {

class ChatLiveBanner : public ui::Control {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr QRgb kRed = 0xFFE5484D;

    ChatLiveBanner(Services &services, qint64 chatId, QWidget *parent = nullptr);
    // Whether the banner is shown.
    bool shown() const { return m_shown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void setShown(bool shown);

    Services &m_services;
    qint64 m_chatId;
    std::shared_ptr<ChatRoom> m_room; // the chat's, whose record changes say when a live starts or ends
    bool m_shown = false;
};

} // namespace quillmar::chat
