/*
 * Shows one of three tab contents above a segmented switch and hands picks to the caller's
 * actions. A tap runs from TabSwitch's mouse release to go(), which builds the tab if needed,
 * slides the highlight and calls place(). Focus changes on the two search fields enter through
 * eventFilter() and end in focusChanged(), which sets m_searching and reports a height. Both paths
 * meet in place(), which reads m_tab and m_searching, so these must be set before it runs.
 */
#include "screens/emoji/EmojiPanel.h"

#include "platform/Haptics.h"
#include "screens/emoji/EmojiGrid.h"
#include "screens/emoji/GifPanel.h"
#include "screens/emoji/StickerPanel.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quillmar::emoji {

namespace {
const theme::Theme &current() { return theme::CurrentTheme::instance().theme(); }
const std::array<QString, 3> kLabels{QStringLiteral("Emoji"), QStringLiteral("GIFs"), QStringLiteral("Stickers")};
const std::array<QString, 3> kIcons{QStringLiteral("emoji_emotions"), QStringLiteral("gif_box"),
                                    QStringLiteral("sticky_note_2")};
} // namespace

// Only the emoji grid is built here; slots 1 and 2 of m_contents stay null until go() first
// reaches them. place() dereferences m_switch, so it comes last.
EmojiPanel::EmojiPanel(ApiClient &api, ChatStore &store, PhotoLoader *photos, EmojiPanelActions actions,
                       QWidget *parent, MediaCache *media)
    : QWidget(parent), m_api(api), m_store(store), m_photos(photos), m_media(media), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("emoji-panel"));
    auto *backspace = new ui::IconButton(QStringLiteral("backspace"), QStringLiteral("Delete"));
    backspace->setObjectName(QStringLiteral("emoji-delete"));
    ui::Tooltip::attach(backspace, QStringLiteral("Delete"));
    connect(backspace, &ui::IconButton::clicked, this, [this] {
        if (m_actions.onBackspace)
            m_actions.onBackspace();
    });
    m_grid = new EmojiGrid(
        [this](const QString &text) {
            if (m_actions.onEmoji)
                m_actions.onEmoji(text);
        },
        backspace, this);
    m_grid->searchField().installEventFilter(this);
    m_contents[0] = m_grid;
    m_switch = new TabSwitch(*this);
    place();
}

void EmojiPanel::go(int tab)
{
    if (tab == m_tab || tab < 0 || tab > 2)
        return;
    haptics().selectionClick();
    // Taking the focus ends a search (and lets an on-screen keyboard close).
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // Set before slideTo() and place(): the labels take their colour from tab(), and place() shows
    // the content whose index equals m_tab.
    m_tab = tab;
    if (!m_contents[tab]) {
        if (tab == 1) {
            auto *gifs = new GifPanel(m_api, m_photos,
                                      [this](const MediaInfo &gif) {
                                          if (m_actions.onGif)
                                              m_actions.onGif(gif);
                                      },
                                      this, m_media);
            // m_gifSearch is null until this tab is built, which is why focusChanged() tests it
            // before asking for its focus.
            m_gifSearch = &gifs->searchField();
            m_gifSearch->installEventFilter(this);
            m_contents[1] = gifs;
        } else {
            std::function<void()> manage;
            if (m_actions.onStickerPacks)
                manage = [this] { m_actions.onStickerPacks(); };
            auto *stickers = new StickerPanel(
                m_store, m_photos,
                [this](const StickerInfo &sticker) {
                    if (m_actions.onSticker)
                        m_actions.onSticker(sticker);
                },
                std::move(manage), this);
            stickers->setApi(&m_api);
            m_contents[2] = stickers;
        }
    }
    // If go() is called during a search, m_searching is still true here and the switch hidden, so
    // the highlight jumps; focusChanged() below then brings the switch back.
    m_switch->slideTo(tab);
    place();
    // A focus that left without a focus-out event (a hidden field) still ends the search.
    focusChanged();
}

