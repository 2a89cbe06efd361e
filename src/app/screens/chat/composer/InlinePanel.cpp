/*
 * Shows a bot's inline results as a scrolling list of rows, or one line of text while there are
 * none. New inputs rebuild the rows only when the results differ, then set the panel's height and
 * lay out its parts again. A click on a row comes back out of the panel as a signal carrying the
 * whole result. What the empty panel says and whether it spins are worked out from the rows and
 * the asking flag, so layout and painting agree without further state.
 */
#include "screens/chat/composer/InlinePanel.h"

#include "screens/chat/composer/PanelColumn.h"

#include "theme/TextRoles.h"
#include "ui/ScrollArea.h"
#include "util/LocalAddress.h"

#include "media/PhotoLoader.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "ui/Progress.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmar::chat {

namespace {

constexpr int kThumb = 44;

const theme::Theme &current()
{
    return theme::CurrentTheme::instance().theme();
}

} // namespace

bool inlineThumbAllowed(const QString &address, const QString &serviceBase)
{
    // Only https here; the network rule is the one the link previews keep.
    const QUrl url(address);
    return url.scheme() == QLatin1String("https") && mayFetchOutsidePicture(url, QUrl(serviceBase));
}

QString inlineTypeIcon(const QString &type)
{
    if (type == QLatin1String("photo"))
        return QStringLiteral("image");
    if (type == QLatin1String("gif") || type == QLatin1String("mpeg4_gif"))
        return QStringLiteral("gif_box");
    if (type == QLatin1String("video"))
        return QStringLiteral("movie");
    if (type == QLatin1String("document"))
        return QStringLiteral("insert_drive_file");
    if (type == QLatin1String("sticker"))
        return QStringLiteral("emoji_emotions");
    // Any type not named above gets this icon, so an unknown one still draws something.
    return QStringLiteral("article");
}

// ---- a result ------------------------------------------------------------------------------------

InlineResultRow::InlineResultRow(InlineResult result, bool picture, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent), m_result(std::move(result)), m_picture(picture), m_photos(photos)
{
    setObjectName(QStringLiteral("inline-result-") + m_result.id);
    setAccessibleName(title());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The loader's signal can concern any picture, so the row repaints only for its own address.
    // Rows with an icon have nothing to wait for and do not connect.
    if (m_picture && m_photos)
        connect(m_photos, &PhotoLoader::loaded, this, [this](const QString &address) {
            if (address == m_result.thumbUrl)
                update();
        });
}

QString InlineResultRow::title() const
{
    // A result without a title is named by its type, both on screen and for accessibility.
    return m_result.title.isEmpty() ? m_result.type : m_result.title;
}

QSize InlineResultRow::sizeHint() const
{
    // The vertical policy is Fixed, so this is the row's real height, and the panel adds these
    // heights up to find its own.
    return {320, m_result.description.isEmpty() ? 56 : 64};
}

void InlineResultRow::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF lead(16, (height() - kThumb) / 2.0, kThumb, kThumb);
    if (m_picture) {
        const qreal ratio = devicePixelRatioF();
        // The photo is asked for in device pixels to stay sharp: at a ratio of 2 that is 88 by 88.
        // Without a loader, or with a null pixmap, the placeholder below is drawn.
        const QPixmap photo = m_photos ? m_photos->photo(m_result.thumbUrl, QSize(int(kThumb * ratio), int(kThumb * ratio)))
                                       : QPixmap();
        QPainterPath clip;
        clip.addRoundedRect(lead, 6, 6);
        painter.save();
        painter.setClipPath(clip);
        if (!photo.isNull()) {
            // The photo covers the square and the clip cuts off the excess: a 200 by 100 photo
            // becomes 88 by 44 and loses 22 at each side.
            const QSizeF size = photo.deviceIndependentSize().scaled(lead.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawPixmap(QRectF(lead.center() - QPointF(size.width(), size.height()) / 2, size), photo,
                               QRectF(photo.rect()));
        } else {
            painter.fillRect(lead, theme.scheme.surfaceContainerHighest);
            ui::drawIcon(painter, lead, QStringLiteral("image"), theme.scheme.onSurfaceVariant, 22);
        }
        painter.restore();
    } else {
        // The 40 px disc is centred in the same 44 px square a picture would fill, so text starts
        // at the same place in both kinds of row.
        const QRectF disc(lead.center() - QPointF(20, 20), QSizeF(40, 40));
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.secondaryContainer);
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, inlineTypeIcon(m_result.type), theme.scheme.onSecondaryContainer, 22);
    }
    const double left = 16 + kThumb + 16;
    const double width = this->width() - left - 16;
    const theme::TextStyle titleStyle = theme::TextRoles::entry(theme::CurrentTheme::instance().theme().textTheme).withWeight(500).withColor(theme.scheme.onSurface);
    if (m_result.description.isEmpty()) {
        ui::drawText(painter, QRectF(left, 0, width, height()), titleStyle, title());
        return;
    }
    const theme::TextStyle sub = theme::TextRoles::caption(theme::CurrentTheme::instance().theme().textTheme).withColor(theme.scheme.onSurfaceVariant);
    // Measured with the same width and two-line limit as the drawing below, so title and
    // description are centred as one block. In a 64 px row with a 32 px description the top is (64
    // - 20 - 32) / 2 = 6.
    const double subHeight = ui::textSize(sub, m_result.description, width, 2).height();
    const double top = (height() - 20 - subHeight) / 2;
    ui::drawText(painter, QRectF(left, top, width, 20), titleStyle, title());
    ui::drawText(painter, QRectF(left, top + 20, width, subHeight), sub, m_result.description,
                 Qt::AlignLeft | Qt::AlignTop, 2);
}

void InlineResultRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the row does not pick it, so a press can be taken back by moving away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit picked();
}

// ---- the panel -----------------------------------------------------------------------------------

InlinePanel::InlinePanel(PhotoLoader *photos, QString serviceBase, QWidget *parent)
    : QWidget(parent), m_photos(photos), m_serviceBase(std::move(serviceBase))
{
    setObjectName(QStringLiteral("inline-panel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const PanelColumn panel = makePanelColumn(this, QMargins()); // the panel paints its own surface
    m_scroll = panel.scroll;
    m_inner = panel.inner;
    // The spinner is a child of the panel and not of the scroll area, which is hidden whenever
    // there are no rows.
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
    m_spinner->hide();
    hide();
}

// Safe to call repeatedly with the same values, which returns early. The first call always goes
// through, even with no results, because m_built is still false. It does not show the panel, which
// starts hidden.
void InlinePanel::setInputs(const QString &bot, bool asking, const QList<InlineResult> &results)
{
    if (m_built && bot == m_bot && asking == m_asking && results == m_results)
        return;
    // When only the bot or the asking flag changes, the rows are kept, and the scroll area's
    // content stays as it was.
    const bool sameRows = m_built && results == m_results;
    m_built = true;
    m_bot = bot;
    m_asking = asking;
    if (!sameRows) {
        m_results = results;
        retireRows(m_rows);
        // The cast is unchecked: it relies on the inner widget's layout being a QVBoxLayout.
        auto *column = static_cast<QVBoxLayout *>(m_inner->layout());
        for (const InlineResult &result : results) {
            auto *row = new InlineResultRow(result, inlineThumbAllowed(result.thumbUrl, m_serviceBase), m_photos, m_inner);
            // The result is captured by value, because the loop variable refers into the caller's
            // list, which may be gone by the time of a click.
            connect(row, &InlineResultRow::picked, this, [this, result] { emit picked(result); });
            column->addWidget(row);
            m_rows << row;
        }
    }
    setFixedHeight(sizeHint().height());
    // Called directly because the height may not change: going from asking to no results stays at
    // 52 px and brings no resize, yet the spinner must go.
    place();
    update();
}

QString InlinePanel::emptyText() const
{
    // An empty text means that rows are there, and paintEvent() relies on this to stop after the
    // background.
    if (!m_rows.isEmpty())
        return {};
    return m_asking ? QStringLiteral("Asking @") + m_bot + QStringLiteral("\u2026")
                    : QStringLiteral("No results from @") + m_bot;
}

bool InlinePanel::spinning() const
{
    // With rows in view a running query shows no spinner; the rows simply stay.
    return m_rows.isEmpty() && m_asking;
}

QSize InlinePanel::sizeHint() const
{
    if (m_rows.isEmpty())
        return {320, 14 + 24 + 14};
    int rows = 0;
    for (const InlineResultRow *row : m_rows)
        rows += row->sizeHint().height();
    // Rows of 64, 64 and 56 px give 185 with the line. Beyond kMaxHeight the panel stops growing
    // and the rest is scrolled to.
    return {320, std::min(kMaxHeight, rows + 1)}; // the raised edge's line above the rows
}

void InlinePanel::resizeEvent(QResizeEvent *)
{
    place();
}

void InlinePanel::place()
{
    // The top pixel is left free for the edge line that paintEvent() draws, which the scroll area
    // would otherwise cover.
    m_scroll->setGeometry(rect().adjusted(0, 1, 0, 0));
    m_scroll->setVisible(!m_rows.isEmpty());
    const bool spin = spinning();
    if (spin) {
        const theme::TextStyle style = theme::CurrentTheme::instance().theme().textTheme.bodyMedium;
        const double text = ui::textSize(style, emptyText()).width();
        // Spinner, gap and text are centred as one group: in a 320 px panel with a 134 px text,
        // left is (320 - 160) / 2 = 80. The style must match the one paintEvent() draws with, or
        // the group sits off centre.
        const double left = (width() - (16 + 10 + text)) / 2;
        m_spinner->setGeometry(int(left), (height() - 16) / 2, 16, 16);
    }
    m_spinner->setVisible(spin);
}

void InlinePanel::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = current();
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 30)); // raised by 3 over the list
    const QString text = emptyText();
    if (text.isEmpty())
        return;
    const theme::TextStyle style = theme::CurrentTheme::instance().theme().textTheme.bodyMedium.withColor(theme.scheme.onSurfaceVariant);
    QRectF area = QRectF(rect()).adjusted(14, 14, -14, -14);
    // The text follows from where place() put the spinner. QRect::right() is the last pixel
    // inside, hence the 1 before the gap of 10: a spinner at 80 ends at 95 and the text starts at
    // 106.
    if (spinning())
        area.setLeft(m_spinner->geometry().right() + 1 + 10);
    ui::drawText(painter, area, style, text, spinning() ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
}

} // namespace quillmar::chat
