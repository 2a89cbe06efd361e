#pragma once
// Marks after names: the verified seal (`VerifiedBadge`), the two ways of putting it after a name
// (`Ticked` beside any widget, `TickedTitle` inline after the last word of a text), and the
// inviter's star (`InviteStar`).

#include "theme/Theme.h"

#include <QPointer>
#include <QWidget>

namespace quillmar::widgets {

class VerifiedBadge : public QWidget {
    Q_OBJECT
public:
    explicit VerifiedBadge(double size, QWidget *parent = nullptr);
    double badgeSize() const { return m_size; }
    QSize sizeHint() const override; // the seal plus 4 px before it

    static inline const QColor colour = QColor(0xFF1A73E8);
    static constexpr double spaceBefore = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
};

// The child alone, or, when ticked, a row no wider than needed: the child (which gives way first
// when space runs short) and a badge of 15.
class Ticked : public QWidget {
    Q_OBJECT
public:
    Ticked(QWidget *child, bool ticked, QWidget *parent = nullptr);
    bool isTicked() const { return m_badge != nullptr; }
    VerifiedBadge *badge() const { return m_badge; }

private:
    VerifiedBadge *m_badge = nullptr;
};

// One centred plain text of at most 2 lines ending in an ellipsis when cut; when verified, a badge
// follows the last word inline, centred on its line.
class TickedTitle : public QWidget {
    Q_OBJECT
public:
    TickedTitle(QString title, bool verified, theme::TextStyle style, double badgeSize, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Where the badge is drawn (empty when not verified), after the last laid-out line.
    QRectF badgeRect() const;

    static constexpr int maxLines = 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Lines {
        QStringList lines;
        std::vector<double> widths;
    };
    // The lines at `width`, kept until the width changes (a repaint lays out nothing).
    Lines layOut(double width) const;

    QString m_title;
    bool m_verified;
    theme::TextStyle m_style;
    double m_badgeSize;
    mutable double m_laidWidth = -1;
    mutable Lines m_laid;
};

class InviteStar : public QWidget {
    Q_OBJECT
public:
    explicit InviteStar(int level, QWidget *parent = nullptr);
    int level() const { return m_level; }
    QSize sizeHint() const override; // zero below level 1

    static QColor colorOf(int level);
    static QString nameOf(int level); // "Bronze star", "Silver star", "Gold star"
    QString tooltipText() const;
    static constexpr double starSize = 24.64;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_level;
};

} // namespace quillmar::widgets
