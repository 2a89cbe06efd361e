#pragma once
// Small painted pieces the editor's pages share: a widget drawn by a function, the round icon
// button of the editor's top bars, a white spinner, and a pill button.

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/Route.h"

#include <chrono>
#include <functional>

class QPainter;
class QVariantAnimation;

namespace quillmar::widgets {
class Pressable;
}

namespace quillmar {

// A popup that covers its whole navigator behind no barrier click and no Escape of its own (the
// page decides what back means), coming in over `in` and leaving over `out`.
ui::PopupOptions wholeWindow(QString name, ui::PopupMotion motion, std::chrono::milliseconds in,
                             std::chrono::milliseconds out);

// A fixed-size widget painted by `paint` (given the painter and the widget's rectangle).
class PaintedBox : public QWidget {
    Q_OBJECT
public:
    PaintedBox(QSize size, std::function<void(QPainter &, const QRectF &)> paint, QWidget *parent = nullptr);
    void setPaint(std::function<void(QPainter &, const QRectF &)> paint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(QPainter &, const QRectF &)> m_paint;
};

// A tap target of `child` that shrinks to `scale` while pressed; `active` off makes it inert.
widgets::Pressable *pressable(QWidget *child, std::function<void()> onTap, double scale);
void setActive(widgets::Pressable *target, bool active);

// The round icon button of the editor's top bars and of the text entry page: a 42-pixel
// translucent white circle with the white icon and `label` as its tooltip. Without `onTap` it is
// disabled and drawn at 35 % opacity.
class RoundIconButton : public QWidget {
    Q_OBJECT
public:
    RoundIconButton(QString icon, QString label, std::function<void()> onTap, QWidget *parent = nullptr);
    void setIcon(const QString &icon);
    QString icon() const { return m_icon; }
    void setOnTap(std::function<void()> onTap);
    bool isActive() const { return bool(m_onTap); }
    void tap(); // what a click does

    static constexpr int kSize = 42;

private:
    QString m_icon;
    std::function<void()> m_onTap;
    PaintedBox *m_face;
    widgets::Pressable *m_press;
};

// A spinning arc.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(int size, double stroke, QColor colour, QWidget *parent = nullptr);
    void setColor(QColor colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double m_stroke;
    QColor m_colour;
    double m_phase = 0;
    QVariantAnimation *m_spin;
};

} // namespace quillmar
