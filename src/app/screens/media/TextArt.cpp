/*
 * Turns a text look into a font style, a background box or a shadow at a given font size, and
 * measures and draws the result. Measuring and painting share the same style, padding and width
 * limit, so paint() fills the area that sizeOf() reports. A look without a background gets a
 * shadow made by drawing the text into an image, blurring its alpha and tinting it. Padding,
 * corner radius and shadow are fractions of the font size.
 */
#include "screens/media/TextArt.h"

#include "ui/Paint.h"

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quillmar {

namespace {

// What each generic family of the table resolves to on this system (Debian's packages).
struct Substitution {
    const char *generic;
    const char *installed;
};
// The generic names are compared as strings with the families in textFonts(), so a name changed in
// one table must change in the other.
constexpr Substitution kSubstitutions[] = {
    {"serif", "DejaVu Serif"},
    {"monospace", "DejaVu Sans Mono"},
    {"cursive", "Z003"},
    {"casual", "Comic Neue"},
    {"sans-serif-condensed", "Roboto Condensed"},
};

double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// A picture of the text alone, blurred, for its shadow.
QImage blurredAlpha(const QImage &source, double radius)
{
    // Three box blurs of the alpha approximate a Gaussian of sigma ≈ radius ÷ 2.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // At radius 5.4 the box reaches 3 pixels each way, a window of 7 pixels.
    const int box = std::max(1, int(std::lround(radius / 2)));
    const int w = image.width(), h = image.height();
    std::vector<int> line(size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int axis = 0; axis < 2; ++axis) {
            const int count = axis == 0 ? h : w, length = axis == 0 ? w : h;
            for (int n = 0; n < count; ++n) {
                auto pixel = [&](int i) -> QRgb & {
                    return axis == 0 ? reinterpret_cast<QRgb *>(image.scanLine(n))[i]
                                     : reinterpret_cast<QRgb *>(image.scanLine(i))[n];
                };
                // The row or column is copied first, because the loop below overwrites pixels that
                // later windows still have to read.
                for (int i = 0; i < length; ++i)
                    line[size_t(i)] = qAlpha(pixel(i));
                // One sum slides along the line, so the cost per pixel does not grow with the
                // radius. Indices past an end repeat the edge pixel. With box 1 and alphas 0, 90,
                // 0 the sum stays at 90 and each pixel becomes 30.
                int sum = 0;
                for (int i = -box; i <= box; ++i)
                    sum += line[size_t(std::clamp(i, 0, length - 1))];
                for (int i = 0; i < length; ++i) {
                    const int a = sum / (2 * box + 1);
                    pixel(i) = qRgba(0, 0, 0, a);
                    sum += line[size_t(std::clamp(i + box + 1, 0, length - 1))];
                    sum -= line[size_t(std::clamp(i - box, 0, length - 1))];
                }
            }
        }
    }
    return image;
}

} // namespace

const std::array<TextFont, 6> &textFonts()
{
    // TextLook stores an index into this table, so reordering the entries changes the font of
    // existing looks.
    static const std::array<TextFont, 6> fonts{{
        {"Modern", "", 700},
        {"Classic", "serif", 600},
        {"Typewriter", "monospace", 500},
        {"Script", "cursive", 600},
        {"Casual", "casual", 600},
        {"Strong", "sans-serif-condensed", 900},
    }};
    return fonts;
}

void registerTextFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Substitution &s : kSubstitutions)
            QFont::insertSubstitutions(QString::fromLatin1(s.generic), {QString::fromLatin1(s.installed)});
    });
}

QString installedFamilyOf(int font)
{
    const TextFont &entry = textFonts()[size_t(std::clamp(font, 0, 5))];
    for (const Substitution &s : kSubstitutions)
        if (qstrcmp(s.generic, entry.family) == 0)
            return QString::fromLatin1(s.installed);
    // The empty family matches no generic name and so ends here, with the app's text family.
    return theme::fonts::kText;
}

