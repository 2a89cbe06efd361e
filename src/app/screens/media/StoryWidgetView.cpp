/*
 * Draws a story's poll or link card, places it turned and scaled over the story, and asks for its
 * contents in bottom sheets. The card is laid out in its own unscaled coordinates, and measuring,
 * painting and hit testing share the same constants and question height, so these must change
 * together. StoryPlacement carries points between the story box and those coordinates.
 * PlacedStoryWidget keeps a hidden StoryWidgetView for its state, paints it through the placement
 * and hands taps back to it. The sheets build a fresh StoryWidget, close with it as JSON, and
 * askWith turns that back into a widget or none.
 */
#include "screens/media/StoryWidgetView.h"

#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

constexpr QRgb kBlue = 0xFF2F80ED, kDark = 0xFF1B1F24, kRowBase = 0xFFF0F2F5;
// Sizes in unscaled card units. naturalSize, paint and answerAt each add these up on their own, so
// a new gap or row height has to reach all three.
constexpr double kChipHeight = 44, kPad = 16, kRowHeight = 40, kRowGap = 8;

// Starts from the theme's bodyLarge and overrides size, weight, spacing and colour, so whatever
// else that style holds follows the theme while the card keeps its fixed colours.
theme::TextStyle cardText(double size, int weight, QRgb colour, double spacing = 0)
{
    theme::TextStyle style = theme::CurrentTheme::instance().theme().textTheme.bodyLarge;
    style.size = size;
    style.weight = weight;
    style.letterSpacing = spacing;
    style.color = QColor::fromRgba(colour);
    return style;
}

// Stacks three faint black shapes, from the largest to the smallest, each moved 2 down; where they
// overlap the shade deepens, which makes a soft edge darkest next to the card. For i = 3 the box
// grows by 3 at the sides, 1 at the top and 5 at the bottom. The pen is left off on return, and
// the link disc in paint is drawn without an outline because of it.
void shadowed(QPainter &painter, const QRectF &box, double radius)
{
    painter.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawPath(ui::roundedRect(box.adjusted(-i, -i + 2, i, i + 2), radius + i));
    }
    painter.setBrush(Qt::white);
    painter.drawPath(ui::roundedRect(box, radius));
}

// Height of the question wrapped to the card's inner width; the 1e6 only gives the text room to
// grow downwards. The result is a whole number and at least 22, so an empty question still takes
// up a line and the rows below it stay in place.
double questionHeight(const StoryWidget &item)
{
    const QFontMetricsF metrics(cardText(16, 700, kDark).font());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, StoryWidgetView::kPollWidth - 2 * kPad, 1e6),
                                               Qt::TextWordWrap | Qt::AlignHCenter, item.question);
    return std::max(22.0, std::ceil(bounds.height()));
}

} // namespace

// ---- placing -----------------------------------------------------------------------------------

double storyCardScale(const StoryWidget &item, double boxWidth)
{
    // The item's w is a share of the box width, so the scale is the wanted width over the natural
    // one: w 0.5 in a box 400 wide, for a chip 160 wide, gives 200 / 160 = 1.25. A card without
    // width gets 1 instead of a division by zero.
    const QSizeF natural = StoryWidgetView::naturalSize(item);
    return natural.width() > 0 ? item.w * boxWidth / natural.width() : 1.0;
}

StoryPlacement placementOf(const StoryWidget &item, QSizeF box)
{
    return {QPointF(item.x * box.width(), item.y * box.height()), storyCardScale(item, box.width()), item.angle,
            StoryWidgetView::naturalSize(item)};
}

QTransform StoryPlacement::transform() const
{
    // y points down, so a positive turn of QTransform::rotate is clockwise on screen.
    QTransform t;
    // QTransform applies the last call first: the card is moved so its middle is the origin, then
    // scaled, turned, and moved to its centre in the box. In another order it would turn about its
    // corner, or the offset would be scaled too.
    t.translate(centre.x(), centre.y());
    t.rotateRadians(angle);
    t.scale(scale, scale);
    t.translate(-natural.width() / 2, -natural.height() / 2);
    return t;
}

