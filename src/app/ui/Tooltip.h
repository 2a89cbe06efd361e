#pragma once
// Tooltips in the kit's look: a small inverse-surface label shown above (or below) a widget after
// the pointer rests on it, or on demand. The text is plain text. Tooltips are drawn inside the
// widget's window, never as a window of their own.

#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace quillmar::ui {

class Tooltip : public QWidget {
    Q_OBJECT
public:
    // Shows `text` by `anchor` for `duration`; one tooltip per window at a time.
    static Tooltip *show(QWidget *anchor, const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(1500));
    // Gives `widget` a tooltip that appears after the pointer rests on it for `wait` (the widget's
    // own QToolTip is replaced).
    static void attach(QWidget *widget, const QString &text,
                       std::chrono::milliseconds wait = std::chrono::milliseconds(500));
    static Tooltip *current(const QWidget *window);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tooltip(QWidget *window, QString text);
    void placeBy(QWidget *anchor);

    QString m_text;
    QTimer *m_life;
    QVariantAnimation *m_fade;
    double m_opacity = 0;
};

} // namespace quillmar::ui
