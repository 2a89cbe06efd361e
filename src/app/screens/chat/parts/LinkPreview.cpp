/*
 * Finds the link of a message, fetches its preview once and turns the answer into a painted card.
 * linkIn() and cardLinkIn() choose the address, and LinkPreviews::get() answers from memory, joins
 * a request already running or starts one through ask(). The layout step measures texts and shapes
 * for a given width, and the painting step only draws that result, with the picture if it has
 * arrived. The link string is the key throughout, in the stored answers as in the running
 * requests.
 */
#include "screens/chat/parts/LinkPreview.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "models/TextEntity.h"
#include "screens/chat/list/MessageRules.h"
#include "theme/TextRoles.h"
#include "util/Detached.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QPainter>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

QString textOf(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

std::optional<qint64> truncatedOf(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    // A number sent as a string is refused. Fractions are cut, so 640.9 gives 640, and the bound
    // of 1e15 keeps the conversion to qint64 defined and the value exact.
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || std::abs(number) > 1e15)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<LinkPreviewInfo> LinkPreviewInfo::fromJson(const QJsonObject &json)
{
    LinkPreviewInfo info;
    info.url = textOf(json, "url");
    info.site = textOf(json, "site");
    info.title = textOf(json, "title");
    info.description = textOf(json, "description");
    const QString image = textOf(json, "image");
    if (!image.isEmpty())
        info.image = absoluteUrl(image);
    info.imageW = truncatedOf(json, "image_w");
    info.imageH = truncatedOf(json, "image_h");
    info.big = json.value(QLatin1String("big")).toBool(false);
    // A card needs a title, a description or an image; a site name or address alone counts as no
    // preview.
    if (info.title.isEmpty() && info.description.isEmpty() && !info.image)
        return std::nullopt;
    return info;
}

double LinkPreviewInfo::aspect() const
{
    // The range holds odd pictures to a usable shape: 800 by 1200 gives 0.67 and becomes 1.0, 3000
    // by 1000 gives 3 and becomes 2.4. Requiring a height of at least 1 also rules out a division
    // by zero.
    if (imageW && imageH && *imageH >= 1)
        return std::clamp(double(*imageW) / double(*imageH), 1.0, 2.4);
    return 1.91;
}

LinkPreviews &LinkPreviews::shared()
{
    static LinkPreviews *previews = new LinkPreviews(); // for the life of the process
    return *previews;
}

LinkPreviews::LinkPreviews(QObject *parent) : QObject(parent) {}
LinkPreviews::~LinkPreviews() = default;

// An empty result stands both for a link not asked about yet and for one known to have no preview.
LinkPreviewResult LinkPreviews::known(const QString &link) const { return m_known.value(link); }

QFuture<LinkPreviewResult> LinkPreviews::get(ApiClient &api, const QString &link)
{
    // Looked up by iterator rather than by value, because a stored empty result is an answer too
    // and must not start another request.
    if (const auto it = m_known.constFind(link); it != m_known.constEnd())
        return QtFuture::makeReadyFuture(LinkPreviewResult(*it));
    if (const auto it = m_asking.constFind(link); it != m_asking.constEnd())
        return *it;
    auto promise = std::make_shared<QPromise<LinkPreviewResult>>();
    promise->start();
    QFuture<LinkPreviewResult> future = promise->future();
    // Entered before the request starts, as ask() removes the entry at its end: if it finished at
    // once, a later insert would leave an entry that is never cleared.
    m_asking.insert(link, future);
    startDetached(ask(api, link, promise), QStringLiteral("LinkPreviews.get"));
    return future;
}

QCoro::Task<> LinkPreviews::ask(ApiClient &api, QString link, std::shared_ptr<QPromise<LinkPreviewResult>> promise)
{
    const QPointer<LinkPreviews> self(this);
    LinkPreviewResult result;
    bool remember = false;
    try {
        const QJsonObject answer = co_await api.linkPreview(link);
        result = LinkPreviewInfo::fromJson(answer);
        // An answer without usable content is remembered as well, so such a link is not requested
        // again while its entry is kept.
        remember = true;
    } catch (const ApiException &) {
        // The service's error answer, a network failure or a time-out: no preview for good.
        result.reset();
        remember = true;
    } catch (const std::exception &) {
        result.reset(); // nothing stored: the next caller asks again
    }
    // After the wait, members may be touched only if the cache still exists; the promise is shared
    // and stays valid either way.
    if (!self) {
        // The cache went away meanwhile (a test's own): its callers still get the answer.
        promise->addResult(result);
        promise->finish();
        co_return;
    }
    if (remember)
        store(link, result);
    // Storing and removing come before the promise is finished, so a caller who asks again on
    // getting the result finds the stored answer, or starts anew if nothing was stored.
    m_asking.remove(link);
    promise->addResult(result);
    promise->finish();
    emit answered(link);
}

void LinkPreviews::store(const QString &link, const LinkPreviewResult &result)
{
    // Each link stands in the order once, which keeps both containers in step. Storing a link
    // again replaces its answer but not its age, and the oldest entries go first when the limit is
    // passed.
    if (!m_known.contains(link))
        m_order.push_back(link);
    m_known.insert(link, result);
    while (int(m_known.size()) > maxKnown && !m_order.empty()) {
        m_known.remove(m_order.front());
        m_order.pop_front();
    }
}

namespace chat {

// An address written in the text wins over one hidden behind a text link, which is looked for only
// when the text has none.
std::optional<QString> linkIn(const ChatMessage &message)
{
    static const QRegularExpression pattern(QStringLiteral("(?:https?://|www\\.)[^\\s<>]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailing(QStringLiteral("[.,;:!?)\\]]+$"));
    const QRegularExpressionMatch match = pattern.match(message.text);
    if (match.hasMatch()) {
        QString found = match.captured(0);
        // Punctuation after an address is taken as part of the sentence: a match ending in a
        // bracket and a full stop loses both.
        found.remove(trailing);
        return found;
    }
    if (message.extra) {
        const QJsonValue entities = message.extra->value(QLatin1String("entities"));
        if (entities.isArray())
            for (const QJsonValue &entry : entities.toArray()) {
                const QJsonObject entity = entry.toObject();
                if (entry.isObject() && entity.value(QLatin1String("type")).toString() == QLatin1String("text_link") &&
                    entity.value(QLatin1String("url")).isString())
                    return entity.value(QLatin1String("url")).toString();
            }
    }
    return std::nullopt;
}

std::optional<QString> cardLinkIn(const ChatMessage &message)
{
    // Only plain text messages that are not deleted get a card; media, a local file or the
    // sender's no_preview mark rule it out.
    if (message.deleted || message.kind != QLatin1String("text") || message.media || message.local)
        return std::nullopt;
    if (message.extra && message.extra->value(QLatin1String("no_preview")).toBool(false))
        return std::nullopt;
    std::optional<QString> link = linkIn(message);
    // linkIn() can return an empty string when a text link entity carries an empty url.
    if (link && link->isEmpty())
        return std::nullopt; // a card needs an address
    return link;
}

LinkCardLayout layOutLinkCard(const LinkPreviewInfo &info, double width, const QColor &accent, const QColor &textColor)
{
    constexpr double left = 9, top = 6, right = 8, bottom = 8, gap = 8, largeGap = 7;
    LinkCardLayout card;
    card.width = width;
    card.large = info.large();
    const bool smallImage = info.image && !card.large;
    // The lower bounds keep the widths positive for very narrow cards. At a width of 320, 303
    // remain inside, and a small image takes its side and the 8 px gap from the text.
    const double inner = std::max(1.0, width - left - right);
    const double textWidth = std::max(1.0, smallImage ? inner - gap - LinkCardLayout::smallImage : inner);
    const theme::TextStyle base = theme::ChatType::message(textColor);
    double y = top;
    const auto add = [&](const QString &text, const theme::TextStyle &style, int maxLines, const QColor &colour,
                         double above) {
        // Empty texts take no space, and the gap above applies only after an earlier line, so a
        // card with just a description starts at the top margin.
        if (text.isEmpty())
            return;
        if (!card.lines.empty())
            y += above;
        auto laid = ui::layText(style, text, textWidth, maxLines);
        card.lines.push_back({laid, QRectF(left, y, textWidth, laid->height()), colour});
        y += laid->height();
    };
    add(info.site, theme::ChatRoles::quote(textColor).withWeight(600), 1, accent, 0);
    add(info.title, theme::ChatRoles::cardTitle(textColor), 2, textColor, 0);
    QColor description = textColor;
    description.setAlphaF(float(description.alphaF() * 0.85));
    add(info.description, theme::ChatRoles::quote(textColor).withLineHeight(1.32), card.large ? 6 : 8, description, 1);
    const double texts = y - top;
    if (info.image)
        card.imageAddress = *info.image;
    if (card.large) {
        const double imageTop = top + (card.lines.empty() ? 0 : texts + largeGap);
        // The image's height follows from the inner width: 303 px at the default 1.91 gives about
        // 159 px. Without texts it moves up to the top margin.
        card.image = QRectF(left, imageTop, inner, inner / info.aspect());
        card.height = card.image->bottom() + bottom;
    } else if (smallImage) {
        card.image = QRectF(left + inner - LinkCardLayout::smallImage, top, LinkCardLayout::smallImage,
                            LinkCardLayout::smallImage);
        // The taller of the text block and the image sets the height, so neither runs out of the
        // card.
        card.height = top + std::max(texts, LinkCardLayout::smallImage) + bottom;
    } else {
        card.height = top + texts + bottom;
    }
    // Made once with the layout: painting fills them without a clip (a clip path is costly).
    card.shape = ui::roundedRect(QRectF(0, 0, card.width, card.height), 6);
    QPainterPath strip;
    strip.addRect(QRectF(0, 0, 3, card.height));
    // Cutting the strip from the card's own shape gives the accent bar the same rounded corners on
    // the left.
    card.bar = card.shape.intersected(strip);
    return card;
}

void paintLinkCard(QPainter &painter, const QPointF &topLeft, const LinkCardLayout &card, const QColor &accent,
                   const QPixmap &picture)
{
    painter.save();
    painter.translate(topLeft);
    painter.setPen(Qt::NoPen);
    QColor tint = accent;
    tint.setAlphaF(float(accent.alphaF() * 0.10));
    painter.fillPath(card.shape, tint);
    painter.fillPath(card.bar, accent);
    for (const LinkCardLayout::Line &line : card.lines)
        line.text->draw(painter, line.rect, Qt::AlignLeft | Qt::AlignTop, line.colour);
    if (card.image && !picture.isNull()) {
        // Cover-fitted: the picture scaled to cover its place, centred, drawn as the brush of the
        // place's rounded shape.
        const QRectF place = *card.image;
        const QSizeF source = picture.deviceIndependentSize();
        // The larger ratio covers the place: a 200 by 100 picture in a 100 by 100 place keeps
        // scale 1 and loses 50 px at each side.
        const double scale = std::max(place.width() / source.width(), place.height() / source.height());
        const QSizeF shown = source * scale;
        QTransform transform;
        transform.translate(place.center().x() - shown.width() / 2, place.center().y() - shown.height() / 2);
        // The brush works in the picture's own pixels, so the scale is divided by its pixel ratio;
        // a picture of ratio 2 would otherwise come out twice too large.
        transform.scale(scale / picture.devicePixelRatio(), scale / picture.devicePixelRatio());
        QBrush brush(picture);
        brush.setTransform(transform);
        painter.setBrush(brush);
        painter.drawPath(ui::roundedRect(place, 6));
    }
    painter.restore();
}

} // namespace chat
} // namespace quillmar