// The four corners of the card after scaling and turning, in box coordinates; PlacedStoryWidget
// makes its mask from them.
QPolygonF StoryPlacement::outline() const
{
    return transform().map(QPolygonF(QRectF(QPointF(0, 0), natural)));
}

// Undoes the placement for a point of the box. It needs a scale other than zero, since inverted()
// yields the identity for a matrix that has no inverse.
QPointF StoryPlacement::toCard(QPointF boxPoint) const
{
    return transform().inverted().map(boxPoint);
}

// Tests in card coordinates, where the turned card is an upright rectangle again, so no polygon
// test is needed.
bool StoryPlacement::hits(QPointF boxPoint) const
{
    return QRectF(QPointF(0, 0), natural).contains(toCard(boxPoint));
}

// ---- the card -----------------------------------------------------------------------------------

std::optional<double> StoryWidgetView::fractionOf(const StoryWidget &item, int i, bool showResults)
{
    // None means there is no share to show, either because results are hidden or because nobody
    // has voted, which also avoids dividing by zero. A missing count reads as 0, and the clamp
    // holds the share to 1 if a count exceeds the total. A count of 3 out of 4 votes gives 0.75.
    const qint64 votes = item.votes();
    if (!showResults || votes <= 0)
        return std::nullopt;
    return std::clamp(double(item.counts.value(i, 0)) / double(votes), 0.0, 1.0);
}

// Each share is rounded by itself, so a poll need not add up to 100: three answers with one vote
// each all show 33%. No share reads as 0%.
QString StoryWidgetView::percentText(std::optional<double> fraction)
{
    // std::lround rounds half away from zero.
    return QString::number(std::lround(std::clamp(fraction.value_or(0.0), 0.0, 1.0) * 100)) + QLatin1Char('%');
}

QString StoryWidgetView::votesText(qint64 votes)
{
    if (votes == 0)
        return QStringLiteral("No votes yet");
    if (votes == 1)
        return QStringLiteral("1 vote");
    return QString::number(votes) + QStringLiteral(" votes");
}

// Both naturalSize and paint take the label from here, so the measured width is that of the
// capitals drawn.
QString StoryWidgetView::chipText(const StoryWidget &item)
{
    return item.linkText().toUpper();
}

StoryWidgetView::StoryWidgetView(StoryWidget item, bool showResults, std::function<void(int)> onVote,
                                 std::function<void()> onOpenLink, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_showResults(showResults), m_onVote(std::move(onVote)),
      m_onOpenLink(std::move(onOpenLink))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // With nothing to call, the card lets presses through to the widget behind it.
    // PlacedStoryWidget copies this attribute when it takes the card, so it has to be set by then.
    if (!m_onVote && !m_onOpenLink)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_item.isPoll() ? m_item.question : m_item.linkText());
    m_glide = new QVariantAnimation(this);
    m_glide->setStartValue(0.0);
    m_glide->setEndValue(1.0);
    m_glide->setDuration(kBarMs);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);
    // On each step a bar stands between its starting share and its target: from 0.25 to 0.75 it is
    // at 0.5 when the eased t is 0.5. The target is worked out afresh from m_item, so the glide
    // ends on the current counts. The signal is for PlacedStoryWidget, which draws this card while
    // it is hidden and update() has no effect here.
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        for (int i = 0; i < m_bars.size(); ++i) {
            const double to = fractionOf(m_item, i, m_showResults).value_or(0.0);
            m_bars[i] = m_barFrom.value(i, 0.0) + (to - m_barFrom.value(i, 0.0)) * t;
        }
        update();
        Q_EMIT repaintNeeded();
    });
    // One bar for each answer, at zero, so a card created with its results showing has them grow
    // in.
    m_bars = QList<double>(m_item.options.size(), 0.0);
    if (m_showResults)
        glideBars();
}

