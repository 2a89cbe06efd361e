#pragma once
// Texts written on a picture in the editor: how one looks (`TextLook`), the six fonts, the style
// and the background box a look gives at a font size, and `TextArt`, which draws a look at a size
// within a wrapping width (the stage draws its items with it; the entry page types in the same
// style and box).

#include "theme/Theme.h"

#include <QColor>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace quillmar {

// How a text looks. The entry page edits a copy; the item changes only when the page closes.
struct TextLook {
    QString text;
    QColor color = Qt::white;
    int font = 0;       // into textFonts(), 0..5
    int background = 0; // 0 none, 1 filled in the colour, 2 dark
    Qt::Alignment align = Qt::AlignHCenter;

    TextLook copy() const { return *this; }
    bool operator==(const TextLook &) const = default;
};

// The fonts: the name on its chip, the family asked for ("" is the app's own family) and the weight.
struct TextFont {
    const char *name;
    const char *family;
    int weight;
};
const std::array<TextFont, 6> &textFonts();
// The installed family each generic family resolves to, registered as font substitutions of the
// process once (the system's font configuration is left alone).
void registerTextFonts();
// The installed family a font of the table resolves to.
QString installedFamilyOf(int font);

struct TextShadow {
    QColor color;
    QPointF offset;
    double blur = 0;
};

struct TextBox {
    QColor color;
    double radius = 0;
};

class TextArt : public QWidget {
    Q_OBJECT
public:
    struct Style {
        theme::TextStyle text;
        std::optional<TextShadow> shadow;
    };
    // The style of `look` at font size `size`.
    static Style styleOf(const TextLook &look, double size);
    // The background box of `look` at `size`, or none.
    static std::optional<TextBox> boxOf(const TextLook &look, double size);
    // The inner spacing around the text inside its box.
    static QPointF paddingOf(double size) { return {0.42 * size, 0.2 * size}; }
    // The widest the whole (box included) may be: max(maxWidth, size ÷ 0.085).
    static double widestOf(double size, double maxWidth);
    // The relative luminance of a colour, 0 (black) to 1 (white).
    static double luminance(const QColor &colour);

    // The size the whole takes, and painting it with its top left corner at `at`.
    static QSizeF sizeOf(const TextLook &look, double size, double maxWidth);
    static void paint(QPainter &painter, QPointF at, const TextLook &look, double size, double maxWidth);

    TextArt(TextLook look, double size, double maxWidth, QWidget *parent = nullptr);
    void setLook(const TextLook &look);
    const TextLook &look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLook m_look;
    double m_size;
    double m_maxWidth;
};

// Counts user-perceived characters (grapheme clusters).
int graphemeCount(const QString &text);

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::TextLook)
