#pragma once
// Segmented choice (one of a few options, the chosen one filled with the secondary container and a
// check mark in place of its icon, when it has one) and chips (filter chips that toggle, action
// chips that are pressed). Labels are plain text. The segmented choice moves with Left/Right and
// chooses with Space or Enter.

#include "ui/Accessible.h"
#include "ui/Control.h"

#include <QStringList>

class QPainter;
class QVariantAnimation;

namespace quillmar::ui {

class SegmentedChoice : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    explicit SegmentedChoice(QStringList options, QWidget *parent = nullptr);
    int selected() const { return m_selected; }
    void setSelected(int index);
    // An icon name for each option, shown while it is not chosen.
    void setIcons(QStringList icons);
    int focusedSegment() const { return m_focus; }
    QSize sizeHint() const override;
    QRectF segmentRect(int index) const;
    std::vector<AccessibleItem> accessibleItems() const override;
    // The raised look: the segments lie on a filled track and the chosen one is lifted on a card
    // that slides to a new choice; `icons` (one name per option) lead the labels.
    void setRaised(QStringList icons);
    bool isRaised() const { return m_raised; }

signals:
    void selectedChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintRaised(QPainter &painter);

    QStringList m_options;
    QStringList m_icons; // one icon name per option, or none
    int m_selected = 0;
    int m_focus = 0;
    bool m_raised = false;
    double m_liftedAt = 0; // where the lifted card stands, in segments
    QVariantAnimation *m_slide = nullptr;
};

class Chip : public Control {
    Q_OBJECT
public:
    enum class Kind { Filter, Action };
    Chip(Kind kind, QString label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    Kind kind() const { return m_kind; }
    void setIcon(const QString &name) { m_icon = name; updateGeometry(); update(); }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

signals:
    void toggled(bool selected);

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QString m_label;
    QString m_icon;
    bool m_selected = false;
};

} // namespace quillmar::ui
