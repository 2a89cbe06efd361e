#pragma once
// The tile of a document sent in a message: a round icon (or the progress ring of its download
// or upload, or a retry button), the file's name and its size or state. A tap downloads the file
// when needed and opens it in another program (openOutside: received files open only so).

#include "screens/chat/parts/ContentTile.h"

namespace quillmar::chat {

// The icon that stands for a file, by its MIME type, then by its name's ending.
QString fileIcon(const QString &name, const QString &mime);

class FileContent : public ContentTile {
    Q_OBJECT
public:
    explicit FileContent(ContentTileContext context);

    QSizeF size(double screenWidth) const override;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio) override;
    void release(const QRectF &box, const QPointF &at) override;

    QString name() const;
    std::optional<QString> mime() const;
    // The second line: "Sending…", "No longer available" or the size.
    QString subtitle() const;
    // What the leading element shows: "retry", "ring" or the icon's name.
    QString leading() const;
    bool opening() const { return m_opening; }
    // Finds the file (the local one, else the cache's, downloading it) and opens it.
    QCoro::Task<> open();

private:
    bool have() const;
    double textWidth() const { return 240 - 40 - 10; }
    bool m_opening = false;
};

} // namespace quillmar::chat