void StoryWidgetView::glideBars()
{
    // Starts from the bars as they are drawn now, even in mid-glide, so new counts do not make
    // them jump. The resize gives added answers a bar at 0 and drops the surplus. stop() is needed
    // because start() does nothing while the animation is running.
    m_barFrom = m_bars;
    m_barFrom.resize(m_item.options.size(), 0.0);
    m_bars = m_barFrom;
    m_glide->stop();
    m_glide->start();
}

void StoryWidgetView::setItem(StoryWidget item)
{
    // Compared before m_item is overwritten, as the old counts are gone afterwards. A change that
    // leaves the counts and the number of answers alone, such as a new question, repaints without
    // a glide.
    const bool sharesChanged = item.counts != m_item.counts || item.options.size() != m_item.options.size();
    m_item = std::move(item);
    if (m_showResults && sharesChanged)
        glideBars();
    // The question's length and the number of answers decide the natural size, so the layout must
    // ask for the size hint again.
    updateGeometry();
    update();
    Q_EMIT repaintNeeded();
}

void StoryWidgetView::setShowResults(bool showResults)
{
    // Setting the same value again must not send bars already shown back to zero.
    if (m_showResults == showResults)
        return;
    m_showResults = showResults;
    if (showResults) {
        m_bars = QList<double>(m_item.options.size(), 0.0); // the bars grow from nothing when they first appear
        glideBars();
    }
    update();
    Q_EMIT repaintNeeded();
}

QSize StoryWidgetView::sizeHint() const
{
    return naturalSize(m_item).toSize();
}

// A poll adds up its padding, question, rows and the gaps between them. With a one-line question
// of 22 and two answers that is 16 + 22 + 12 + 80 + 8 + 16 + 8 = 162. A link chip is as wide as
// its label plus 66 for the disc and the spaces around it, always at the fixed height.
QSizeF StoryWidgetView::naturalSize(const StoryWidget &item)
{
    if (item.isPoll()) {
        const qsizetype rows = item.options.size();
        // The total, when shown, sits in the bottom padding.
        const double h = kPad + questionHeight(item) + 12 + rows * kRowHeight + std::max<qsizetype>(0, rows - 1) * kRowGap + kPad + 8;
        return {kPollWidth, h};
    }
    const QFontMetricsF metrics(cardText(15, 800, kBlue, 0.6).font());
    const double text = metrics.horizontalAdvance(chipText(item));
    return {std::ceil(12 + 28 + 10 + text + 16), kChipHeight};
}

