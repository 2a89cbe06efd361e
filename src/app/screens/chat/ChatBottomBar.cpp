#include "screens/chat/ChatBottomBar.h"

#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::chat {

ReplacementBar::ReplacementBar(QWidget *parent) : ui::Control(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &ui::Control::clicked, this, [this] {
        if (acts())
            emit acted(m_bar.kind);
    });
}

void ReplacementBar::setBar(BottomBar bar, bool busy)
{
    if (m_bar == bar && m_busy == busy)
        return;
    m_bar = std::move(bar);
    m_busy = busy;
    setAccessibleName(m_bar.text);
    setCursor(acts() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

bool ReplacementBar::acts() const
{
    using Kind = BottomBar::Kind;
    switch (m_bar.kind) {
    case Kind::blocked:
    case Kind::botStart:
    case Kind::mute:
        return true;
    case Kind::join:
        return !m_busy; // no second join while one runs
    case Kind::official:
    case Kind::noSending:
    case Kind::composer:
        return false;
    }
    return false;
}

QSize ReplacementBar::sizeHint() const
{
    return {320, 52};
}

void ReplacementBar::paintEvent(QPaintEvent *)
{
    using Kind = BottomBar::Kind;
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme.scheme.surfaceContainerHighest);
    if (acts() && overlayOpacity() > 0)
        painter.fillRect(rect(), ui::withOpacity(theme.scheme.primary, overlayOpacity()));
    const bool quiet = m_bar.kind == Kind::official || m_bar.kind == Kind::noSending;
    const QColor colour = quiet ? theme.scheme.onSurfaceVariant : theme.scheme.primary;
    theme::TextStyle style = theme::TextStyle{}.withSize(quiet ? 14 : 15).withColor(colour);
    if (!quiet)
        style = style.withWeight(600);
    QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);
    if (m_bar.kind == Kind::official) {
        // The shield sits before the centred text.
        const QSizeF text = ui::textSize(style, m_bar.text, area.width() - 26, 2);
        const double left = area.center().x() - (text.width() + 26) / 2;
        ui::drawIcon(painter, QRectF(left, area.center().y() - 9, 18, 18), QStringLiteral("verified_user"), colour, 18);
        area.setLeft(left + 26);
        area.setWidth(text.width() + 1);
    }
    ui::drawText(painter, area, style, m_bar.text, Qt::AlignCenter, 2);
}

ReplyKeyboardView::ReplyKeyboardView(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReplyKeyboardView::setRows(const QList<QJsonArray> &rows)
{
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_keys.clear();
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QLayout *line = item->layout()) {
            while (QLayoutItem *key = line->takeAt(0)) {
                delete key->widget();
                delete key;
            }
        }
        delete item;
    }
    for (const QJsonArray &row : m_rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        for (const QJsonValue &value : row) {
            const QJsonObject key = value.toObject();
            auto *button = new ui::Button(ui::Button::Kind::Tonal, key.value(QLatin1String("text")).toString(), this);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(button, &ui::Control::clicked, this, [this, key] { emit pressed(key); });
            line->addWidget(button, 1);
            m_keys << button;
        }
        column->addLayout(line);
    }
    updateGeometry();
}

} // namespace quillmar::chat
