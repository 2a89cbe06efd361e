#pragma once
// The round, labelled control of the group-live screen's bottom row (microphone, camera, flip
// camera, leave, end for all): a 56 × 56 circle with its icon, a gap of 6 and a label under it,
// shrinking to 0.9 while held. The circle is white while its thing is on and faint white while
// off, or the colour given (leave and end); the icon is black on the white circle and white on
// every other. A new description blends the circle's fill over 180 ms; the icon changes at once.
// A completed tap gives the selection click and then runs the action; a press that ends away
// from the button does neither.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillmar::ui {
class Icon;
class Text;
} // namespace quillmar::ui
namespace quillmar::widgets {
class Pressable;
}

namespace quillmar::live {

struct RoundOptions {
    QString icon;
    QString label;
    bool active = false;
    std::function<void()> onTap;
    std::optional<QColor> color;
};

class Round : public QWidget {
public:
    static constexpr int kCircle = 56;
    static constexpr int kIcon = 26;
    static constexpr int kGap = 6;
    static constexpr double kPressedScale = 0.9;
    static constexpr int kBlendMs = 180;

    explicit Round(RoundOptions options, QWidget *parent = nullptr);

    // The same button with another description (the live screen's rebuild).
    void setOptions(RoundOptions options);
    const RoundOptions &options() const { return m_options; }

    // What a description asks for: the circle's fill and the icon's colour.
    static QColor fillFor(const RoundOptions &options);
    static QColor iconColourFor(const RoundOptions &options);

    // What is drawn now (the fill mid-blend while one runs).
    QColor currentFill() const { return m_fill; }
    ui::Icon *icon() const { return m_icon; }
    ui::Text *label() const { return m_label; }
    widgets::Pressable *pressable() const { return m_pressable; }
    QRect circleRect() const;

private:
    void tapped();

    RoundOptions m_options;
    QColor m_fill;
    QWidget *m_circle;
    ui::Icon *m_icon;
    ui::Text *m_label;
    widgets::Pressable *m_pressable;
    QVariantAnimation *m_blend;
};

} // namespace quillmar::live