// Draws in unscaled card coordinates from the painter's current origin; the caller sets any scale
// or turn beforehand. `bars` holds the gliding shares, and null draws the final ones. Both ways
// out restore the painter, which keeps the save balanced.
void StoryWidgetView::paint(QPainter &painter, const StoryWidget &item, bool showResults, const QList<double> *bars)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = naturalSize(item);
    if (!item.isPoll()) {
        const QRectF chip(QPointF(0, 0), size);
        shadowed(painter, chip, 14);
        const QRectF disc(12, (kChipHeight - 28) / 2, 28, 28);
        painter.setBrush(QColor::fromRgba(kBlue));
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, QStringLiteral("link"), Qt::white, 18);
        // The box leaves 4 more than the measured label, because naturalSize reserves 16 at the
        // right and this uses 12. The text style must match the one measured there.
        ui::drawText(painter, QRectF(disc.right() + 10, 0, size.width() - disc.right() - 10 - 12, kChipHeight),
                     cardText(15, 800, kBlue, 0.6), chipText(item));
        painter.restore();
        return;
    }
    const QRectF card(QPointF(0, 0), size);
    shadowed(painter, card, 20);
    const double qh = questionHeight(item);
    ui::drawText(painter, QRectF(kPad, kPad, kPollWidth - 2 * kPad, qh), cardText(16, 700, kDark), item.question,
                 Qt::AlignHCenter | Qt::AlignTop, 4);
    double y = kPad + qh + 12;
    for (int i = 0; i < item.options.size(); ++i) {
        const QRectF row(kPad, y, kPollWidth - 2 * kPad, kRowHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kRowBase));
        painter.drawPath(ui::roundedRect(row, 12));
        const bool selected = item.myVote && *item.myVote == i;
        if (showResults) {
            const std::optional<double> share = fractionOf(item, i, true);
            // The bar follows the glide, while the percentage further down uses the final share,
            // so the number is right from the first frame.
            const double bar = bars ? std::clamp(bars->value(i, 0.0), 0.0, 1.0) : share.value_or(0.0);
            painter.save();
            // The bar is a plain rectangle, and the clip gives it the row's rounded ends. The clip
            // ends with the inner restore, before the tick and the texts are drawn.
            painter.setClipPath(ui::roundedRect(row, 12));
            painter.setBrush(selected ? QColor(0xCF, 0xE3, 0xFF) : QColor(0xDD, 0xE3, 0xEC));
            painter.drawRect(QRectF(row.left(), row.top(), row.width() * bar, row.height()));
            painter.restore();
            double left = 12;
            if (selected) {
                const QRectF mark(row.left() + 10, row.center().y() - 9, 18, 18);
                painter.setBrush(QColor::fromRgba(kBlue));
                painter.drawEllipse(mark);
                ui::drawIcon(painter, mark, QStringLiteral("check"), Qt::white, 14);
                left = 34;
            }
            // The 52 at the right is kept free for the percentage, so a long answer does not run
            // under it. On the chosen answer the text starts at 34, past the tick that covers 10
            // to 28.
            ui::drawText(painter, row.adjusted(left, 0, -52, 0), cardText(14, 700, kDark), item.options[i],
                         Qt::AlignLeft | Qt::AlignVCenter, 2);
            ui::drawText(painter, row.adjusted(12, 0, -12, 0), cardText(14, 700, kDark), percentText(share),
                         Qt::AlignRight | Qt::AlignVCenter);
        } else {
            ui::drawText(painter, row.adjusted(12, 0, -12, 0), cardText(14, 700, kBlue), item.options[i],
                         Qt::AlignHCenter | Qt::AlignVCenter, 2);
        }
        y += kRowHeight + kRowGap;
    }
    // Sits in the bottom space naturalSize sets aside: on a card 162 high with two answers the
    // rows end at 138 and this line takes 140 to 156.
    if (showResults)
        ui::drawText(painter, QRectF(0, size.height() - kPad - 6, kPollWidth, 16), cardText(12, 500, 0xFF6B7280),
                     votesText(item.votes()), Qt::AlignHCenter | Qt::AlignVCenter);
    painter.restore();
}

void StoryWidgetView::paintCard(QPainter &painter) const
{
    paint(painter, m_item, m_showResults, &m_bars);
}

// Scales both directions by the width alone, which keeps the card's proportions whatever height
// the layout gives. mouseReleaseEvent divides by the same factor.
void StoryWidgetView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF natural = naturalSize(m_item);
    if (natural.width() > 0)
        painter.scale(width() / natural.width(), width() / natural.width());
    paintCard(painter);
}

// The answer under a point in card coordinates, or -1 for the margins, the question and the gaps
// between rows. With a question 22 high the rows begin at 50. A tap at 95 is 45 down, in row 0's
// step of 48 but past its 40, so it hits nothing; a tap at 100 is 50 down, which is 2 into row 1.
int StoryWidgetView::answerAt(QPointF at) const
{
    if (!m_item.isPoll() || at.x() < kPad || at.x() > kPollWidth - kPad)
        return -1;
    const double y = at.y() - (kPad + questionHeight(m_item) + 12);
    if (y < 0)
        return -1;
    const int row = int(std::floor(y / (kRowHeight + kRowGap)));
    if (row < 0 || row >= m_item.options.size() || y - row * (kRowHeight + kRowGap) > kRowHeight)
        return -1;
    return row;
}

