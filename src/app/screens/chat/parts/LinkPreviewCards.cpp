/*
 * Turns messages into link cards for one list by reading the preview cache, and hands out the
 * picture for a laid-out card. A link with no stored answer gives no card at first: `cardFor`
 * starts the request, and `answered` later tells the list to call it again. Pictures follow the
 * same pattern through `pictureFor` and `pictureLoaded`.
 */
#include "screens/chat/parts/LinkPreviewCards.h"

#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "startup/Services.h"
#include "util/LocalAddress.h"

#include <cmath>

namespace quillmar::chat {

LinkCardContext linkCardsFor(Services &services)
{
    return LinkCardContext{.previews = &LinkPreviews::shared(), .api = &services.api(), .photos = &services.photos(),
                           .serviceOrigin = QUrl(apiBase())};
}

// `context` has been moved from by the time `m_previews` is set, so that reads `m_context`, which
// must stay declared first.
LinkPreviewCards::LinkPreviewCards(LinkCardContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context)),
      m_previews(m_context.previews ? m_context.previews : &LinkPreviews::shared())
{
    connect(m_previews, &LinkPreviews::answered, this, [this](const QString &link) {
        // Recorded before the signal goes out, because a listener may call `cardFor` straight away
        // and would otherwise start the same request again.
        if (!m_previews->has(link))
            m_unanswered.insert(link);
        emit answered(link);
    });
    if (m_context.photos)
        connect(m_context.photos, &PhotoLoader::loaded, this, &LinkPreviewCards::pictureLoaded);
}

std::optional<LinkPreviewCards::Card> LinkPreviewCards::cardFor(const ChatMessage &message, double width,
                                                                const QColor &accent, const QColor &textColor)
{
    const std::optional<QString> link = linkIn(message);
    if (!link)
        return std::nullopt;
    if (!m_previews->has(*link)) {
        // Asked once: the cache shares a request in flight; the answer comes through `answered`.
        if (m_context.api && !m_previews->asking(*link) && !m_unanswered.contains(*link))
            m_previews->get(*m_context.api, *link);
        return std::nullopt;
    }
    const LinkPreviewResult info = m_previews->known(*link);
    if (!info)
        return std::nullopt;
    return Card{*link, info->url.isEmpty() ? *link : info->url, layOutLinkCard(*info, width, accent, textColor)};
}

QPixmap LinkPreviewCards::pictureFor(const LinkCardLayout &card, qreal ratio)
{
    if (!card.image || !m_context.photos || card.imageAddress.isEmpty())
        return {};
    if (!mayFetchOutsidePicture(QUrl(card.imageAddress), m_context.serviceOrigin))
        return {};
    // Rounded up so the picture is never short of its place: 58 wide at ratio 1.25 is 72.5, so 73
    // pixels are requested.
    const QSize pixels(int(std::ceil(card.image->width() * ratio)), int(std::ceil(card.image->height() * ratio)));
    QPixmap picture = m_context.photos->photo(card.imageAddress, pixels);
    if (!picture.isNull() && picture.devicePixelRatio() != ratio) {
        // Drawn into the place by device pixels: the loader's picture covers `pixels`.
        picture.setDevicePixelRatio(ratio);
    }
    return picture;
}

} // namespace quillmar::chat
