#pragma once
// The outermost layer over the pages: while a call runs and its screen is not open, the call
// bar slides in above the content. Until the calls subsystem brings the bar (and whenever no
// call runs), it shows its child unchanged.

#include <QPointer>
#include <QWidget>

namespace quillmar {

class CallService;

class CallBarLayer : public QWidget {
    Q_OBJECT
public:
    // `calls` may be null: the layer works without a call service.
    CallBarLayer(QWidget *child, CallService *calls, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
    QPointer<CallService> m_calls;
};

} // namespace quillmar
