#pragma once
// The full-screen stage above the composer while a quick video records: the camera's circle, the
// time recorded and what letting go does.

#include "media/QuickVideoRecorder.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace quillmar {

class QuickVideoStage : public QWidget {
    Q_OBJECT
public:
    QuickVideoStage(QuickVideoRecorder &recorder, std::function<void(const QString &)> notice,
                    QWidget *parent = nullptr);
    void setLocked(bool locked);
    bool locked() const { return m_locked; }
    // The line under the picture.
    QString line() const;
    void refresh() { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QuickVideoRecorder &m_recorder;
    std::function<void(const QString &)> m_notice;
    bool m_locked = false;
};

} // namespace quillmar
