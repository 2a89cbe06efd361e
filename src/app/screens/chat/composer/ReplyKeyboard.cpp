/*
 * Builds buttons from rows of JSON objects and hands the object of a clicked key back through the
 * pressed signal. setRows stores the rows, replaces the key widgets in a scrolling column and then
 * fixes the view's height from sizeHint, which counts the stored rows. Each key reads its label
 * from its "text" value once, when it is made, and paints it through drawFadingText, so short
 * labels are centred and long ones fade.
 */
#include "screens/chat/composer/ReplyKeyboard.h"

#include "screens/chat/composer/PanelColumn.h"
#include "theme/Theme.h"
#include "ui/Layouts.h"
#include "ui/ScrollArea.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillmar::chat {

namespace {

constexpr int kKeyHeight = 44;

bool darkTheme()
{
    return theme::CurrentTheme::instance().brightness() == Brightness::Dark;
}

QFont keyFont()
{
    QFont font;
    font.setPixelSize(15); // 14.5 rounded: pixel sizes are whole
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    return font;
}

} // namespace

void drawFadingText(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &colour,
                    const QString &text, double fade, bool centred)
{
    const QFontMetricsF metrics(font);
    const double natural = metrics.horizontalAdvance(text);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    if (natural <= rect.width()) {
        painter.drawText(rect, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
        painter.restore();
        return;
    }
    // Too long: drawn into a picture at the device ratio, its end faded out.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels, so the text stays sharp on dense screens: a rect of 100 by 26 at
    // ratio 1.5 becomes 150 by 39. With the ratio set on the image, the inner painter can go on
    // using the units of `rect`.
    QImage image(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it has to be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    {
        // The block ends this painter before the image is drawn below.
        QPainter inner(&image);
        inner.setFont(font);
        inner.setPen(colour);
        // Laid out at its natural width, so the text simply runs off the image's right edge.
        inner.drawText(QRectF(0, 0, natural + 2, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       text);
        // Keeps what is drawn, multiplied by the alpha of the new paint; the gradient's black
        // counts only for being opaque. The fill covers just the last `fade` units, so the text
        // before them is untouched.
        inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient gradient(rect.width() - fade, 0, rect.width(), 0);
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, Qt::transparent);
        inner.fillRect(QRectF(rect.width() - fade, 0, fade, rect.height()), gradient);
    }
    painter.drawImage(rect.topLeft(), image);
    painter.restore();
}

ReplyKey::ReplyKey(QJsonObject key, QWidget *parent)
    : ui::Control(parent), m_key(std::move(key)), m_label(m_key.value(QLatin1String("text")).toString())
{
    setAccessibleName(m_label);
    setObjectName(QStringLiteral("reply-key"));
    // Ignoring the width hint lets the keys of a row share it equally, however long their labels
    // are.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(kKeyHeight);
    setOverlayLevels(0.08, 0.08, 0.04);
}

QSize ReplyKey::sizeHint() const
{
    return {80, kKeyHeight};
}

QSize ReplyKey::minimumSizeHint() const
{
    return {16, kKeyHeight};
}

void ReplyKey::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    const bool dark = darkTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inwards, so the 1 wide outline falls inside the widget instead of being cut at
    // its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, dark ? QColor(0xFF243140) : QColor(Qt::white));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, int(0.07 * 255)) : QColor(0, 0, 0, int(0.08 * 255)), 1));
    painter.drawPath(shape);
    const QColor ink = theme::Buttons::ink(theme.scheme);
    if (overlayOpacity() > 0) {
        QColor overlay = ink;
        overlay.setAlphaF(overlayOpacity());
        painter.fillPath(shape, overlay);
    }
    drawFadingText(painter, QRectF(rect()).adjusted(8, 9, -8, -9), keyFont(), ink, m_label, 26, true);
}

ReplyKeyboardView::ReplyKeyboardView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reply-keyboard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // 6 at the sides and the top, 8 below, less the 2.5 each key keeps around it; the keyboard
    // paints its own surface.
    const PanelColumn panel = makePanelColumn(this, QMargins(4, 4, 4, 6));
    m_scroll = panel.scroll;
    m_inner = panel.inner;
    layout->addWidget(m_scroll);
}

void ReplyKeyboardView::setRows(const QList<QJsonArray> &rows)
{
    if (rows == m_rows)
        return;
    m_rows = rows;
    // Emptied before the layout is cleared, so the list keeps no pointers to dropped keys.
    m_keys.clear();
    // An unchecked cast: it relies on makePanelColumn giving the inner widget a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(m_inner->layout());
    ui::clearLayout(column, ui::Dropped::now);
    for (const QJsonArray &row : m_rows) {
        if (row.isEmpty())
            continue; // an empty row takes no space
        auto *line = new QHBoxLayout;
        line->setContentsMargins(2, 2, 2, 2);
        line->setSpacing(5);
        for (const QJsonValue &value : row) {
            auto *key = new ReplyKey(value.toObject(), m_inner);
            // The key is the sender, so the connection ends with it and the captured pointer is
            // not used afterwards.
            connect(key, &ui::Control::clicked, this, [this, key] { emit pressed(key->key()); });
            line->addWidget(key, 1);
            m_keys << key;
        }
        column->addLayout(line);
    }
    // Has to follow the change of m_rows, from which sizeHint counts the lines.
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

QSize ReplyKeyboardView::sizeHint() const
{
    int lines = 0;
    for (const QJsonArray &row : m_rows)
        if (!row.isEmpty())
            ++lines;
    // 4 and 6 are the panel's top and bottom margins, and each line adds 2 above and 2 below its
    // keys. Three lines make 10 + 3 * 48 = 154; five would make 250 and are held at 240, where
    // scrolling takes over. No lines still give 10.
    return {320, std::min(kMaxHeight, 4 + 6 + lines * (kKeyHeight + 4))};
}

void ReplyKeyboardView::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surfaceContainerHigh);
}

} // namespace quillmar::chat
