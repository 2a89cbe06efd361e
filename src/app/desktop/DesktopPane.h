#pragma once
// The right-hand pane of the desktop shell: what it shows, the two process-wide references
// through which any code reaches it and `ChatsToPane`, which moves chat pages pushed on a
// navigator anyway into the pane. While a pane is recorded, the desktop is the opening host of
// widgets/Opening.h: `openChat` shows chats in the pane and `openCompact` opens compact pages.

#include "ui/NavigatorObserver.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar {
class ChatScreen;
}

namespace quillmar::ui {
class Navigator;
}

namespace quillmar::desktop {

// What the pane shows. `changed` follows every change.
class DesktopPane : public QObject {
    Q_OBJECT
public:
    explicit DesktopPane(QObject *parent = nullptr);
    ~DesktopPane() override;

    // The screen shown, until the pane view takes it in; null when empty.
    QWidget *screen() const { return m_screen.data(); }
    bool isEmpty() const { return m_screen.isNull(); }
    // Raised by every show and by every close that empties the pane: each show is a fresh page.
    int serial() const { return m_serial; }
    // The chat of the chat screen shown, if any.
    std::optional<qint64> chatId() const;

    // Takes `screen`; a screen shown before is dropped.
    void show(QWidget *screen);
    // Empties the pane; nothing happens (and nobody is told) when it is already empty.
    void close();

signals:
    void changed();

private:
    void drop();
    QPointer<QWidget> m_screen;
    int m_serial = 0;
};

// The pane of the living desktop shell; null without one.
DesktopPane *currentPane();
// The shell records its pane as it starts, and clears it as it goes only while it still is its;
// the desktop is the opening host from the one to the other.
void setCurrentPane(DesktopPane *pane);
void clearCurrentPane(DesktopPane *pane);
// The app's root navigator as handed to the shell; kept once set.
ui::Navigator *shellNavigator();
void setShellNavigator(ui::Navigator *navigator);

// Watches a navigator: a chat page pushed on it (or put in the place of another) is taken off
// after the current frame and its chat shown in the pane; `onMoved` then runs.
class ChatsToPane : public ui::NavigatorObserver {
public:
    explicit ChatsToPane(std::function<void()> onMoved = {});
    ~ChatsToPane() override;
    void didPush(ui::Navigator &navigator, ui::Route *route, ui::Route *previous) override;
    void didReplace(ui::Navigator &navigator, ui::Route *route, ui::Route *old) override;

private:
    void take(ui::Navigator &navigator, ui::Route *route);
    std::function<void()> m_onMoved;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quillmar::desktop
