#pragma once
// The photos and videos of one album (messages sent together) as one block of rows in a single
// bubble. The rows come from the tiles' shapes (rowsFor), the row heights from the width, and
// each tile behaves like a small photo or video tile: its picture through MediaImage (no gone
// badge: a tap tells), a play badge and length on videos, the upload ring or retry on top, and a
// tap opens the gallery at it. The layout uses the stored dimensions alone, so the block keeps
// its shape while pictures load.

#include "screens/chat/parts/ContentTile.h"
#include "screens/chat/parts/MediaImage.h"

#include <memory>
#include <vector>

namespace quillmar::chat {

// The tiles in each row, top to bottom.
std::vector<int> rowsFor(const std::vector<double> &aspects);
// Width / height of a message's tile, within 0.6 ... 1.9.
double albumAspect(const ChatMessage &message);
// The block's width in a chat `screenWidth` wide: 0.72 of it, at most 320.
double albumWidth(double screenWidth);
// The cells of the tiles, in order, inside a block `width` wide at the origin.
std::vector<QRectF> albumCells(const std::vector<double> &aspects, double width);

class AlbumGrid : public ContentTile {
    Q_OBJECT
public:
    explicit AlbumGrid(ContentTileContext context);
    ~AlbumGrid() override;

    void setMessages(QList<MessagePtr> messages) override;
    QSizeF size(double screenWidth) const override;
    void show() override;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio) override;
    void release(const QRectF &box, const QPointF &at) override;
    QString toolTipAt(const QRectF &box, const QPointF &at) const override;

    std::vector<double> aspects() const;
    MediaImage *image(int index) const;

private:
    int cellAt(const QRectF &box, const QPointF &at) const;
    void paintTile(QPainter &painter, int index, const QRectF &cell, qreal pixelRatio);
    std::vector<std::unique_ptr<MediaImage>> m_images;
    bool m_shown = false;
};

} // namespace quillmar::chat
