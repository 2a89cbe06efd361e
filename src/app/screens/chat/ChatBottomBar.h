#pragma once
// The views under the chat's messages besides the composer: the bar that stands in the
// composer's place (blocked, official, bot start, join, mute, no sending) and the reply keyboard
// a bot left for the user, one row of keys per keyboard row.

#include "screens/chat/ChatBars.h"
#include "screens/chat/composer/ReplyKeyboard.h"
#include "ui/Control.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

namespace quillmar::ui {
class Button;
}

namespace quillmar::chat {

// A full-width bar with a centred text on the surface-container-highest colour. It is tappable
// when its kind has an action (all but official and no sending) and it is not joining.
class ReplacementBar : public ui::Control {
    Q_OBJECT
public:
    explicit ReplacementBar(QWidget *parent = nullptr);
    void setBar(BottomBar bar, bool busy = false);
    const BottomBar &bar() const { return m_bar; }
    // Whether a tap does something now.
    bool acts() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

signals:
    void acted(chat::BottomBar::Kind kind);

private:
    BottomBar m_bar;
    bool m_busy = false;
};

} // namespace quillmar::chat
