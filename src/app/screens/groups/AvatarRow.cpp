/*
 * Two small painted widgets for the settings screens. The row leaves its avatar to a child widget
 * and paints the feedback, both lines of text and the chevron itself, at fixed offsets that have
 * to agree with the child's geometry; the disc is painted whole from the values given at
 * construction.
 */
#include "screens/groups/AvatarRow.h"

#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "widgets/Avatar.h"
#include "widgets/SectionCard.h"

#include <QPainter>

namespace quillmar {

AvatarRow::AvatarRow(QString name, std::optional<QString> photoUrl, QString line, PhotoLoader &photos, QWidget *parent)
    : widgets::CardRow(parent), m_name(std::move(name)), m_line(std::move(line))
{
    setAccessibleName(m_name);
    setAccessibleDescription(m_line);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The avatar's 40 plus 12 above and 12 below; paintEvent() places the text and chevron for
    // this height.
    setFixedHeight(64);
    auto *avatar = new widgets::Avatar(m_name, photoUrl, 20, this);
    avatar->setPhotos(&photos);
    avatar->setGeometry(16, 12, 40, 40);
    // Lets presses on the avatar through to the row, so the whole width taps as one.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AvatarRow::paintEvent(QPaintEvent *)
{
    const theme::Theme &look = theme::themeOf(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    QPainter painter(this);
    // Painted before the text and icon so that they stay on top of the hover and press feedback.
    paintFeedback(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    theme::TextStyle title = look.textTheme.titleMedium;
    title.size = 16;
    title.weight = QFont::Medium;
    // The avatar ends at 56 and 16 of space follows. On the right the chevron's box starts at
    // width minus 40, which leaves a gap of 4: in a row 360 wide the text runs from 72 to 316 and
    // the chevron from 320 to 344.
    const double left = 72, right = width() - 44;
    ui::drawText(painter, QRectF(left, 12, right - left, 22), title, m_name, Qt::AlignLeft | Qt::AlignVCenter, 1,
                 scheme.onSurface);
    ui::drawText(painter, QRectF(left, 34, right - left, 18), look.textTheme.bodySmall, m_line,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
    ui::drawIcon(painter, QRectF(width() - 40, 20, 24, 24), QStringLiteral("chevron_right"), scheme.onSurfaceVariant, 22);
    if (hasVisibleFocus())
        ui::drawFocusRing(painter, feedbackShape(), scheme.primary);
}

IconDisc::IconDisc(QString icon, int side, int iconSize, double fill, std::optional<QColor> tint, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_iconSize(iconSize), m_fill(fill), m_tint(tint)
{
    setFixedSize(side, side);
}

void IconDisc::paintEvent(QPaintEvent *)
{
    // Resolved at each paint, so a disc without a tint of its own takes the primary colour of the
    // current scheme.
    const QColor tint = m_tint.value_or(ui::schemeOf(this).primary);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A copy, because only the disc is made translucent; the icon is drawn in the full tint.
    // setAlphaF() takes 0 to 1.
    QColor fill = tint;
    fill.setAlphaF(m_fill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    ui::drawIcon(painter, QRectF(rect()), m_icon, tint, m_iconSize);
}

} // namespace quillmar
