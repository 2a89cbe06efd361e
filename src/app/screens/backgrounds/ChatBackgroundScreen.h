#pragma once
// The background picker. Without a chat it edits the global background of the brightness in
// effect (the light and the dark theme each keep their own); for a one-to-one chat it edits that
// chat's own. A large preview, for a photo the buttons "Adjust" and "Replace", a line that says
// whom the choice is for, and a grid of tiles: the user's photo first, then the twelve presets.
// Every change goes through Appearance at once, whose notification rebuilds the screen and
// every backdrop.

#include "models/Chat.h"
#include "models/ChatBackground.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillmar {

class BackdropSample;
class Appearance;

namespace ui {
class Button;
class Text;
}

class ChatBackgroundScreen : public QWidget {
    Q_OBJECT
public:
    // `chat` null: the global background.
    ChatBackgroundScreen(Appearance &settings, ChatPtr chat = nullptr, QWidget *parent = nullptr);

    // The tiles in grid order (object names "bg-photo", "bg-mint", ...).
    QList<QWidget *> tiles() const { return m_tiles; }
    // Whether the tile with this id is marked as chosen.
    bool isSelected(const QString &id) const;
    QString explanation() const;
    BackdropSample *preview() const { return m_preview; }

    // Runs the photo flow (the "Adjust" and "Replace" buttons and the photo tile come here):
    // pick (when asked, or when nothing is stored), tune on the photo screen, keep and store.
    QCoro::Task<> photoFlow(bool pickNew);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    Brightness brightness() const;
    BackgroundChoice choice() const;
    std::optional<BackgroundPhoto> storedPhoto() const;
    void choosePreset(const ChatBackground &preset);
    void tapPhoto();

    Appearance &m_settings;
    ChatPtr m_chat;
    BackdropSample *m_preview = nullptr;
    QWidget *m_photoButtons = nullptr;
    ui::Text *m_text = nullptr;
    ui::Button *m_reset = nullptr;
    QList<QWidget *> m_tiles;
};

} // namespace quillmar
