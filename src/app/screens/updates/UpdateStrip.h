#pragma once
// The update strip at the top of the chat list: while a newer build is offered and the user has
// not closed it, the app's logo, "Update Quillmar", which version is ready, an "Update" button and
// a close button ("Not now"). It grows in and shrinks away over 260 ms (ease-out cubic) and takes
// no room otherwise; a thin divider follows it. A press anywhere on it, or on "Update", starts the
// update: on the desktop the download page opens in the browser; a phone goes to its store or
// shows the update popup.

#include "ui/Control.h"

class QVariantAnimation;

namespace quillmar {
class AppUpdates;
}

namespace quillmar::ui {
class Button;
class IconButton;
} // namespace quillmar::ui

namespace quillmar::updates {

class UpdateStrip : public ui::Control {
    Q_OBJECT
public:
    static constexpr int kHeight = 77; // 12 + the 52 px logo + 12, and the 1 px divider
    static constexpr int kGrowMs = 260;

    explicit UpdateStrip(AppUpdates &updates, QWidget *parent = nullptr);

    // While set, the strip stays away whatever is offered (the shell's search results show).
    void setSuppressed(bool suppressed);
    // Whether the strip is (or is becoming) shown.
    bool shown() const { return m_shown; }
    QVariantAnimation &animation() const { return *m_grow; }
    ui::Button *updateButton() const { return m_update; }
    ui::IconButton *closeButton() const { return m_close; }
    // The subtitle as shown: "Version 1.2 is ready", or "A new version is ready".
    QString versionLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void setShown(bool shown);
    void start();
    void layOut();

    AppUpdates &m_updates;
    ui::Button *m_update;
    ui::IconButton *m_close;
    QVariantAnimation *m_grow;
    double m_fraction = 0;
    bool m_shown = false;
    bool m_suppressed = false;
};

} // namespace quillmar::updates
