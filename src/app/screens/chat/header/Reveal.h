#pragma once
// The growing slot of one optional bar of the chat screen (the pinned bar, the live banner, the
// command suggestions, the reply keyboard): it takes the bar's height when the bar is shown and
// none when it is hidden, and its height follows over 180 ms (ease-out cubic), the bar anchored at
// its top and cut at its bottom. A bar hidden while shown shrinks away as its last picture. The
// bar is shown and hidden as any widget; the slot follows its show, hide and size changes.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace quillmar::chat {

class Reveal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDuration = 180;

    // Takes `child` as its own.
    explicit Reveal(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    QVariantAnimation &animation() const { return *m_grow; }
    // The height the slot grows or shrinks to.
    int target() const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void place();

    QPointer<QWidget> m_child;
    QVariantAnimation *m_grow = nullptr;
    double m_height = 0;
    QPixmap m_last; // the hidden bar's picture while it shrinks away
};

} // namespace quillmar::chat
