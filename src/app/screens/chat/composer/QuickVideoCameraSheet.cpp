/*
 * Asks for a camera in a bottom sheet and turns the tap into a coroutine result.
 * askQuickVideoCamera() shows the content built by quickVideoCameraQuestion() and suspends; a
 * tapped tile finds the route it stands in and pops it with its camera name, which resumes the
 * coroutine with that value. Closing the sheet without a choice resumes it with none.
 */
#include "screens/chat/composer/QuickVideoCameraSheet.h"

#include "ui/BottomSheet.h"
#include "ui/Control.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// One choice, drawn by hand from its state: chosen, hovered or pressed, and focused.
class CameraTile : public ui::Control {
public:
    CameraTile(QString camera, QString icon, QString title, QString line, bool chosen, QWidget *parent)
        : ui::Control(parent), m_camera(std::move(camera)), m_icon(std::move(icon)), m_title(std::move(title)),
          m_line(std::move(line)), m_chosen(chosen)
    {
        setObjectName(QStringLiteral("camera-") + m_camera);
        setAccessibleName(m_title);
        setMinimumHeight(132);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &ui::Control::clicked, this, [this] {
            // Navigator and route are looked up at the moment of the tap, as the tile is built
            // before its content is put in a sheet. Outside a route a tap does nothing.
            if (auto *nav = ui::Navigator::of(this))
                if (auto *route = nav->routeOf(this))
                    route->pop(m_camera);
        });
    }
    QSize sizeHint() const override { return {160, 132}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &look = ui::lookOf(this);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 1 keeps the 2 wide outline, which is centred on the path, inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QPainterPath shape = ui::roundedRect(box, 16);
        painter.fillPath(shape, m_chosen ? scheme.secondaryContainer : scheme.surfaceContainerHigh);
        if (m_chosen) {
            painter.setPen(QPen(scheme.primary, 2));
            painter.drawPath(shape);
        }
        // Overlay and ripple go over the fill but under icon and texts, so these keep their full
        // colour. The ripple also has to be painted before the local colour below, whose name
        // hides ink().
        if (overlayOpacity() > 0)
            painter.fillPath(shape, ui::withOpacity(scheme.onSurface, overlayOpacity()));
        ink().paint(painter, shape, scheme.onSurface, 0.12);
        const QColor ink = m_chosen ? scheme.onSecondaryContainer : scheme.onSurface;
        // At the minimum height of 132 the box is 130 high: the icon takes 18 to 54 from its top,
        // the title 62 to 86 and up to two lines of text 88 to 124.
        ui::drawIcon(painter, QRectF(box.center().x() - 18, box.top() + 18, 36, 36), m_icon, ink, 36);
        ui::drawText(painter, QRectF(box.left() + 8, box.top() + 62, box.width() - 16, 24),
                     look.textTheme.titleMedium.withColor(ink), m_title, Qt::AlignCenter);
        ui::drawText(painter, QRectF(box.left() + 8, box.top() + 88, box.width() - 16, 36),
                     look.textTheme.bodySmall.withColor(scheme.onSurfaceVariant), m_line, Qt::AlignHCenter | Qt::AlignTop, 2);
        if (hasVisibleFocus()) {
            painter.setPen(QPen(scheme.primary, 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ui::roundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 16));
        }
    }

private:
    QString m_camera, m_icon, m_title, m_line;
    bool m_chosen;
};

// Plain text is set explicitly because a QLabel otherwise guesses whether its text is markup. The
// colour goes through a changed copy of the palette, which has to be set back to take effect.
QLabel *plainLabel(const QString &text, const theme::TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

QWidget *quickVideoCameraQuestion(std::optional<QString> current)
{
    // Created without a parent, so the caller has to pass it on to something that owns it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("quick-video-camera-sheet"));
    const theme::Theme &look = ui::lookOf(content);
    const theme::ColorScheme scheme = ui::schemeOf(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Which camera should quick videos start with?"),
                                 look.textTheme.titleLarge.withColor(scheme.onSurface), content));
    column->addWidget(plainLabel(QStringLiteral("You can switch while recording, and change this in Settings."),
                                 look.textTheme.bodyMedium.withColor(scheme.onSurfaceVariant), content));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // An empty current choice equals neither name, so then no tile is highlighted. The equal
    // stretch of 1 gives both tiles the same width.
    tiles->addWidget(new CameraTile(QStringLiteral("front"), QStringLiteral("camera_front"), QStringLiteral("Front"),
                                    QStringLiteral("You, like a selfie"), current == QStringLiteral("front"), content), 1);
    tiles->addWidget(new CameraTile(QStringLiteral("back"), QStringLiteral("camera_rear"), QStringLiteral("Back"),
                                    QStringLiteral("What is in front of you"), current == QStringLiteral("back"), content), 1);
    column->addSpacing(8);
    column->addLayout(tiles);
    return content;
}

QCoro::Task<std::optional<QString>> askQuickVideoCamera(QWidget *context, std::optional<QString> current)
{
    QPointer<QWidget> screen(context);
    ui::Navigator *navigator = screen ? ui::Navigator::rootOf(screen) : nullptr;
    // Tested before the content is built, so no widget without an owner is left behind when there
    // is nowhere to show it.
    if (!navigator)
        co_return std::nullopt;
    ui::RouteResult sheet = ui::showBottomSheet(*navigator, quickVideoCameraQuestion(current));
    const std::optional<QVariant> answer = co_await sheet;
    if (!answer)
        co_return std::nullopt;
    const QString camera = answer->toString();
    // Callers get one of the two names or none, whatever value the route was popped with.
    if (camera != QLatin1String("front") && camera != QLatin1String("back"))
        co_return std::nullopt;
    co_return camera;
}

} // namespace quillmar
