#pragma once
// One line of round emoji cells, used by the message menu's reactions pill and the chat
// reactions screen's preview. n = emojis + extras; each cell is floor(width / n), capped at 46
// once it is 28 or more (a narrow bar shrinks its cells instead of overflowing). The selected
// emoji stands on a disc of the primary colour at 28 %; the extras follow the emojis, each
// centred in its own cell. The line is centred; with `expand` the bar takes the full width.
// With neither emojis nor extras the bar takes no space.

#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar::chat {

class ReactionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCell = 46;
    static constexpr int kShrinkBelow = 28;

    struct Options {
        QStringList emojis;
        std::optional<QString> selected;
        std::function<void(const QString &)> onPick;
        QList<QWidget *> extras; // reparented to the bar
        QMargins insets;
        bool expand = false;
    };

    explicit ReactionBar(Options options, QWidget *parent = nullptr);

    // The cell side for `count` cells in `width` (unbounded: a negative width).
    static int cellFor(double width, int count);
    int cell() const;
    QRect cellRect(int index) const; // emojis first, then extras
    bool empty() const { return m_options.emojis.isEmpty() && m_options.extras.isEmpty(); }
    int count() const { return int(m_options.emojis.size() + m_options.extras.size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeExtras();

    Options m_options;
};

} // namespace quillmar::chat
