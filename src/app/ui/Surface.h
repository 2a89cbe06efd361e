#pragma once
// A pressable surface: a `Control` (hover, press and keyboard focus states, Enter and Space, the
// ripple) painted as a shape with an optional fill, the state overlay and the ripple clipped to
// it, and the focus ring when focus came from the keyboard. Subclasses paint their content over
// it. The desktop shell's menu button and search field are built on it.

#include "ui/Control.h"

#include <QPainterPath>

#include <optional>

namespace quillmar::ui {

class Surface : public Control {
    Q_OBJECT
public:
    enum class Shape { rounded, pill, circle };

    explicit Surface(QWidget *parent = nullptr);

    void setShape(Shape shape, double radius = 12);
    // The shape's size, centred in the widget; empty (the default): the whole widget.
    void setShapeSize(QSizeF size);
    void setFill(std::optional<QColor> fill); // none: only the states are drawn
    void setInk(std::optional<QColor> ink);   // the overlay's and ripple's colour; on surface unless set
    QPainterPath shape() const;
    virtual QColor ink() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints the content inside `box` (the shape's bounds).
    virtual void paintContent(QPainter &painter, const QRectF &box);
    // The fill now (subclasses with colours of their own override it).
    virtual std::optional<QColor> fill() const { return m_fill; }

private:
    Shape m_shape = Shape::rounded;
    double m_radius = 12;
    QSizeF m_shapeSize;
    std::optional<QColor> m_fill;
    std::optional<QColor> m_ink;
};

// The desktop shell's menu button: the "menu" icon in the rail's muted colour on a 40 px circle,
// with the tooltip "Menu".
class MenuButton : public Surface {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }

    QColor ink() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &box) override;
};

// The pill of the desktop shell that starts searching: a search icon, "Search" and the key that
// opens it, in the rail's colours. Pressing it (or Enter or Space on it) emits clicked().
class SearchField : public Surface {
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);
    QString placeholder() const { return m_placeholder; }
    QString keys() const { return m_keys; }
    QSize sizeHint() const override { return {240, 36}; }

protected:
    void paintContent(QPainter &painter, const QRectF &box) override;
    std::optional<QColor> fill() const override;

private:
    QString m_placeholder = QStringLiteral("Search");
    QString m_keys = QStringLiteral("Ctrl+F");
};

} // namespace quillmar::ui
