#pragma once
// The chat header's face: the chat's avatar (radius 20, the chat list's look) carrying the story
// ring of a private chat's peer (a tap on the ring opens the stories), and after the title the
// verified seal and the muted speaker.

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar {
class Chat;
class Services;
class StoryAvatar;
namespace ui {
class Icon;
}
namespace widgets {
class VerifiedBadge;
}
} // namespace quillmar

namespace quillmar::chat {

class HeaderFace : public QObject {
    Q_OBJECT
public:
    HeaderFace(Services &services, QWidget *screen);

    // Follows the chat: a new avatar when its name, photo or peer changed.
    void set(const Chat &chat);
    StoryAvatar *avatar() const { return m_avatar; }
    widgets::VerifiedBadge *badge() const { return m_badge; }
    ui::Icon *speaker() const { return m_speaker; }
    // The avatar at `left`, centred in a header of `height`; the title starts after it.
    int place(int left, int height);
    // The marks after a title drawn from `titleLeft` that is `titleWidth` wide on a line centred at `lineY`.
    void placeMarks(double titleLeft, double titleWidth, double lineY);
    // What the marks take after the title.
    double marksWidth() const;

private:
    Services &m_services;
    QWidget *m_screen;
    StoryAvatar *m_avatar = nullptr;
    widgets::VerifiedBadge *m_badge;
    ui::Icon *m_speaker;
    QString m_key;
};

} // namespace quillmar::chat
