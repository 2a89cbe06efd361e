#pragma once
// A plain text whose web addresses, e-mail addresses and usernames can be tapped: a bot's "about",
// bios and descriptions. It is the message text's layout with no entities (the links are found
// in the text itself), in the theme's link colour, laid out once per width.

#include "screens/text/MessageText.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillmar::text {

class LinkedText {
public:
    LinkedText(QString text, theme::TextStyle style, QColor linkColor, Qt::Alignment align = Qt::AlignLeft,
               int maxLines = 0);

    const QString &text() const { return m_text; }
    // Lays the text out to `width` (again only when the width changed).
    void layout(double width);
    double height() const { return m_text.isEmpty() ? 0 : m_laid->height(); }
    void paint(QPainter &painter, QPointF at) const;
    // The link under `pos` (relative to the text's top left), as the link opener takes it.
    std::optional<QString> linkAt(QPointF pos) const;

private:
    QString m_text;
    std::unique_ptr<MessageText> m_laid;
    MessageTextState m_state;
    double m_width = -1;
};

} // namespace quillmar::text