// The shared end of both tap paths, in unscaled card coordinates: mouseReleaseEvent undoes the
// widget's scale first, PlacedStoryWidget the whole placement. A link opens from anywhere on the
// chip, a poll only from a row, and a missing callback means the tap does nothing.
void StoryWidgetView::tapAt(QPointF at)
{
    if (!QRectF(QPointF(0, 0), naturalSize(m_item)).contains(at))
        return;
    if (!m_item.isPoll()) {
        if (m_onOpenLink)
            m_onOpenLink();
        return;
    }
    const int row = answerAt(at);
    if (row >= 0 && m_onVote)
        m_onVote(row);
}

void StoryWidgetView::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the widget cancels the tap.
    if (!rect().contains(event->position().toPoint()))
        return;
    const double k = width() / naturalSize(m_item).width();
    tapAt(event->position() / k);
}

// Takes over the child, which is then deleted along with this widget. Since the child is hidden,
// its repaintNeeded signal is what makes a vote or a gliding bar show up here.
PlacedStoryWidget::PlacedStoryWidget(StoryWidgetView *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    child->setParent(this);
    child->hide(); // it keeps the card's state; this widget draws it turned
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(child->accessibleName());
    if (child->testAttribute(Qt::WA_TransparentForMouseEvents))
        setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(child, &StoryWidgetView::repaintNeeded, this, qOverload<>(&QWidget::update));
}

// Worked out on each call from the child's current item and this widget's size, so painting and
// hit testing use the same geometry with no copy to keep in step.
StoryPlacement PlacedStoryWidget::placement() const
{
    return placementOf(m_child->item(), QSizeF(size()));
}

// The mask is in this widget's own pixels, so it is rebuilt when the size changes. Its corners are
// rounded to whole pixels; the press and release handlers test the exact outline.
void PlacedStoryWidget::resizeEvent(QResizeEvent *)
{
    // Presses outside the turned card fall through to what lies beneath.
    setMask(QRegion(placement().outline().toPolygon()));
}

void PlacedStoryWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(placement().transform());
    m_child->paintCard(painter);
}

// An ignored press is passed on to the parent widget, so a touch beside the card can still serve
// the story.
void PlacedStoryWidget::mousePressEvent(QMouseEvent *event)
{
    if (placement().hits(event->position()))
        event->accept();
    else
        event->ignore();
}

void PlacedStoryWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const StoryPlacement place = placement();
    if (!place.hits(event->position()))
        return;
    // The child expects card coordinates, so position, scale and turn are all undone before the
    // tap is handed on.
    m_child->tapAt(place.toCard(event->position()));
}

// ---- the sheets ---------------------------------------------------------------------------------

namespace {

const QString kExampleAddress = QStringLiteral("https://example.com/page");

// The heading of a sheet: a tinted tile with the icon, the title over one line of explanation.
QWidget *sheetTitle(const QString &icon, QRgb accent, const QString &title, const QString &explanation, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(12);
    auto *tile = new QWidget(row);
    tile->setFixedSize(42, 42);
    tile->installEventFilter(row);
    // Paints the tile from an event filter, so no widget class is needed for it. Returning true
    // for a paint event ends its handling here; other events go through untouched. The cast holds
    // because this filter is installed on the tile alone.
    struct Tile : QObject {
        QString icon;
        QColor accent;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            auto *w = static_cast<QWidget *>(watched);
            QPainter painter(w);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = accent;
            fill.setAlphaF(0.14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPath(ui::roundedRect(QRectF(w->rect()), 12));
            ui::drawIcon(painter, QRectF(w->rect()), icon, accent, 24);
            return true;
        }
    };
    auto *painter = new Tile;
    // The tile owns its filter, so the two live and go together.
    painter->setParent(tile);
    painter->icon = icon;
    painter->accent = QColor::fromRgba(accent);
    tile->installEventFilter(painter);
    layout->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ui::Text(title, ui::Text::Role::titleMedium, row));
    auto *line = new ui::Text(explanation, ui::Text::Role::bodyMedium, row);
    line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    return row;
}