// Watches without consuming: the base class returns false, so the field still handles the event.
// The queued call runs from the event loop, when the focus move is complete and hasFocus() is
// settled. With this as context, a call still pending when the panel is destroyed is dropped.
bool EmojiPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        QMetaObject::invokeMethod(this, [this] { focusChanged(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Reads the real focus instead of the event, so extra calls do no harm. The height is reported
// even when m_searching is unchanged, so the handler must accept repeated values: ending a search
// through go() leads to one direct call and one queued one.
void EmojiPanel::focusChanged()
{
    const bool emojiFocus = m_grid->searchField().hasFocus();
    const bool gifFocus = m_gifSearch && m_gifSearch->hasFocus();
    const bool searching = emojiFocus || gifFocus;
    if (searching != m_searching) {
        m_searching = searching;
        place();
    }
    if (m_actions.onSearchHeight)
        m_actions.onSearchHeight(emojiFocus  ? std::optional<double>(kEmojiSearchHeight)
                                 : gifFocus ? std::optional<double>(kGifSearchHeight)
                                            : std::nullopt);
}

void EmojiPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void EmojiPanel::place()
{
    // Row 0 is kept for the line that paintEvent() draws. At height 380 the body is 380 - 1 - 50 =
    // 329 high and ends at 330; the switch runs from 336 to 374, leaving 6 above and below it.
    // During a search the body gets 379.
    const int switchSpace = m_searching ? 0 : kSwitchHeight + 12;
    const QRect body(0, 1, width(), std::max(0, height() - 1 - switchSpace));
    for (int i = 0; i < 3; ++i) {
        if (!m_contents[i])
            continue;
        m_contents[i]->setGeometry(body);
        m_contents[i]->setVisible(i == m_tab);
    }
    m_switch->setVisible(!m_searching);
    m_switch->setGeometry(8, height() - kSwitchHeight - 6, std::max(0, width() - 16), kSwitchHeight);
}

void EmojiPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto &scheme = current().scheme;
    painter.fillRect(rect(), scheme.surfaceContainerLow);
    QColor line = scheme.outlineVariant;
    line.setAlphaF(0.5);
    painter.fillRect(QRect(0, 0, width(), 1), line);
}

// m_at is the highlight's position counted in segments, from 0 to 2 and fractional during a slide,
// so a resize needs no change to it.
TabSwitch::TabSwitch(EmojiPanel &panel) : QWidget(&panel), m_panel(panel)
{
    setObjectName(QStringLiteral("emoji-tab-switch"));
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(240);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_at = v.toDouble();
        update();
    });
}

std::vector<ui::AccessibleItem> TabSwitch::accessibleItems() const
{
    std::vector<ui::AccessibleItem> items;
    for (int i = 0; i < 3; ++i)
        items.push_back({kLabels[std::size_t(i)], {}, segment(i).toAlignedRect(), QAccessible::PageTab, m_panel.tab() == i});
    return items;
}

QRectF TabSwitch::segment(int i) const
{
    const double w = width() / 3.0;
    return QRectF(i * w, 0, w, height());
}

// A slide starts from m_at, so a tap in mid-slide continues from where the highlight is. A hidden
// switch jumps straight to the target.
void TabSwitch::slideTo(int tab)
{
    m_slide->stop();
    if (!isVisible()) {
        m_at = tab;
        update();
        return;
    }
    m_slide->setStartValue(m_at);
    // double(tab) matches the type of m_at; QVariantAnimation interpolates only between values of
    // one type.
    m_slide->setEndValue(double(tab));
    m_slide->start();
}

void TabSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &theme = current();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.surfaceContainerHighest);
    painter.drawRoundedRect(QRectF(rect()), 19, 19);
    const double w = width() / 3.0;
    painter.setBrush(theme.scheme.primary);
    painter.drawRoundedRect(QRectF(m_at * w + 3, 3, w - 6, height() - 6), 16, 16);
    theme::TextStyle label = theme.textTheme.labelLarge;
    label.weight = 700;
    for (int i = 0; i < 3; ++i) {
        const QColor ink = i == m_panel.tab() ? theme.scheme.onPrimary : theme.scheme.onSurfaceVariant;
        QRectF box = segment(i);
        if (i == m_pressed) {
            const QPointF c = box.center();
            box = QRectF(c.x() - box.width() * 0.475, c.y() - box.height() * 0.475, box.width() * 0.95,
                         box.height() * 0.95);
        }
        const double textWidth = ui::textSize(label, kLabels[i]).width();
        const double x = box.center().x() - (18 + 6 + textWidth) / 2;
        ui::drawIcon(painter, QRectF(x, box.top(), 18, box.height()), kIcons[i], ink, 18);
        ui::drawText(painter, QRectF(x + 24, box.top(), textWidth + 2, box.height()), label, kLabels[i],
                     Qt::AlignLeft | Qt::AlignVCenter, 1, ink);
    }
}

void TabSwitch::mousePressEvent(QMouseEvent *event)
{
    m_pressed = std::clamp(int(event->position().x() / (width() / 3.0)), 0, 2);
    update();
}

void TabSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // Clamping maps points outside the switch to an end segment, so the rect() test below is what
    // cancels a tap released outside. The comparison is made before m_pressed is cleared.
    const int i = std::clamp(int(event->position().x() / (width() / 3.0)), 0, 2);
    const bool same = i == m_pressed;
    m_pressed = -1;
    update();
    if (same && rect().contains(event->position().toPoint()))
        m_panel.go(i);
}

} // namespace quillmar::emoji
