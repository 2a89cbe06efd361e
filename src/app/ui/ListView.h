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
// Anchored at the bottom (a chat), the position is instead the row across the viewport's bottom
// edge and how far its bottom lies below that edge: rows that grow, or arrive above, push what is
// above them up, and a list shorter than the viewport sits at its bottom. With a key role, rows
// are found again by their key after a reset, and measured heights are kept by key, so a reset
// measures only rows it has not seen. With a key role or anchored at the bottom, a removed anchor
// hands the position to the row taking its place, which stays at its own pixel (without either,
// the row that follows becomes the top row).
//
// A wheel notch scrolls by the wheel step (smooth-wheel scrolling, ui/WheelGlide.h, takes mouse
// notches before they arrive and drives scrollByPixels); touch drags and the bounce at the ends
// come from QScroller (see Scrolling.h).

#include "ui/Accessible.h"

#include <QAbstractScrollArea>
#include <QPersistentModelIndex>
#include <QPointer>

#include <QHash>
#include <QString>

#include <chrono>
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
    QRect exposed; // the part of the row being repainted (viewport coordinates)
};

// Measures and paints rows. Both are called only for rows in (or next to) the visible window.
class ListRowDelegate {
public:
    virtual ~ListRowDelegate() = default;
    virtual int rowHeight(const QModelIndex &index, int width) const = 0;
    virtual void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index,
                          const ListRowState &state) const = 0;
    // The part of a row (at `rect`) that a change of `roles` (dataChanged's) repaints when its
    // height stays: the whole row unless the delegate knows better.
    virtual QRect changedPart(const QRect &rect, const QModelIndex &, const QList<int> &) const { return rect; }
};

class ListView : public QAbstractScrollArea, public AccessibleItems {
    Q_OBJECT
public:
    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

    void setModel(QAbstractItemModel *model); // not owned
    QAbstractItemModel *model() const { return m_model.data(); }
    void setDelegate(std::unique_ptr<ListRowDelegate> delegate);
    ListRowDelegate *delegate() const { return m_delegate.get(); }

    enum class AnchorEdge { Top, Bottom };
    void setAnchorEdge(AnchorEdge edge);
    AnchorEdge anchorEdge() const { return m_edge; }
    // The model role that holds each row's key (a string, unique and stable across changes).
    void setKeyRole(int role);
    QString rowKey(int row) const;
    int rowOfKey(const QString &key) const; // -1 when no row has it; walks the rows
    // Anchored at the bottom: when the end is in view, rows arriving at the end keep it in view.
    void setStickToEnd(bool stick) { m_stick = stick; }

    // The position: the top row on screen and how many pixels of it lie above the viewport
    // (negative: the gap above a short list that sits at the bottom).
    int anchorRow() const { return m_anchorRow; }
    int anchorOffset() const { return m_anchorOffset; }
    // Anchored at the bottom: the row across the viewport's bottom edge, its key and how far its
    // bottom lies below that edge.
    int endAnchorRow() const { return m_endRow; }
    QString endAnchorKey() const { return m_endKey; }
    int endAnchorDistance() const { return m_endDistance; }

    // Rows beyond the viewport, up to this many pixels on either side, are measured (the delegate
    // lays them out) after every paint, so they are ready when they scroll in.
    void setBuildAhead(int pixels);
    int buildAhead() const { return m_buildAhead; }
    // Pixels of rows below the viewport's bottom / above its top, summed no further than `limit`
    // (the answer is at most `limit`).
    int distanceToEnd(int limit) const;
    int distanceToStart(int limit) const;
    // Animated scrolls: by pixels, and to a row placed at the viewport's centre (a far row is
    // jumped to; only the last stretch animates).
    void animateScrollBy(double dy, std::chrono::milliseconds duration = std::chrono::milliseconds(250));
    void scrollToRowCentered(int row, bool animated);
    bool isScrollAnimating() const;
    void stopScrollAnimation();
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
    // The rectangle of any row in viewport coordinates, on screen or not (walks the rows from the
    // top row to it: meant for rows near the screen).
    QRect rowRect(int row) const;
    int rowAt(const QPoint &viewportPos) const; // -1 for none

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Pixels one wheel notch (120 of angle delta) scrolls.
    void setWheelStep(int pixels) { m_wheelStep = pixels; }
    int wheelStep() const { return m_wheelStep; }

