#pragma once
// The editable grid of a chat's chosen reactions: one rounded cell per emoji, in order, each with
// a cross that takes it out, then (below the limit) a cell that asks for one more. A cell held for
// 250 ms lifts and follows the pointer with the mouse grabbed; releasing it over another cell
// moves it there (the others shift by one). Everything answers through signals; the grid keeps
// only the list it was given.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTimer;
class QVariantAnimation;

namespace quillmar::groups {

class ChosenGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimit = 9;
    static constexpr int kGap = 8;
    static constexpr int kMinCell = 44;
    static constexpr int kMaxCell = 72;
    static constexpr double kRadius = 16;
    // Room above and to the right of the cells for the crosses that stick out of them.
    static constexpr int kOverhang = 6;
    static constexpr int kHoldMs = 250;

    explicit ChosenGrid(QWidget *parent = nullptr);

    void setChosen(const QStringList &chosen);
    const QStringList &chosen() const { return m_chosen; }

    // The cell side for `width` of room: five cells and four gaps fill a line, clamped to 44..72.
    static int cellFor(int width);
    // `list` with the entry at `from` taken out and put in at `to` (clamped to the list's ends).
    static QStringList moved(QStringList list, int from, int to);

    int cell() const;
    // The cell of the emoji at `index`; index chosen().size() is the add cell.
    QRect cellRect(int index) const;
    // The emoji cell under `point`, if any.
    std::optional<int> cellAt(const QPointF &point) const;
    QWidget *addCell() const;
    QWidget *crossFor(int index) const;
    // The drag running now: the lifted cell and the cell it hovers over.
    std::optional<int> dragged() const { return m_dragged; }
    std::optional<int> target() const { return m_target; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void removeAsked(const QString &emoji);
    void moveAsked(int from, int to);
    void addAsked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void place();
    void lift();
    void setTarget(std::optional<int> index);
    void endDrag();
    QRect cellRectIn(int index, int width) const;
    void paintFace(QPainter &painter, const QRectF &box, const QString &emoji, bool lifted) const;

    QStringList m_chosen;
    QList<QWidget *> m_crosses;
    QWidget *m_add;
    QTimer *m_hold;
    QVariantAnimation *m_outline;
    std::optional<int> m_pressed;
    QPointF m_pressAt;
    std::optional<int> m_dragged;
    std::optional<int> m_target;
    QPointF m_pointer;
    QPointF m_grab; // where the pointer took the cell, from its top left
};

} // namespace quillmar::groups
