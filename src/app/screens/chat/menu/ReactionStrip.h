#pragma once
// The quick reactions above a message's context menu: one cell per emoji (the user's own one on a
// tinted circle) and, where any emoji may be chosen, a last button for the whole picker. A click
// answers "react:" and the emoji, or "react-any".

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar::chat {

class ReactionStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 36;
    static constexpr int kPad = 6;

    ReactionStrip(QStringList reactions, std::optional<QString> mine, bool anyEmoji,
                  std::function<void(const QString &)> pick, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The cell of reaction `index` (the reactions' count for the picker button).
    QRect cellRect(int index) const;
    int cellCount() const { return int(m_reactions.size()) + (m_anyEmoji ? 1 : 0); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int cellAt(QPoint pos) const;

    QStringList m_reactions;
    std::optional<QString> m_mine;
    bool m_anyEmoji;
    std::function<void(const QString &)> m_pick;
    int m_hover = -1;
};

} // namespace quillmar::chat