    // Rows as widgets instead of painted rows: `create` makes an empty row widget, `bind` fills it
    // for a row. Widgets exist only for the rows on screen and are reused as rows scroll by; a row's
    // height comes from the delegate when there is one, else from the bound widget (heightForWidth,
    // else its size hint).
    void setRowWidgets(std::function<QWidget *()> create, std::function<void(QWidget *, const QModelIndex &)> bind);
    int rowWidgetCount() const { return int(m_pool.size()); } // every row widget made so far
    QWidget *rowWidget(int row) const;                       // the widget showing `row`, if on screen

    // What a screen reader hears of a row (its name and description); without it, the model's
    // Qt::AccessibleTextRole. Only rows on screen are asked.
    struct RowSpeech {
        QString name;
        QString description;
    };
    void setRowSpeech(std::function<RowSpeech(int row)> speech) { m_rowSpeech = std::move(speech); }
    // The rows on screen as list items, in the list's coordinates.
    std::vector<AccessibleItem> accessibleItems() const override;

    // Drops measured heights (after a change the model did not report, such as a font change).
    void invalidateHeights();
    // Drops the measured height of one row without measuring it again now: it is measured when it
    // is next needed (a row whose look changed while it was away from the screen).
    void forgetHeight(int row);
    // False while a resize is pending (a view not yet shown, or resized while hidden): its
    // viewport still has its old size, so changes keep the anchor and measure no rows until the
    // resize places them.
    bool hasSize() const;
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
    bool event(QEvent *event) override;

private:
    int rowCount() const;
    int heightOf(int row) const; // measures on demand
    void normalizePosition();    // the offset within its row, walking rows
    void clampPosition();
    void noteEndAnchor();        // the bottom anchor from the top row and offset
    void closeQueuedGap();
    void placeEndAnchor();       // the top row and offset from the bottom anchor
    void settle();               // after any change: place, clamp, note, sync, repaint
    int rowTop(int row) const;   // in viewport coordinates, walking from the top row
    void prepareAhead() const;
    void captureKeys();
    void restoreKeys();
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void syncScrollBar();
    void settleAfterModelChange();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onRowsMoved(const QModelIndex &parent, int first, int last, const QModelIndex &destination, int row);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {});
    void onReset();
    double estimatedRowHeight() const;
    void placeRowWidgets();
    int measureWithWidget(int row) const;

    QPointer<QAbstractItemModel> m_model;
    std::unique_ptr<ListRowDelegate> m_delegate;
    std::vector<QMetaObject::Connection> m_connections;
    mutable std::vector<int> m_heights; // -1: not measured
    mutable QHash<QString, int> m_keyHeights; // with a key role: heights at the measured width
    AnchorEdge m_edge = AnchorEdge::Top;
    int m_keyRole = -1;
    bool m_stick = false;
    int m_endRow = -1;
    int m_endDistance = 0;
    QString m_endKey;
    int m_buildAhead = 0;
    // Kept between "about to" and "done" signals: the row that takes a removed anchor's place
    // (its index after the removal and its top pixel), and the keys on screen before a reset.
    int m_survivorRow = -1;
    int m_survivorTop = 0;
    std::vector<std::pair<QString, int>> m_keptKeys;
    bool m_inModelChange = false;
    bool m_clampQueued = false;
    QVariantAnimation *m_scrollAnimation = nullptr;
    double m_scrollAnimated = 0;
    mutable qint64 m_measuredSum = 0;
    mutable int m_measuredCount = 0;
    int m_measuredWidth = -1;
    int m_anchorRow = 0;
    int m_anchorOffset = 0;
    int m_currentRow = -1;
    int m_hoverRow = -1;
    int m_pressedRow = -1;
    bool m_syncing = false;
    bool m_resizing = false; // in a resize event: the viewport has its new size
    int m_wheelStep = 60;
    std::function<RowSpeech(int row)> m_rowSpeech;
    std::function<QWidget *()> m_createRow;
    std::function<void(QWidget *, const QModelIndex &)> m_bindRow;
    std::vector<QWidget *> m_pool;            // every row widget, shown or waiting
    std::vector<std::pair<int, QWidget *>> m_shown; // row and widget, for the rows on screen
    mutable QWidget *m_measurer = nullptr;
};

} // namespace quillmar::ui
