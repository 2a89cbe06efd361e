#pragma once
// The full-screen stage above the composer while a quick video records: a dark veil, the round
// viewfinder with the camera's picture (a spinner while the camera starts) and the progress ring
// round it (a minute for the whole ring), under it a pill with the recording dot and the time,
// the button that switches cameras, and what letting go does. It fades in growing from 0.8.

#include "media/QuickVideoRecorder.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace quillmar {

namespace ui {
class IconButton;
class Progress;
}
namespace widgets {
class FrameView;
}

class QuickVideoStage : public QWidget {
    Q_OBJECT
public:
    QuickVideoStage(QuickVideoRecorder &recorder, std::function<void(const QString &)> notice,
                    QWidget *parent = nullptr);
    ~QuickVideoStage() override;
    void setLocked(bool locked);
    bool locked() const { return m_locked; }
    // The line under the picture.
    QString line() const;
    // The pill's text: "Starting the camera…", then the time recorded.
    QString timeText() const;
    // The ring's fraction: the time recorded of a minute.
    double progress() const;

public Q_SLOTS:
    void refresh();

public:
    // The viewfinder's circle and the switch button (for the tests and the list of controls).
    QRectF finderCircle() const;
    ui::IconButton *switchButton() const { return m_flip; }
    widgets::FrameView *finder() const { return m_finder; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void flip();

    QuickVideoRecorder &m_recorder;
    std::function<void(const QString &)> m_notice;
    bool m_locked = false;
    widgets::FrameView *m_finder;
    ui::Progress *m_spinner;
    ui::IconButton *m_flip;
    QTimer m_ticker;
    QVariantAnimation *m_appear;
    double m_ringShown = -1;
};

} // namespace quillmar
