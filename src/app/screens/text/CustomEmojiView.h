#pragma once
// One custom emoji drawn in a square: its picture or animation once the store has it, its
// fallback text (scaled down, never up, to fit) until then or when it cannot be shown. Not a
// widget: message text places one in its lines and paints it; `changed` asks for a repaint.

#include "theme/Theme.h"

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quillmar::text {

class CustomEmojiView {
public:
    CustomEmojiView(QString id, QString fallback, double size, theme::TextStyle style);
    ~CustomEmojiView();
    CustomEmojiView(const CustomEmojiView &) = delete;
    CustomEmojiView &operator=(const CustomEmojiView &) = delete;

    const QString &id() const { return m_id; }
    const QString &fallback() const { return m_fallback; }
    double size() const { return m_size; }

    void setOnChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    void paint(QPainter &painter, const QRectF &square) const;
    // The fallback text alone, as drawn while nothing else can be.
    static void paintPlain(QPainter &painter, const QRectF &square, const QString &fallback,
                           const theme::TextStyle &style);

private:
    QString m_id;
    QString m_fallback;
    double m_size;
    theme::TextStyle m_style;
    std::function<void()> m_changed;
};

} // namespace quillmar::text
