/*
 * Draws the stage of a live: either a centred notice or camera pictures, the first one large and
 * the rest in a scrolling strip below. Callers use showNotice or setTiles; both end in place(),
 * which computes the geometry by hand and also runs on each resize. Tiles are kept as long as
 * their keys and order stay the same, so frequent updates do not recreate the views. The small
 * helpers at the top for colours and styled text are also used by the live screen.
 */
#include "screens/live/LiveStage.h"

#include "theme/TextRoles.h"
#include "ui/Icon.h"
#include "ui/Progress.h"
#include "ui/ScrollArea.h"
#include "ui/Text.h"
#include "widgets/FrameView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::live {

namespace {
const QColor kStageFill(0x14, 0x1A, 0x21);
} // namespace

QColor white(int alpha)
{
    // Alpha runs from 0 to 255: 0x99 is 153, which is 60 % opaque.
    QColor c(Qt::white);
    c.setAlpha(alpha);
    return c;
}

const theme::TextTheme &textTheme()
{
    return theme::CurrentTheme::instance().theme().textTheme;
}

ui::Text *styledText(const QString &text, const theme::TextStyle &style, const QColor &colour, QWidget *parent)
{
    auto *label = new ui::Text(text, ui::Text::Role::bodyMedium, parent);
    // The explicit style takes the place of the role, which is given only because the constructor
    // asks for one.
    label->setStyle(style);
    label->setColor(colour);
    return label;
}

void Fill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    // A negative radius means a pill: at a height of 24 the corners get 12.
    const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// The centred notice of the stage: a spinner or an icon over a line of text.
class Notice : public QWidget {
public:
    explicit Notice(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("live-notice"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(14);
        // This stretch and the one at the end share the spare height, which keeps the content
        // centred vertically.
        column->addStretch();
        m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
        m_spinner->setFixedSize(30, 30);
        column->addWidget(m_spinner, 0, Qt::AlignHCenter);
        m_icon = new ui::Icon(QString(), 52, this);
        m_icon->setColor(white(0x8A));
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        m_text = styledText(QString(), theme::TextRoles::entry(textTheme()), white(0xB3), this);
        m_text->setAlignment(Qt::AlignHCenter);
        m_text->setMaxLines(0);
        column->addWidget(m_text);
        column->addStretch();
    }

    // Hides QWidget::show() for callers holding a Notice, so it makes the widget visible itself.
    // Icon and spinner are switched separately: an empty icon name hides the icon, as during
    // connecting.
    void show(const QString &text, const QString &icon, bool spinner)
    {
        m_text->setText(text);
        m_icon->setName(icon);
        m_icon->setVisible(!icon.isEmpty());
        m_spinner->setVisible(spinner);
        setAccessibleName(text);
        setVisible(true);
    }
    QString text() const { return m_text->text(); }

private:
    ui::Progress *m_spinner;
    ui::Icon *m_icon;
    ui::Text *m_text;
};

// One camera picture with its name at the lower left.
class Tile : public QWidget {
public:
    // The key and the small or large look are fixed for the tile's life; what may change for the
    // same key goes through set().
    Tile(const LiveTile &tile, bool small, QWidget *parent) : QWidget(parent), m_key(tile.key())
    {
        setObjectName(QStringLiteral("live-tile"));
        m_view = new widgets::FrameView(this);
        m_view->setCover(small);
        m_view->setCornerRadius(small ? 12 : 20); // the big one within the stage's corners
        m_view->setPremasked(true); // a moving picture: cut to its corners once per frame
        m_label = new Fill(QColor(0, 0, 0, 0x8A), 10, this);
        auto *row = new QHBoxLayout(m_label);
        row->setContentsMargins(8, 3, 8, 3);
        m_name = styledText(QString(), theme::TextRoles::caption(textTheme()), white(), m_label);
        row->addWidget(m_name);
        set(tile);
    }

