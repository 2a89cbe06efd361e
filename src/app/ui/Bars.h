#pragma once
// The app bar (a leading button, a plain-text title in title large at 19, trailing actions), the
// tab bar (labels with a sliding indicator under the selected one) and the navigation bar (icons
// with labels, the selected one on a pill). Tabs and destinations move with Left/Right and are
// chosen with Space or Enter.

#include "ui/Accessible.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QVariantAnimation;

namespace quillmar::ui {

class IconButton;

class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(QString title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // A back (or other) button before the title; null removes it.
    void setLeading(QWidget *widget);
    // The back arrow ("Back") before the title, which leaves `page`'s route; returns the arrow.
    IconButton *setBackLeaving(QWidget *page);
    void addAction(QWidget *widget);
    // The bar's fill read from its theme at every paint (a settings page's bar shares the page's
    // colour); null: the theme's own bar colour.
    void setFillOf(QColor (*fillOf)(const QWidget *)) { m_fillOf = fillOf; update(); }
    QSize sizeHint() const override { return {360, 64}; }

    static constexpr int barHeight = 64;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    QString m_title;
    QWidget *m_leading = nullptr;
    std::vector<QWidget *> m_actions;
    QColor (*m_fillOf)(const QWidget *) = nullptr;
};

// A row of choices with an animated indicator; the base of the tab bar and the navigation bar.
class ChoiceRow : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceRow(QWidget *parent = nullptr);
    int current() const { return m_current; }
    void setCurrent(int index);
    int count() const { return m_count; }
    QRectF itemRect(int index) const;

signals:
    void currentChanged(int index);

protected:
    void setCount(int count);
    double indicator() const { return m_indicator; } // the indicator's position, in items
    int focusedItem() const { return m_focus; }
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    int m_count = 0;
    int m_current = 0;
    int m_focus = 0;
    double m_indicator = 0;
    QVariantAnimation *m_motion;
};

class TabBar : public ChoiceRow, public AccessibleItems {
    Q_OBJECT
public:
    explicit TabBar(QStringList labels, QWidget *parent = nullptr);
    std::vector<AccessibleItem> accessibleItems() const override;
    QSize sizeHint() const override { return {360, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_labels;
};

struct Destination {
    QString icon;
    QString label;
    int badge = 0; // a count on the icon; 0 none
};

class NavigationBar : public ChoiceRow, public AccessibleItems {
    Q_OBJECT
public:
    explicit NavigationBar(std::vector<Destination> destinations, QWidget *parent = nullptr);
    std::vector<AccessibleItem> accessibleItems() const override;
    void setBadge(int index, int count);
    QSize sizeHint() const override { return {360, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Destination> m_destinations;
};

} // namespace quillmar::ui
