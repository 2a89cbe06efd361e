#pragma once
// The crop page: one photo fitted into the screen under a movable crop frame, the aspect presets,
// and Turn, Flip and Done. Done renders the chosen part of the photo, mirrored and turned, into a
// new PNG file in the outbox folder and closes the page with that file's path; the page closes
// with nothing when it is cancelled or nothing was changed. Nothing is written before Done.

#include "screens/media/CropEdit.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace quillmar::ui {
class Navigator;
}

namespace quillmar::widgets {
class Pressable;
}

namespace quillmar {

class CropStage;
class Spinner;

class CropScreen : public QWidget {
    Q_OBJECT
public:
    explicit CropScreen(QString path, QWidget *parent = nullptr);
    ~CropScreen() override;

    const CropEdit &edit() const { return m_edit; }
    const QImage &image() const { return m_image; }
    bool isSaving() const { return m_saving; }
    bool hasFailed() const { return m_failed; }
    CropStage *stage() const { return m_stage; }

    // The controls' operations.
    void turn();
    void mirror();
    void setShape(std::optional<double> ratio);
    void reset();
    void done();
    void cancel();
    // A drag on the stage: its start and each movement, in stage pixels.
    void grabFrame(QPointF start, QSizeF stage);
    void dragFrame(QPointF delta, QSizeF stage);

signals:
    // The page closed: the new file's path, or nothing.
    void finished(std::optional<QString> path);
    void loaded();

private:
    QCoro::Task<> load();
    QCoro::Task<> save();
    void close(std::optional<QString> path);
    void rebuild();

    QString m_path;
    CropEdit m_edit;
    QImage m_image;
    bool m_saving = false;
    bool m_failed = false;
    bool m_closed = false;
    CropGrab m_grab;

    QWidget *m_stageArea = nullptr;
    CropStage *m_stage = nullptr;
    Spinner *m_loading = nullptr;
    QWidget *m_failedText = nullptr;
    QWidget *m_cancel = nullptr;
    QWidget *m_reset = nullptr;
    std::vector<std::pair<QWidget *, widgets::Pressable *>> m_chips;
    std::vector<widgets::Pressable *> m_tools;
    widgets::Pressable *m_done = nullptr;
    QWidget *m_doneFace = nullptr;
    Spinner *m_doneSpinner = nullptr;
};

// The stage: the photo, mirrored and turned, stretched over its area, and the frame over it.
class CropStage : public QWidget {
    Q_OBJECT
public:
    explicit CropStage(CropScreen *screen);
    // The largest size of `shown`'s shape that fits `available`.
    static QSizeF fitted(QSizeF shown, QSizeF available);
    // Repaints when the frame, the turns or the mirroring differ from what it last painted.
    void refresh();
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    CropScreen *m_screen;
    QPointF m_last;
    CropEdit m_painted{-1, false, {-1, -1, -1, -1}, std::nullopt};
    QImage m_shown; // the photo scaled to the stage
    QSize m_shownFor;
    qint64 m_shownOf = 0;
    int m_paints = 0;
};

// Pushes the crop page for `path` as a full-screen dialog and yields its result.
QCoro::Task<std::optional<QString>> openCropScreen(ui::Navigator &navigator, QString path);

} // namespace quillmar
