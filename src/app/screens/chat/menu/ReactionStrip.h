#pragma once
// The quick reactions above a message's context menu: one cell per emoji (the user's own one on a
// tinted circle) and, where any emoji may be chosen, a last button for the whole picker. A click
// answers "react:" and the emoji, or "react-any".
// Two looks: the context menu's header (at most seven 34 px cells with 21 px emoji that grow to
// 1.18 under the pointer over 120 ms, and a chevron "More reactions"), and the message menu's pill
// (36 px cells, a tint under the pointer and the picker's icon).

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace quillmar::chat {

class ReactionStrip : public QWidget {
    Q_OBJECT
public:
    enum class Look { pill, header };
    static constexpr int kCell = 36;
    static constexpr int kPad = 6;
    static constexpr int kHeaderCell = 34;
    static constexpr int kHeaderMost = 7;
    static constexpr double kHoverScale = 1.18;

    ReactionStrip(QStringList reactions, std::optional<QString> mine, bool anyEmoji,
                  std::function<void(const QString &)> pick, QWidget *parent = nullptr, Look look = Look::pill);
    // The cell's scale now (the header's hover growth).
    double scaleOf(int index) const;
    const QStringList &reactions() const { return m_reactions; }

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
    int cell() const { return m_look == Look::header ? kHeaderCell : kCell; }
    void hover(int at);

    QStringList m_reactions;
    std::optional<QString> m_mine;
    bool m_anyEmoji;
    std::function<void(const QString &)> m_pick;
    int m_hover = -1;
    Look m_look;
    std::vector<QVariantAnimation *> m_scales; // the header's cells, by index
};

} // namespace quillmar::chat
