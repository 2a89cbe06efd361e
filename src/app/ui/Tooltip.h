#pragma once
// Tooltips in the kit's look: a small label shown above (or below, or beside) a widget after the
// pointer rests on it, or on demand: dark on the light theme (the inverse surface), a raised dark
// surface on the dark theme. The text is plain text. Tooltips are drawn inside the widget's
// window, never as a window of their own. This is the app's one tooltip path: no widget uses Qt's
// own tooltip (setToolTip, QToolTip), which would read a name as rich text.

#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace quillmar::ui {

class Tooltip : public QWidget {
    Q_OBJECT
public:
    // Where the tooltip lies: centred above the widget (below it when there is no room above), or
    // beside it, vertically centred on its right (its left when there is no room on the right),
    // for widgets stacked in a column whose neighbours it must not cover.
    enum class Place { Above, Beside };

    // Shows `text` by `anchor` for `duration`; one tooltip per window at a time.
    static Tooltip *show(QWidget *anchor, const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(1500),
                         Place place = Place::Above);
    // The same by a part of `within` that is painted, not a widget (`box` in its coordinates).
    static Tooltip *showOver(QWidget *within, const QRect &box, const QString &text,
                             std::chrono::milliseconds duration = std::chrono::milliseconds(1500),
                             Place place = Place::Above);
    // Gives `widget` a tooltip that appears after the pointer rests on it for `wait` (the widget's
    // own QToolTip is replaced); attaching again changes the text. The text is also the widget's
    // accessible description unless it has one of its own.
    static void attach(QWidget *widget, const QString &text,
                       std::chrono::milliseconds wait = std::chrono::milliseconds(500), Place place = Place::Above);
    // The text attached to `widget`; empty when it has none.
    static QString textOf(const QWidget *widget);
    static Tooltip *current(const QWidget *window);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tooltip(QWidget *window, QString text);
    static Tooltip *showIn(QWidget *window, const QRect &box, const QString &text, std::chrono::milliseconds duration,
                           Place place);
    void placeBy(const QRect &box, Place place);

    QString m_text;
    QTimer *m_life;
    QVariantAnimation *m_fade;
    double m_opacity = 0;
};

} // namespace quillmar::ui
