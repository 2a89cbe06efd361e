#pragma once
// Link previews: what the service found at a link (`LinkPreviewInfo`), the process-wide cache
// that asks for each link once (`LinkPreviews`), and the card a bubble paints under its text
// (`LinkCardLayout`, a painted part of the row's kept layout: no widget).
//
// The cache shares one request per link: every caller while it runs gets the same QFuture (a
// QCoro task cannot be awaited twice). An error answer of the service, a network failure or a
// time-out is remembered as "no preview" for the life of the process, so a card that failed once
// stays empty without asking again; any other failure stores nothing and the next caller asks
// again. At most 400 links are kept, the first stored going first (reading does not refresh).

#include "models/ChatMessage.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace quillmar {

class ApiClient;

struct LinkPreviewInfo {
    QString url;
    QString site;
    QString title;
    QString description;
    std::optional<QString> image; // absolute
    std::optional<qint64> imageW;
    std::optional<qint64> imageH;
    bool big = false;

    // None for an answer with neither title, description nor image. Keys of the wrong type count
    // as absent.
    static std::optional<LinkPreviewInfo> fromJson(const QJsonObject &json);
    // image_w / image_h within [1.0, 2.4] when both are known and the height is at least 1; else 1.91.
    double aspect() const;
    // Shown large: `big` with an image.
    bool large() const { return big && image.has_value(); }
    bool operator==(const LinkPreviewInfo &) const = default;
};

using LinkPreviewResult = std::optional<LinkPreviewInfo>;

class LinkPreviews : public QObject {
    Q_OBJECT
public:
    static constexpr int maxKnown = 400;

    // The cache of the process.
    static LinkPreviews &shared();
    explicit LinkPreviews(QObject *parent = nullptr);
    ~LinkPreviews() override;

    // The link's preview or none; never fails. A stored answer completes at once; a request in
    // flight for the link is shared.
    QFuture<LinkPreviewResult> get(ApiClient &api, const QString &link);
    // The stored preview; none when not stored or stored as having none.
    LinkPreviewResult known(const QString &link) const;
    // Whether an answer (a preview or none) is stored for the link.
    bool has(const QString &link) const { return m_known.contains(link); }
    bool asking(const QString &link) const { return m_asking.contains(link); }
    int size() const { return int(m_known.size()); }

Q_SIGNALS:
    // An answer for the link was stored (or the request ended without storing one).
    void answered(const QString &link);

private:
    QCoro::Task<> ask(ApiClient &api, QString link, std::shared_ptr<QPromise<LinkPreviewResult>> promise);
    void store(const QString &link, const LinkPreviewResult &result);

    QHash<QString, LinkPreviewResult> m_known;
    std::deque<QString> m_order; // insertion order of m_known's keys
    QHash<QString, QFuture<LinkPreviewResult>> m_asking;
};

namespace chat {

// A message's link: the first "http://", "https://" or "www." address of its text up to white
// space, "<" or ">", less one run of trailing ".,;:!?)]"; else the url of its first "text_link"
// entity; else none.
std::optional<QString> linkIn(const ChatMessage &message);
// The link a message's card shows: linkIn of a text message that is not deleted, carries no media
// and does not say "no_preview"; none for any other.
std::optional<QString> cardLinkIn(const ChatMessage &message);

// The card laid out to a width: its texts, the image's place and its height. Positions are
// relative to the card box's top left (the 6 pixels of space above the box are not part of it).
struct LinkCardLayout {
    struct Line {
        std::shared_ptr<const ui::LaidText> text;
        QRectF rect;
        QColor colour;
    };
    double width = 0;
    double height = 0;
    bool large = false;
    std::optional<QRectF> image; // none without an image
    std::vector<Line> lines;     // site, title, description: those that are not empty
    QString imageAddress;
    QPainterPath shape; // the box's rounded outline
    QPainterPath bar;   // the accent bar: the outline's left 3 pixels

    static constexpr double spaceAbove = 6;
    static constexpr double smallImage = 58;
};

LinkCardLayout layOutLinkCard(const LinkPreviewInfo &info, double width, const QColor &accent,
                              const QColor &textColor);
// The box filled with the accent at 10 %, the 3-pixel accent bar on the left, radius 6 clipping
// the contents; the image cover-fitted in its place (the place stays empty while `picture` is null).
void paintLinkCard(QPainter &painter, const QPointF &topLeft, const LinkCardLayout &card, const QColor &accent,
                   const QPixmap &picture);

} // namespace chat
} // namespace quillmar
