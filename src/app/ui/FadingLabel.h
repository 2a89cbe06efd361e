#pragma once
// A one-line caption for a button: a caption that fits is centred; one that is too long starts at
// the left edge and fades out towards the right edge in place of an ellipsis. Always laid out and
// faded left to right, whatever the ambient direction.
//
// `FadingCaption` is the layout object, for captions painted as parts of a cached row (inline
// keyboard tiles): one QTextLayout per text, style and text scale, built at first use and kept
// until one of them changes. An overflowing caption is painted into an offscreen image at the
// device pixel ratio and faded there with a destination-in gradient; one that fits is drawn
// directly. `FadingLabel` is the widget form (a reply keyboard's keys), its accessible name the
// caption.

#include "theme/Theme.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;
class QTextLayout;

namespace quillmar::ui {

class FadingCaption {
public:
    static constexpr double defaultFade = 26;

    explicit FadingCaption(QString text = {}, theme::TextStyle style = {}, double scale = 1.0,
                           double fade = defaultFade);
    ~FadingCaption();
    FadingCaption(const FadingCaption &) = delete;
    FadingCaption &operator=(const FadingCaption &) = delete;

    // Each stores a different value and drops the kept layout; an equal value does nothing.
    // True when the value changed.
    bool setText(const QString &text);
    bool setStyle(const theme::TextStyle &style);
    bool setScale(double scale);

    const QString &text() const { return m_text; }
    const theme::TextStyle &style() const { return m_style; }
    double scale() const { return m_scale; }
    double fade() const { return m_fade; }

    // The caption's width and height on one line, without a width limit.
    double textWidth() const;
    double textHeight() const;
    // (ceil(textWidth), textHeight): the widest the caption asks for.
    QSizeF naturalSize() const;
    // More than half a pixel wider than `width`.
    bool overflows(double width) const { return textWidth() > width + 0.5; }
    // The fade's length on a label `width` wide: `fade` at least 8 and at most half the width
    // (on labels under 16 wide half the width wins). The fade spans 1.4 times that.
    static double fadeLength(double width, double fade = defaultFade);

    // Paints the caption in `rect`: centred when it fits, else from the left edge fading out over
    // the last 1.4 × fadeLength pixels; vertically centred either way.
    void paint(QPainter &painter, const QRectF &rect) const;

    // Layouts built since this caption was made.
    quint64 layoutCount() const { return m_layouts; }

private:
    const QTextLayout &laid() const;
    void reset();

    QString m_text;
    theme::TextStyle m_style;
    double m_scale = 1.0;
    const double m_fade;
    mutable std::unique_ptr<QTextLayout> m_laid;
    mutable double m_width = 0;
    mutable double m_height = 0;
    mutable double m_baseline = 0;
    mutable quint64 m_layouts = 0;
};

class FadingLabel : public QWidget {
    Q_OBJECT
public:
    explicit FadingLabel(QString text = {}, theme::TextStyle style = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setStyle(const theme::TextStyle &style);
    // The text scale: the caption's type sizes are multiplied by it. The label takes the app's
    // (platform/TextScale.h) and follows it.
    void setTextScale(double scale);
    QString text() const { return m_caption.text(); }
    const FadingCaption &caption() const { return m_caption; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    FadingCaption m_caption;
};

} // namespace quillmar::ui
