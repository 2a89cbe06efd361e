#pragma once
// The tile of a location message: a small map (no gestures: the whole tile is one tap target)
// centred on the point with its pin or live dot, the status line under it, and "Stop sharing"
// for the user's own running share (kept, with its notice, while a stop was refused). A tap
// opens the location screen when the message has a seq. A location the message cannot give
// counts as none: no map.

#include "screens/chat/parts/ContentTile.h"

#include <optional>

namespace quillmar {
struct LiveShare;
namespace chat {

class LocationContent : public ContentTile {
    Q_OBJECT
public:
    explicit LocationContent(ContentTileContext context);

    QSizeF size(double screenWidth) const override;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio) override;
    void release(const QRectF &box, const QPointF &at) override;

    static constexpr double kWidth = 260;
    static constexpr double kMapHeight = 150;

    // Where the stop control sits in a box at the origin; none when it is not offered.
    std::optional<QRectF> stopRect(double width) const;
    // The share "Stop sharing" stops, when it is offered.
    std::optional<LiveShare> stoppable() const;

private:
    std::optional<LocationData> location() const;
    // The user's own live location that runs: room for "Stop sharing" is kept.
    bool reservesStop() const;
    QString line() const;
    double statusHeight(double width) const;
};

} // namespace chat
} // namespace quillmar
