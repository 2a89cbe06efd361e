/*
 * Shows, animates and paints the strip that offers a newer build, and starts the update from it. A
 * change in the update service or in the suppressed flag leads to refresh(), which sets the button
 * and gives setShown() one yes or no. setShown() runs the animation, whose value becomes
 * m_fraction and from it the fixed height. The content keeps its full-height places meanwhile, so
 * the widget's lower edge cuts it off. Presses on the strip or its button go to start(), which
 * picks the way to update.
 */
#include "screens/updates/UpdateStrip.h"

#include "platform/Platform.h"
#include "screens/updates/UpdatePopup.h"
#include "state/AppUpdates.h"
#include "theme/Palettes.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::updates {

namespace {

constexpr int kPad = 12;
constexpr int kLogo = 52;
constexpr int kGap = 12;
const QString kPlace = QStringLiteral("UpdateStrip");

// Loaded at the first paint and kept; a pixmap needs the application object, so it cannot be made
// at namespace scope.
const QPixmap &logo()
{
    static const QPixmap picture(QStringLiteral(":/assets/brand/logo.png"));
    return picture;
}

} // namespace

UpdateStrip::UpdateStrip(AppUpdates &updates, QWidget *parent) : ui::Control(parent), m_updates(updates)
{
    setObjectName(QStringLiteral("update-strip"));
    setAccessibleName(QStringLiteral("Update Quillmar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);

    m_update = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Update"), this);
    m_update->setObjectName(QStringLiteral("update-strip-update"));
    m_update->setCompact(true);
    m_close = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Not now"), this);
    m_close->setObjectName(QStringLiteral("update-strip-close"));
    m_close->setFixedSize(32, 32);
    connect(m_update, &ui::Control::clicked, this, &UpdateStrip::start);
    connect(this, &ui::Control::clicked, this, &UpdateStrip::start);
    connect(m_close, &ui::Control::clicked, this, [this] { m_updates.hide(); });

    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(kGrowMs);
    m_grow->setEasingCurve(theme::motion::easeOutCubic());
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fraction = value.toDouble();
        // Half way, 77 * 0.5 = 38.5 gives 39 px.
        setFixedHeight(int(std::lround(kHeight * m_fraction)));
    });
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        // Growing ends here too, so only a finished shrink hides the strip.
        if (!m_shown)
            hide();
    });
    // Matches m_fraction 0 and m_shown false: with nothing offered, setShown() returns early and
    // would not put the strip away.
    setFixedHeight(0);
    hide();
    connect(&m_updates, &AppUpdates::changed, this, &UpdateStrip::refresh);
    refresh();
}

QString UpdateStrip::versionLine() const
{
    const QString name = m_updates.newVersion().value_or(QString());
    return name.isEmpty() ? QStringLiteral("A new version is ready")
                          : QStringLiteral("Version ") + name + QStringLiteral(" is ready");
}

void UpdateStrip::refresh()
{
    const bool installing = m_updates.installing();
    m_update->setLabel(installing ? QStringLiteral("Installing…") : QStringLiteral("Update"));
    m_update->setEnabled(!installing);
    // The new label can change the button's width, and paintEvent() ends the texts at the button's
    // left edge.
    layOut();
    update();
    setShown(m_updates.offered() && !m_updates.hidden() && !m_suppressed);
}

void UpdateStrip::setSuppressed(bool suppressed)
{
    m_suppressed = suppressed;
    refresh();
}

void UpdateStrip::setShown(bool shown)
{
    // The same answer again must not restart a running animation.
    if (m_shown == shown)
        return;
    m_shown = shown;
    if (shown)
        show();
    {
        // A stopped animation recomputes its value as its ends change: not a step of this one.
        const QSignalBlocker quiet(m_grow);
        m_grow->stop();
        // A turn midway goes on from the height reached: closed at 0.4, it runs from 0.4 to 0,
        // still over the full kGrowMs.
        m_grow->setStartValue(m_fraction);
        m_grow->setEndValue(shown ? 1.0 : 0.0);
    }
    m_grow->start();
}

void UpdateStrip::start()
{
    // A shrinking strip can still be pressed, though m_shown is already false.
    if (!m_shown)
        return;
    if (isDesktop()) {
        QPointer<UpdateStrip> self(this);
        AppUpdates *updates = &m_updates;
        // The lambda object ends with this statement while the coroutine may still wait, so the
        // values come as parameters, which the coroutine keeps, and not as captures. The strip may
        // go during the wait, hence the QPointer.
        startDetached([](QPointer<UpdateStrip> self, AppUpdates *updates) -> QCoro::Task<> {
            const bool opened = co_await updates->open();
            if (!opened && self)
                widgets::say(self, kDownloadFailed, std::chrono::seconds(4));
        }(self, updates), kPlace);
    } else if (m_updates.viaStore()) {
        startDetached(openUpdate(this, m_updates), kPlace);
    } else {
        startDetached(showUpdatePopup(this, m_updates), kPlace);
    }
}

QSize UpdateStrip::sizeHint() const
{
    return {320, kHeight};
}

void UpdateStrip::resizeEvent(QResizeEvent *event)
{
    ui::Control::resizeEvent(event);
    layOut();
}

void UpdateStrip::layOut()
{
    // Laid out at the full height, anchored at the top: a growing strip shows its upper part.
    const int middle = kPad + kLogo / 2;
    const QSize close = m_close->size();
    // The middle is 12 + 26 = 38, so the 32 px button spans 22 to 54; in a strip 320 wide it
    // starts at 282 and "Update" ends at 276.
    m_close->setGeometry(width() - 6 - close.width(), middle - close.height() / 2, close.width(), close.height());
    const QSize button = m_update->sizeHint();
    m_update->setGeometry(m_close->x() - 6 - button.width(), middle - button.height() / 2, button.width(), button.height());
}

void UpdateStrip::paintEvent(QPaintEvent *)
{
    const theme::ChatListColors &colours = theme::ChatListColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (overlayOpacity() > 0)
        painter.fillRect(QRect(0, 0, width(), kHeight - 1), ui::withOpacity(colours.title, overlayOpacity()));

    const QRectF circle(kPad, kPad, kLogo, kLogo);
    painter.save();
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    if (logo().isNull())
        painter.fillPath(clip, colours.accent);
    else
        painter.drawPixmap(circle, logo(), QRectF(logo().rect()));
    painter.restore();

    const double x = circle.right() + kGap;
    // The texts start at 12 + 52 + 12 = 76; with the button at 200 they get 200 - 8 - 76 = 116 px,
    // and never less than 0 in a narrow strip.
    const double textWidth = std::max(0.0, double(m_update->x() - 8) - x);
    ui::drawText(painter, QRectF(x, kPad + 5, textWidth, 22), theme::ChatListType::name().withColor(colours.title),
                 QStringLiteral("Update Quillmar"), Qt::AlignLeft | Qt::AlignVCenter);
    ui::drawText(painter, QRectF(x, kPad + 27, textWidth, 20),
                 theme::ChatListType::preview().withColor(colours.subtitle), versionLine(),
                 Qt::AlignLeft | Qt::AlignVCenter);
    // The last of the 77 rows, so it shows only when the strip is fully grown.
    painter.fillRect(QRectF(0, kHeight - 1, width(), 1), colours.divider);
}

} // namespace quillmar::updates
