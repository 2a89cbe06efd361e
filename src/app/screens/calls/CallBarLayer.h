#pragma once
// The outermost layer over the pages: while a call rings, is placed or runs and its screen is not
// open, a coloured bar slides in across the top and pushes the content down by its height; a
// click (or Enter on it) opens the call screen again. Without a call service, and whenever no
// call runs, the layer shows its child alone, unmoved.

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace quillmar {

class CallService;

namespace calls {
class CallBar;
}

class CallBarLayer : public QWidget {
    Q_OBJECT
public:
    // `calls` may be null: the layer works without a call service.
    CallBarLayer(QWidget *child, CallService *calls, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // The bar (hidden while it is not wanted).
    QWidget *bar() const;
    // Whether the bar is wanted now (it may still be sliding).
    bool barWanted() const { return m_wanted; }

    static constexpr int kBarHeight = 38;
    // The top inset of the desktop's window (phones leave room for the status bar).
    static constexpr int kTopInset = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update_();
    void place();

    QWidget *m_child;
    QPointer<CallService> m_calls;
    calls::CallBar *m_bar = nullptr;
    bool m_wanted = false;
    QVariantAnimation m_slide; // 0: no bar, 1: the bar in place
};

namespace calls {

// The strip: the kind of call, who, its state, and "Open" or "Return".
class CallBar : public QWidget {
    Q_OBJECT
public:
    explicit CallBar(CallService &calls, QWidget *parent = nullptr);
    QString text() const;   // "Bob  ·  12:34"
    QString action() const; // "Open" while the call rings in, else "Return"
    QColor colour() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CallService &m_calls;
    QTimer m_tick;
    double m_nameWidth = 0;
    double m_labelWidth = 0;
};

} // namespace calls

} // namespace quillmar
