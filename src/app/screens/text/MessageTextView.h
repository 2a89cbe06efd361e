#pragma once
// A thin widget around one MessageText, for screens that want a widget: it keeps the layout per
// width and the reveal, expansion and cut state beside it, hands tapped links to `onLink` and bot
// commands to `onCommand`, copies code ("Copied" for a second in the nearest snack bar host) and
// shows the pointing hand over everything tappable. An expandable quote's toggle animates the
// height over 260 ms.

#include "screens/text/MessageText.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillmar::text {

class MessageTextView : public QWidget {
    Q_OBJECT
public:
    explicit MessageTextView(QWidget *parent = nullptr);
    ~MessageTextView() override;

    // `options.commands` follows whether `onCommand` is set.
    void setText(QString text, QList<TextEntity> entities, MessageTextOptions options);
    std::function<void(const QString &)> onLink;
    std::function<void(const QString &)> onCommand;

    const MessageText *layout() const { return m_text.get(); }
    const MessageTextState &state() const { return m_state; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureLayout(double width) const;
    void act(const TextTap &tap);

    double shownHeight() const;

    std::unique_ptr<MessageText> m_text;
    mutable MessageTextState m_state;
    TextTap m_pressed;
    // A quote that expands or collapses changes the height over 260 ms, eased out, from the top.
    QVariantAnimation m_grow;
};

} // namespace quillmar::text
