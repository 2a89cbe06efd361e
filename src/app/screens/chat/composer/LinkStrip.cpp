/*
 * Shows a one-link preview strip and looks the preview up when the cache lacks it. setLink()
 * resets the state, takes what the cache knows and, for an unknown link, starts the timer; its
 * timeout leads through fetch() and the coroutine await() to showInfo(), which alone sets
 * visibility. A generation number, raised with each new link, ties an answer to the link it was
 * asked for.
 */
#include "screens/chat/composer/LinkStrip.h"

#include "theme/TextRoles.h"
#include "ui/Button.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"

#include <QCoro/QCoroFuture>
#include <QPainter>
#include <QPointer>

namespace quillmar::chat {

LinkStrip::LinkStrip(QWidget *parent) : QWidget(parent), m_previews(&LinkPreviews::shared())
{
    setObjectName(QStringLiteral("link-strip"));
    setFixedHeight(42); // 8 above the 34 of the bar and texts
    m_close = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Send without the preview"), this);
    m_close->setObjectName(QStringLiteral("link-strip-close"));
    ui::Tooltip::attach(m_close, QStringLiteral("Send without the preview"));
    // The strip only reports the link and stays as it is; it goes when setLink() is given
    // something else.
    connect(m_close, &ui::IconButton::clicked, this, [this] {
        if (m_link)
            emit closed(*m_link);
    });
    m_timer.setSingleShot(true);
    m_timer.setInterval(wait);
    connect(&m_timer, &QTimer::timeout, this, &LinkStrip::fetch);
    hide();
}

void LinkStrip::setSources(ApiClient *api, LinkPreviews *previews)
{
    m_api = api;
    m_previews = previews ? previews : &LinkPreviews::shared();
}

void LinkStrip::setColours(QColor accent, QColor text, QColor close)
{
    m_accent = accent;
    m_text = text;
    m_closeColour = close;
    m_close->setIconColour(close);
    update();
}

void LinkStrip::setLink(const std::optional<QString> &link)
{
    if (link == m_link)
        return;
    // A fresh strip for a new link: the old one's wait and answer no longer count.
    m_link = link;
    ++m_generation;
    m_timer.stop();
    m_info.reset();
    if (m_link) {
        m_info = m_previews->known(*m_link);
        // A link the cache has an entry for is not asked for again, even if that entry holds no
        // preview to show.
        if (!m_previews->has(*m_link))
            m_timer.start();
    }
    showInfo(m_info);
}

void LinkStrip::fetch()
{
    // The timer is started only by setLink(), so if it fires without a client, this link is not
    // asked for later when a client is set.
    if (!m_link || !m_api)
        return;
    startDetached(await(m_previews->get(*m_api, *m_link), m_generation), QStringLiteral("link strip"));
}

// The answer may come after the strip is gone or shows another link. If A was asked for at
// generation 4 and B raised it to 5, A's answer is dropped. The pointer is tested first because
// the generation is read through it.
QCoro::Task<> LinkStrip::await(QFuture<LinkPreviewResult> future, quint64 generation)
{
    QPointer<LinkStrip> self(this);
    const LinkPreviewResult info = co_await future;
    if (!self || self->m_generation != generation)
        co_return;
    self->showInfo(info);
}

void LinkStrip::showInfo(LinkPreviewResult info)
{
    m_info = std::move(info);
    setVisible(m_link && m_info);
    update();
}

QString LinkStrip::shownTitle() const
{
    if (!m_info)
        return {};
    return m_info->title.isEmpty() ? m_info->site : m_info->title;
}

QString LinkStrip::shownDescription() const
{
    if (!m_info)
        return {};
    return m_info->description.isEmpty() ? m_link.value_or(QString()) : m_info->description;
}

void LinkStrip::resizeEvent(QResizeEvent *)
{
    m_close->move(width() - 4 - m_close->width(), 8 + (34 - m_close->height()) / 2);
}

void LinkStrip::paintEvent(QPaintEvent *)
{
    if (!m_info)
        return;
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::drawIcon(painter, QRectF(14, 8 + 6, 22, 22), QStringLiteral("link"), m_accent, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent);
    painter.drawRoundedRect(QRectF(14 + 22 + 12, 8, 2.5, 34), 2, 2);
    // The texts begin at 60.5. On a strip 400 wide with a close button 40 wide they end at 356,
    // which leaves 295.5 for each line.
    const double left = 14 + 22 + 12 + 2.5 + 10;
    const double right = width() - 4 - m_close->width();
    const theme::TextStyle base = theme.textTheme.bodyMedium;
    ui::drawText(painter, QRectF(left, 8, right - left, 17), theme::TextRoles::strongCaption(theme.textTheme).withColor(m_accent),
                 shownTitle(), Qt::AlignLeft | Qt::AlignVCenter, 1);
    ui::drawText(painter, QRectF(left, 8 + 17 + 1, right - left, 18), base.withColor(m_text),
                 shownDescription(), Qt::AlignLeft | Qt::AlignVCenter, 1);
}

} // namespace quillmar::chat