double TextArt::luminance(const QColor &colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

TextArt::Style TextArt::styleOf(const TextLook &look, double size)
{
    registerTextFonts();
    const TextFont &entry = textFonts()[size_t(std::clamp(look.font, 0, 5))];
    Style style;
    // The table's family first, by the installed name it stands for (Qt consults a substitution
    // only after every family of the list has failed), then the emoji families.
    QStringList families = theme::fonts::textFamilies();
    if (*entry.family) {
        families.removeAll(theme::fonts::kText);
        families.prepend(installedFamilyOf(look.font));
    }
    style.text.families = families;
    style.text.size = size;
    style.text.weight = entry.weight;
    style.text.lineHeight = 1.22;
    // On a box filled with the look's colour the text turns near-black or white for contrast: pure
    // yellow has luminance 0.93 and gets dark text, pure red has 0.21 and gets white.
    if (look.background == 1)
        style.text.color = luminance(look.color) > 0.6 ? QColor::fromRgba(0xFF111111) : QColor(Qt::white);
    else
        style.text.color = look.color;
    if (look.background == 0)
        style.shadow = TextShadow{QColor::fromRgba(0x8C000000), QPointF(0, 0.04 * size), 0.18 * size};
    return style;
}

std::optional<TextBox> TextArt::boxOf(const TextLook &look, double size)
{
    if (look.background == 1)
        return TextBox{look.color, 0.34 * size};
    if (look.background == 2)
        return TextBox{QColor::fromRgba(0x99000000), 0.34 * size};
    return std::nullopt;
}

double TextArt::widestOf(double size, double maxWidth)
{
    // Large text may pass maxWidth: at size 40 the limit is about 471 even when maxWidth is 300.
    return std::max(maxWidth, size / 0.085);
}

QSizeF TextArt::sizeOf(const TextLook &look, double size, double maxWidth)
{
    const QPointF pad = paddingOf(size);
    const double wrap = widestOf(size, maxWidth) - 2 * pad.x();
    const Style style = styleOf(look, size);
    // An empty look is measured as one space, so it still takes the height of a line.
    const QSizeF text = ui::textSize(style.text, look.text.isEmpty() ? QStringLiteral(" ") : look.text, wrap, 0);
    return {text.width() + 2 * pad.x(), text.height() + 2 * pad.y()};
}

void TextArt::paint(QPainter &painter, QPointF at, const TextLook &look, double size, double maxWidth)
{
    const QSizeF whole = sizeOf(look, size, maxWidth);
    const QPointF pad = paddingOf(size);
    const Style style = styleOf(look, size);
    const QRectF area(at, whole);
    const QRectF textRect = area.adjusted(pad.x(), pad.y(), -pad.x(), -pad.y());
    const Qt::Alignment align = (look.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto box = boxOf(look, size)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(box->color);
        painter.drawRoundedRect(area, box->radius, box->radius);
    }
    if (style.shadow && !look.text.isEmpty()) {
        // The layer is made in device pixels, so the blur radius is scaled by the same ratio. The
        // margin gives the blur room to spread past the glyphs.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const int margin = int(std::ceil(style.shadow->blur)) + 2;
        QImage layer((textRect.size() + QSizeF(2 * margin, 2 * margin)).toSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter text(&layer);
            ui::drawText(text, QRectF(QPointF(margin, margin), textRect.size()), style.text, look.text, align, 0,
                         Qt::black);
        }
        QImage shadow = blurredAlpha(layer, style.shadow->blur * ratio);
        shadow.setDevicePixelRatio(ratio);
        QPainter tint(&shadow);
        // SourceIn keeps the blurred alpha as a mask and replaces the black: a shadow colour of
        // alpha 140 over coverage 128 comes out at about 70.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), QSizeF(shadow.size()) / ratio), style.shadow->color);
        tint.end();
        // Taking the margin off lines the layer's glyphs up with the text again before the offset
        // moves them. The text itself is drawn afterwards, on top.
        painter.drawImage(textRect.topLeft() - QPointF(margin, margin) + style.shadow->offset, shadow);
    }
    ui::drawText(painter, textRect, style.text, look.text, align, 0);
    painter.restore();
}

TextArt::TextArt(TextLook look, double size, double maxWidth, QWidget *parent)
    : QWidget(parent), m_look(std::move(look)), m_size(size), m_maxWidth(maxWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void TextArt::setLook(const TextLook &look)
{
    m_look = look;
    updateGeometry();
    update();
}

QSize TextArt::sizeHint() const
{
    // toSize() rounds to the nearest pixel, so 100.4 becomes 100; the extra pixel keeps the last
    // fraction from being cut off.
    return sizeOf(m_look, m_size, m_maxWidth).toSize() + QSize(1, 1);
}

void TextArt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_look, m_size, m_maxWidth);
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace quillmar
