#pragma once
// Laid-out texts kept by what they were laid out from (the text, its style's font, the width, the
// line limit and the alignment), the least recently used going first once more than `capacity`
// are kept. The kit's free text functions (layText, textSize, drawText) use one for the process;
// a view that keeps texts per row, and lets them go with the row, holds small ones of its own.

#include "ui/Paint.h"

#include <memory>

namespace quillmar::ui {

class TextCache {
public:
    explicit TextCache(int capacity);
    ~TextCache();
    TextCache(const TextCache &) = delete;
    TextCache &operator=(const TextCache &) = delete;

    // As layText, textSize and drawText, from this cache.
    std::shared_ptr<const LaidText> lay(const theme::TextStyle &style, const QString &text, double width,
                                        int maxLines = 1, Qt::Alignment align = Qt::AlignLeft);
    QSizeF size(const theme::TextStyle &style, const QString &text, double maxWidth = 0, int maxLines = 1);
    void draw(QPainter &painter, const QRectF &rect, const theme::TextStyle &style, const QString &text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int maxLines = 1, QColor colour = {});

    int count() const;
    void clear();

private:
    struct Entries;
    std::unique_ptr<Entries> m_entries;
};

} // namespace quillmar::ui
