#pragma once
// A virtualised list over a model. Rows are measured and painted only for the window that is on
// screen, so a list of any length costs what the visible rows cost. Heights may differ from row to
// row; they are measured lazily by the delegate and kept until the row's data or the width changes.
//
// The scroll position is a row and how far that row's top lies above the viewport (as in painted
// chat views): no total height over all rows is ever computed, and rows inserted above the
// position leave what is on screen where it is. The scroll bar shows an estimate from the average
// of the heights measured so far.
//
// The wheel goes through an optional hook first (smooth-wheel scrolling installs one and drives
// scrollByPixels); touch drags and the bounce at the ends come from QScroller (see Scrolling.h).

#include <QAbstractScrollArea>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QVariantAnimation;

namespace quillmar::ui {

struct ListRowState {
    bool hovered = false;
    bool pressed = false;
    bool current = false; // the keyboard's row
    bool focused = false; // the list has keyboard focus
};

// Measures and paints rows. Both are called only for rows in (or next to) the visible window.
class ListRowDelegate {
public:
    virtual ~ListRowDelegate() = default;
    virtual int rowHeight(const QModelIndex &index, int width) const = 0;
    virtual void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index,
                          const ListRowState &state) const = 0;
};

class ListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

    void setModel(QAbstractItemModel *model); // not owned
    QAbstractItemModel *model() const { return m_model.data(); }
    void setDelegate(std::unique_ptr<ListRowDelegate> delegate);
    ListRowDelegate *delegate() const { return m_delegate.get(); }

    // The position: the top row on screen and how many pixels of it lie above the viewport.
    int anchorRow() const { return m_anchorRow; }
    int anchorOffset() const { return m_anchorOffset; }
    void scrollToRow(int row, int offset = 0);
    void scrollByPixels(double dy); // positive scrolls toward the end
    void scrollToTop();
    void scrollToBottom();
    void ensureRowVisible(int row);
    bool atTop() const;
    bool atBottom() const;

    // Rows on screen, first to last, and the rectangle of a row in viewport coordinates (empty
    // when it is not on screen).
    std::vector<int> visibleRows() const;
    QRect visualRect(int row) const;
    int rowAt(const QPoint &viewportPos) const; // -1 for none

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Called first for every wheel event; return true when the hook took it.
    void setWheelHook(std::function<bool(QWheelEvent *)> hook) { m_wheelHook = std::move(hook); }
    // Pixels one wheel notch scrolls without a hook.
    void setWheelStep(int pixels) { m_wheelStep = pixels; }

    // Rows as widgets instead of painted rows: `create` makes an empty row widget, `bind` fills it
    // for a row. Widgets exist only for the rows on screen and are reused as rows scroll by; a row's
    // height comes from the delegate when there is one, else from the bound widget (heightForWidth,
    // else its size hint).
    void setRowWidgets(std::function<QWidget *()> create, std::function<void(QWidget *, const QModelIndex &)> bind);
    int rowWidgetCount() const { return int(m_pool.size()); } // every row widget made so far
    QWidget *rowWidget(int row) const;                       // the widget showing `row`, if on screen

    // Drops measured heights (after a change the model did not report, such as a font change).
    void invalidateHeights();
    int measuredHeight(int row) const; // -1 when not measured

signals:
    void rowClicked(int row);
    void rowActivated(int row); // Enter, Return or a double click
    void currentRowChanged(int row);
    void scrolled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    int rowCount() const;
    int heightOf(int row) const; // measures on demand
    void clampPosition();
    void syncScrollBar();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onRowsMoved(const QModelIndex &parent, int first, int last, const QModelIndex &destination, int row);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onReset();
    double estimatedRowHeight() const;
    void placeRowWidgets();
    int measureWithWidget(int row) const;

    QPointer<QAbstractItemModel> m_model;
    std::unique_ptr<ListRowDelegate> m_delegate;
    std::vector<QMetaObject::Connection> m_connections;
    mutable std::vector<int> m_heights; // -1: not measured
    mutable qint64 m_measuredSum = 0;
    mutable int m_measuredCount = 0;
    int m_measuredWidth = -1;
    int m_anchorRow = 0;
    int m_anchorOffset = 0;
    int m_currentRow = -1;
    int m_hoverRow = -1;
    int m_pressedRow = -1;
    bool m_syncing = false;
    int m_wheelStep = 60;
    std::function<bool(QWheelEvent *)> m_wheelHook;
    std::function<QWidget *()> m_createRow;
    std::function<void(QWidget *, const QModelIndex &)> m_bindRow;
    std::vector<QWidget *> m_pool;            // every row widget, shown or waiting
    std::vector<std::pair<int, QWidget *>> m_shown; // row and widget, for the rows on screen
    mutable QWidget *m_measurer = nullptr;
};

} // namespace quillmar::ui