ui::TextField *sheetField(const QString &label, const QString &hint, int maxLength, QWidget *parent)
{
    auto *field = new ui::TextField(parent);
    field->setLabel(label);
    field->setHint(hint);
    field->lineEdit()->setMaxLength(maxLength);
    return field;
}

// Prefers the outermost navigator, and falls back to the given one when no root is found.
ui::Navigator *topOf(ui::Navigator &navigator)
{
    return ui::Navigator::rootOf(&navigator) ? ui::Navigator::rootOf(&navigator) : &navigator;
}

// Closes the sheet holding `content` with the widget it made.
void closeSheet(QWidget *content, const StoryWidget &out)
{
    // Does nothing when the content is not inside a navigator's route. The widget travels as JSON
    // in the route's result, and askWith must read the same form.
    if (ui::Navigator *navigator = ui::Navigator::of(content))
        if (ui::Route *route = navigator->routeOf(content))
            route->pop(QVariant::fromValue(out.toJson()));
}

// Adds a link, or edits the one it was given. Once saved, an edited link keeps its place, width
// and angle; only the address and label come from the fields.
class LinkSheet : public QWidget {
public:
    explicit LinkSheet(std::optional<StoryWidget> item) : m_item(std::move(item))
    {
        setObjectName(QStringLiteral("story-link-sheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 8, 20, 16);
        column->setSpacing(12);
        column->addWidget(sheetTitle(QStringLiteral("link"), 0xFF2F80ED, QStringLiteral("Add a link"),
                                     QStringLiteral("People tap it on your story to open the page."), this));
        m_url = sheetField(QStringLiteral("Web address"), kExampleAddress, 500, this);
        m_url->setObjectName(QStringLiteral("story-link-url"));
        m_url->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        column->addWidget(m_url);
        m_label = sheetField(QStringLiteral("What it says (optional)"), QStringLiteral("See the menu"), 40, this);
        m_label->setObjectName(QStringLiteral("story-link-label"));
        column->addWidget(m_label);
        auto *button = new ui::Button(ui::Button::Kind::Filled, m_item ? QStringLiteral("Save") : QStringLiteral("Add link"), this);
        button->setObjectName(QStringLiteral("story-link-save"));
        button->setFixedHeight(50);
        column->addWidget(button);
        if (m_item) {
            m_url->setText(m_item->url);
            m_label->setText(m_item->label);
        }
        setFocusProxy(m_url->lineEdit());
        connect(m_url, &ui::TextField::textChanged, this, [this] { m_url->setErrorText({}); });
        connect(m_url, &ui::TextField::submitted, this, [this] { m_label->lineEdit()->setFocus(); });
        connect(m_label, &ui::TextField::submitted, this, &LinkSheet::save);
        connect(button, &ui::Button::clicked, this, &LinkSheet::save);
    }

    void save()
    {
        QString address = m_url->text().trimmed();
        if (!address.isEmpty() && !address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            && !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            address.prepend(QStringLiteral("https://"));
        const QUrl url(address, QUrl::StrictMode);
        const bool ok = !address.isEmpty() && url.isValid() && url.host().contains(QLatin1Char('.'))
                        && !address.contains(QLatin1Char(' ')) && address.size() <= 500;
        if (!ok) {
            m_url->setErrorText(QStringLiteral("Enter a web address, like ") + kExampleAddress);
            return;
        }
        StoryWidget out;
        out.type = QStringLiteral("link");
        // A new link starts in the middle of the story at half its width, unturned.
        out.x = m_item ? m_item->x : 0.5;
        out.y = m_item ? m_item->y : 0.5;
        out.w = m_item ? m_item->w : 0.5;
        out.angle = m_item ? m_item->angle : 0;
        out.url = address;
        out.label = m_label->text().trimmed();
        closeSheet(this, out);
    }

private:
    std::optional<StoryWidget> m_item;
    ui::TextField *m_url;
    ui::TextField *m_label;
};

// Edits a poll of two to four answers. The rows in m_answers, the fields in m_fields and the
// buttons in m_removes run in parallel: one index means the same answer in all three, so they must
// be added to and removed from together.
class PollSheet : public QWidget {
public:
    explicit PollSheet(std::optional<StoryWidget> item) : m_item(std::move(item))
    {
        setObjectName(QStringLiteral("story-poll-sheet"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(20, 8, 20, 16);
        m_column->setSpacing(10);
        m_column->addWidget(sheetTitle(QStringLiteral("poll"), 0xFF10B981, QStringLiteral("Add a poll"),
                                       QStringLiteral("People answer with one tap. You see who chose what."), this));
        m_question = sheetField(QStringLiteral("Question"), QStringLiteral("Tea or coffee?"), 120, this);
        m_question->setObjectName(QStringLiteral("story-poll-question"));
        m_column->addWidget(m_question);
        m_answers = new QVBoxLayout;
        m_answers->setSpacing(10);
        m_column->addLayout(m_answers);
        m_add = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Add an answer"), this);
        m_add->setObjectName(QStringLiteral("story-poll-add"));
        m_add->setIcon(QStringLiteral("add"));
        m_column->addWidget(m_add, 0, Qt::AlignLeft);
        m_error = new ui::Text(QString(), ui::Text::Role::bodySmall, this);
        m_error->setObjectName(QStringLiteral("story-poll-error"));
        m_error->setColorRole(&theme::ColorScheme::error);
        m_error->hide();
        m_column->addWidget(m_error);
        auto *button = new ui::Button(ui::Button::Kind::Filled, m_item ? QStringLiteral("Save") : QStringLiteral("Add poll"), this);
        button->setObjectName(QStringLiteral("story-poll-save"));
        button->setFixedHeight(50);
        m_column->addWidget(button);
        // An edited poll brings its own answers and a new one two blanks; the loop fills up to
        // two, the fewest the sheet works with. addAnswer stops at four.
        QStringList start = m_item ? QStringList(m_item->options) : QStringList{QString(), QString()};
        while (start.size() < 2)
            start.append(QString());
        if (m_item)
            m_question->setText(m_item->question);
        for (const QString &text : start)
            addAnswer(text);
        setFocusProxy(m_question->lineEdit());
        connect(m_add, &ui::Button::clicked, this, [this] { addAnswer({}); });
        // Return goes on to the next field, as on a form.
        connect(m_question, &ui::TextField::submitted, this, [this] { focusAnswer(0); });
        connect(button, &ui::Button::clicked, this, &PollSheet::save);
    }

    void save()
    {
        const QString question = m_question->text().trimmed();
        // Blank answers are left out before the count is checked, so "Tea", blank and "Coffee"
        // save as two answers in that order, while one filled field of four is refused.
        QList<QString> answers;
        for (ui::TextField *field : m_fields)
            if (const QString a = field->text().trimmed(); !a.isEmpty())
                answers.append(a);
        if (question.isEmpty()) {
            showError(QStringLiteral("Ask a question"));
            return;
        }
        if (answers.size() < 2) {
            showError(QStringLiteral("Give at least two answers"));
            return;
        }
        StoryWidget out;
        out.type = QStringLiteral("poll");
        // A new poll starts a little below the middle and wider than a new link; an edited one
        // stays where it was.
        out.x = m_item ? m_item->x : 0.5;
        out.y = m_item ? m_item->y : 0.62;
        out.w = m_item ? m_item->w : 0.72;
        out.angle = m_item ? m_item->angle : 0;
        out.question = question;
        out.options = answers;
        closeSheet(this, out);
    }

private:
    void showError(const QString &text)
    {
        m_error->setText(text);
        m_error->show();
    }

    void addAnswer(const QString &text)
    {
        // The limit is kept here, so it holds for the answers loaded at the start as well as for
        // the button.
        if (m_fields.size() >= 4)
            return;
        auto *field = sheetField(QStringLiteral("Answer %1").arg(m_fields.size() + 1), QString(), 40, this);
        field->setText(text);
        // An answer is one line: breaks typed or pasted go.
        connect(field, &ui::TextField::textChanged, field, [field](const QString &now) {
            // Writes back only if a break was removed. The cleaned text has none left, so the
            // change this causes does not lead to another.
            QString flat = now;
            flat.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            if (flat != now)
                field->setText(flat);
        });
        auto *remove = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Remove this answer"), this);
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(remove);
        m_answers->addLayout(row);
        m_fields.append(field);
        m_removes.append(remove);
        // Holds on to the field and not its number, since numbers shift when an earlier answer is
        // removed.
        connect(remove, &ui::IconButton::clicked, this, [this, field] { removeAnswer(field); });
        // The position is looked up when Return is pressed. On the last answer the next index is
        // past the end, which focusAnswer ignores, so the focus stays.
        connect(field, &ui::TextField::submitted, this, [this, field] { focusAnswer(int(m_fields.indexOf(field)) + 1); });
        refresh();
    }

    void focusAnswer(int index)
    {
        if (index >= 0 && index < m_fields.size())
            m_fields[index]->lineEdit()->setFocus(Qt::TabFocusReason);
    }

    void removeAnswer(ui::TextField *field)
    {
        // Ignores a field no longer listed, and keeps the last two answers whatever the buttons
        // show.
        const int at = int(m_fields.indexOf(field));
        if (at < 0 || m_fields.size() <= 2)
            return;
        QLayoutItem *row = m_answers->takeAt(at);
        delete m_fields.takeAt(at);
        delete m_removes.takeAt(at);
        delete row;
        // Closes the gap in the labels: with the second of three answers removed, "Answer 3"
        // becomes "Answer 2".
        for (int i = 0; i < m_fields.size(); ++i)
            m_fields[i]->setLabel(QStringLiteral("Answer %1").arg(i + 1));
        refresh();
    }

    // Run after each change in the number of answers. Remove buttons show from three answers up
    // and the add button below four, which matches the limits in removeAnswer and addAnswer.
    // Object names count from 0 while the labels count from 1.
    void refresh()
    {
        for (ui::IconButton *remove : m_removes)
            remove->setVisible(m_fields.size() >= 3);
        m_add->setVisible(m_fields.size() < 4);
        for (int i = 0; i < m_fields.size(); ++i)
            m_fields[i]->setObjectName(QStringLiteral("story-poll-answer-%1").arg(i));
    }

    std::optional<StoryWidget> m_item;
    QVBoxLayout *m_column;
    ui::TextField *m_question;
    QVBoxLayout *m_answers;
    QList<ui::TextField *> m_fields;
    QList<ui::IconButton *> m_removes;
    ui::Button *m_add;
    ui::Text *m_error;
};

// Shows the sheet and waits until it closes. Dismissing it yields none.
QCoro::Task<std::optional<StoryWidget>> askWith(ui::Navigator &navigator, QWidget *sheet)
{
    const std::optional<QVariant> answer = co_await ui::showBottomSheet(*topOf(navigator), sheet);
    if (!answer)
        co_return std::nullopt;
    // A result that cannot be read back as a widget counts as dismissed, so the caller has one
    // empty case to handle and no exception from the parsing.
    try {
        co_return StoryWidget::fromJson(answer->toJsonObject());
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

// Without an item the sheet adds, with one it edits. The item is the sheet's own copy, so the
// caller's widget is unchanged until it takes over the one returned.
QCoro::Task<std::optional<StoryWidget>> askStoryLink(ui::Navigator &navigator, std::optional<StoryWidget> item)
{
    return askWith(navigator, new LinkSheet(std::move(item)));
}

QCoro::Task<std::optional<StoryWidget>> askStoryPoll(ui::Navigator &navigator, std::optional<StoryWidget> item)
{
    return askWith(navigator, new PollSheet(std::move(item)));
}

} // namespace quillmar