    void set(const LiveTile &tile)
    {
        m_view->setSink(tile.video.sink);
        m_view->setMirrored(tile.video.mirrored);
        const QString name = tile.participant.local ? QStringLiteral("You")
            : tile.participant.name.isEmpty()       ? QStringLiteral("Someone")
                                                    : tile.participant.name;
        m_name->setText(name);
        setAccessibleName(name);
        // The name may have changed length, so the label is measured anew before it is placed.
        m_label->adjustSize();
        place();
    }
    const QString &key() const { return m_key; }
    widgets::FrameView *view() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        m_view->setGeometry(rect());
        // The label keeps 8 free on both sides: on a tile 100 wide it gets at most 84, and a
        // longer name is cut to that. With a tile height of 60 and a label height of 20 it sits at
        // y 32.
        const QSize label = m_label->sizeHint().boundedTo(QSize(std::max(0, width() - 16), height()));
        m_label->setGeometry(8, height() - 8 - label.height(), label.width(), label.height());
        // Kept above the picture, which fills the whole tile.
        m_label->raise();
    }

    QString m_key;
    widgets::FrameView *m_view;
    Fill *m_label;
    ui::Text *m_name;
};

LiveStage::LiveStage(QWidget *parent) : Fill(kStageFill, 20, parent)
{
    setObjectName(QStringLiteral("live-stage"));
    m_notice = new Notice(this);
    m_strip = new ui::ScrollArea(this);
    m_strip->setObjectName(QStringLiteral("live-strip"));
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is wider than the strip when many people are on camera, so place() sizes it and the
    // area must not fit it to the viewport.
    m_strip->setWidgetResizable(false);
    m_strip->viewport()->setAutoFillBackground(false);
    m_stripRow = new QWidget;
    m_strip->setWidget(m_stripRow);
    // Has to follow setWidget, which turns the background fill on for the widget it is given.
    m_stripRow->setAutoFillBackground(false); // the stage's own fill shows through
    m_strip->hide();
}

void LiveStage::showNotice(const QString &text, const QString &icon, bool spinner)
{
    // Removes the tiles first. This already makes the notice visible, and the next call gives it
    // its new content.
    setTiles({});
    m_notice->show(text, icon, spinner);
    place();
}

void LiveStage::setTiles(const QList<LiveTile> &tiles)
{
    m_notice->setVisible(tiles.isEmpty());
    QStringList keys;
    for (const LiveTile &t : tiles)
        keys << t.key();
    // Order counts as well as membership: going from A, B to B, A builds all tiles again, because
    // the large one has the stage as parent and the others the strip's row. With equal keys only
    // the contents are updated.
    if (keys != m_keys) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        for (int i = 0; i < tiles.size(); ++i)
            m_tiles << new Tile(tiles[i], i > 0, i == 0 ? static_cast<QWidget *>(this) : m_stripRow);
        m_keys = keys;
        // Children added to a parent that is already visible stay hidden until shown.
        for (Tile *tile : m_tiles)
            tile->show();
    } else {
        for (int i = 0; i < tiles.size(); ++i)
            m_tiles[i]->set(tiles[i]);
    }
    m_strip->setVisible(m_tiles.size() > 1);
    place();
}

QString LiveStage::noticeText() const
{
    // Asks whether the notice would show if the stage did, so the answer is right before the
    // window opens.
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

QList<widgets::FrameView *> LiveStage::views() const
{
    QList<widgets::FrameView *> views;
    for (Tile *tile : m_tiles)
        views << tile->view();
    return views;
}

void LiveStage::resizeEvent(QResizeEvent *)
{
    place();
}

void LiveStage::place()
{
    m_notice->setGeometry(rect());
    if (m_tiles.isEmpty())
        return;
    if (m_tiles.size() == 1) {
        // A lone picture takes the whole stage, with no height kept for the strip.
        m_tiles.first()->setGeometry(rect());
        return;
    }
    // The strip: 6 around it, 3 between its tiles.
    const int stripTop = height() - kStrip;
    m_tiles.first()->setGeometry(0, 0, width(), stripTop);
    m_strip->setGeometry(0, stripTop, width(), kStrip);
    const int count = int(m_tiles.size()) - 1;
    // With three tiles in the strip the row is 12 + 3 * kStripTile + 6 wide: two margins of 6 and
    // two gaps of 3.
    m_stripRow->resize(12 + count * kStripTile + (count - 1) * 3, kStrip);
    // Starts at 1 because tile 0 is the large one. The height leaves 6 free above and below.
    for (int i = 1; i < m_tiles.size(); ++i)
        m_tiles[i]->setGeometry(6 + (i - 1) * (kStripTile + 3), 6, kStripTile, kStrip - 12);
}

} // namespace quillmar::live
