#pragma once
// The layer that floats a round video note above every page while it plays outside its chat.
// Until the media subsystem brings the floating note, it shows its child alone.

#include <QWidget>

namespace quillmar {

class FloatingNoteLayer : public QWidget {
    Q_OBJECT
public:
    explicit FloatingNoteLayer(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
};

} // namespace quillmar
