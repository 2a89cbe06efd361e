#pragma once
// The layer that floats a round video note above every page while it plays outside its chat.
// Until the floating note is built it shows its child alone; closeNote() is where the floating
// player will be let go, and it runs whenever something else starts playing (FloatingNote).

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
