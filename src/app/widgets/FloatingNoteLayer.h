#pragma once
// The layer that floats a round video note above every page while it plays outside its chat.
// Until the floating player is drawn it shows its child alone (FloatingNote holds the adopted
// note and plays its sound); closeNote() runs whenever the floating note closes.

#include <QWidget>

namespace quillmar {

class FloatingNoteLayer : public QWidget {
    Q_OBJECT
public:
    explicit FloatingNoteLayer(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // Closes the floating player; nothing floats yet.
    void closeNote() {}

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
};

} // namespace quillmar
