#include "screens/home/NewMenu.h"

#include "platform/Haptics.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/RaisedLayer.h"
#include "theme/TextRoles.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace quillmar::home {

const QList<NewMenuItem> &newMenuItems()
{
    static const QList<NewMenuItem> items{
        {"chat", "person", "New chat", "By @username or phone number", QColor(0x1A9BE6)},
        {"group", "group", "New group", "Up to 120,000 members, with admins", QColor(0xE08A1E)},
        {"channel", "campaign", "New channel", "Post to unlimited subscribers", QColor(0x1E9E86)},
        {"bot", "smart_toy", "New bot", "Make one with @ForgeBot", QColor(0x7C5CE0)},
    };
    return items;
}

QRect defaultNewAnchor(QSize screen)
{
    return QRect(screen.width() - 16 - 56, screen.height() - 16 - 66 - 56, 56, 56);
}

QRect newMenuCard(QSize screen, std::optional<QRect> anchor, int height)
{
    const QRect a = anchor.value_or(defaultNewAnchor(screen));
    const int width = std::min(screen.width() - 32, 312);
    const int rightInset = std::max(screen.width() - (a.x() + a.width()), 16);
    const int bottom = a.y() - 12;
    return QRect(screen.width() - rightInset - width, bottom - height, width, height);
}

namespace {

constexpr int kRowHeight = 64;

// The card: four rows, each a tinted circle with the item's icon, the title over the subtitle.
class NewMenuCard : public QWidget {
public:
    NewMenuCard() { setFixedHeight(kRowHeight * int(newMenuItems().size()) + 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto scheme = ui::schemeOf(this);
        const bool dark = scheme.brightness == Brightness::Dark;
        const QColor card = dark ? scheme.surfaceContainerHigh : scheme.surface;
        painter.setPen(Qt::NoPen);
        painter.setBrush(card);
        painter.drawRoundedRect(rect(), 24, 24);
        for (int i = 0; i < newMenuItems().size(); ++i) {
            const NewMenuItem &item = newMenuItems().at(i);
            const QRect row(0, 8 + i * kRowHeight, width(), kRowHeight);
            const QRectF circle(16, row.top() + (kRowHeight - 40) / 2.0, 40, 40);
            const double share = dark ? 0.30 : 0.16;
            QColor fill = QColor::fromRgbF(card.redF() + (item.colour.redF() - card.redF()) * share,
                                           card.greenF() + (item.colour.greenF() - card.greenF()) * share,
                                           card.blueF() + (item.colour.blueF() - card.blueF()) * share);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(circle);
            QColor icon = item.colour;
            if (dark)
                icon = QColor::fromRgbF(icon.redF() + (1 - icon.redF()) * 0.25, icon.greenF() + (1 - icon.greenF()) * 0.25,
                                        icon.blueF() + (1 - icon.blueF()) * 0.25);
            ui::drawIcon(painter, circle, item.icon, icon, 22);
            const theme::TextTheme &type = ui::lookOf(this).textTheme;
            ui::drawText(painter, QRectF(70, row.top() + 12, width() - 86, 20),
                         theme::TextRoles::menuEntry(type), item.title, Qt::AlignLeft | Qt::AlignVCenter, 1,
                         scheme.onSurface);
            ui::drawText(painter, QRectF(70, row.top() + 34, width() - 86, 18), theme::TextRoles::hint(type),
                         item.subtitle, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int i = (int(event->position().y()) - 8) / kRowHeight;
        if (event->button() != Qt::LeftButton || event->position().y() < 8 || i < 0 || i >= newMenuItems().size())
            return;
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop(QVariant(newMenuItems().at(i).id));
    }
};

// Where the floating button was: a button of the same kind that closes the menu, its pencil
// turned into a cross.
class NewMenuClose : public QWidget {
public:
    explicit NewMenuClose(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("new-menu-close"));
        ui::Tooltip::attach(this, QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFloatingDisc(painter, *this, QStringLiteral("close"));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(parentWidget()))
                route->pop();
    }
};

// The popup's content: the card with room around it for its shadow and, over the anchor, the
// close button; a click beside the card closes the menu as the barrier does.
class NewMenuLayer : public RaisedLayer {
public:
    NewMenuLayer() : RaisedLayer(24), m_card(new NewMenuCard), m_close(new NewMenuClose(this))
    {
        m_card->setParent(this);
        setRaisedCard(m_card);
    }

    // Places the card and the button for a navigator of `area` and answers the rectangle that
    // holds both.
    QRect arrange(const QRect &area, std::optional<QRect> anchor)
    {
        const QRect a = anchor.value_or(defaultNewAnchor(area.size()));
        const QRect card = newMenuCard(area.size(), a, m_card->height());
        const QRect all = card.adjusted(-kShadow, -kShadow, kShadow, kShadow).united(a);
        m_card->setGeometry(card.translated(-all.topLeft()));
        m_close->setGeometry(a.translated(-all.topLeft()));
        return all.translated(area.topLeft());
    }

private:
    NewMenuCard *m_card;
    NewMenuClose *m_close;
};

} // namespace

void paintFloatingDisc(QPainter &painter, const QWidget &button, const QString &icon)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const ChatsPalette &palette = ChatsPalette::of(&button);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    painter.drawEllipse(button.rect().adjusted(1, 1, -1, -1));
    ui::drawIcon(painter, button.rect(), icon, palette.onAccent, 24);
}

QCoro::Task<std::optional<QString>> showNewMenu(QWidget *context, std::optional<QRect> anchor)
{
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    const bool dark = ui::schemeOf(context).brightness == Brightness::Dark;
    ui::PopupOptions options;
    options.name = QStringLiteral("new-menu");
    options.barrierOpacity = dark ? 0.40 : double(0x38) / 0xFF;
    options.barrierLabel = QStringLiteral("Close");
    options.scaleFrom = 0.86;
    options.duration = std::chrono::milliseconds(220);
    options.reverseDuration = std::chrono::milliseconds(150);
    RaisedLayer::growFromCardCorner(options);
    options.place = [anchor](const QRect &area, QWidget *content) {
        return static_cast<NewMenuLayer *>(content)->arrange(area, anchor);
    };
    haptics().selectionClick();
    ui::RouteResult result = navigator->pushPopup(new NewMenuLayer, options);
    const std::optional<QVariant> answer = co_await result;
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace quillmar::home
