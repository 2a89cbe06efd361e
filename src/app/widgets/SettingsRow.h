#pragma once
// One row of a settings card: a coloured icon tile, the title with an optional subtitle, an
// optional short value at the right, then the trailing control given, or a chevron when the row
// has an action and is not destructive. The whole row is one tap target with a ripple; a row
// without an action is inert (its trailing control stays usable by itself).

#include "widgets/SectionCard.h"

#include <QColor>
#include <QString>

#include <functional>

namespace quillmar::ui {
class Icon;
class Text;
} // namespace quillmar::ui

namespace quillmar::widgets {

class FitText;

struct SettingsRowOptions {
    QString icon;
    QColor color;
    QString title;
    bool fitTitle = false; // one line, scaled down to fit (long links)
    QString subtitle;
    QString value;
    QWidget *trailing = nullptr; // taken over
    std::function<void()> onTap;
    bool destructive = false;
    QString key; // keeps the row's identity in a list whose rows come and go
};

class SettingsRow : public CardRow {
    Q_OBJECT
public:
    static constexpr QRgb kRedLight = 0xFFD92D20;
    static constexpr QRgb kRedDark = 0xFFFF7A7A;

    explicit SettingsRow(SettingsRowOptions options, QWidget *parent = nullptr);

    // 36 % of the screen width, clamped to 84..150.
    static int valueWidthLimit(int screenWidth);
    // The destructive red of the widget's theme.
    static QColor destructiveRed(const QWidget *widget);

    const SettingsRowOptions &options() const { return m_options; }
    QString key() const { return m_options.key; }
    ui::Text *titleText() const { return m_title; }
    FitText *fittedTitle() const { return m_fitTitle; }
    ui::Text *subtitleText() const { return m_subtitle; }
    ui::Text *valueText() const { return m_value; }
    QWidget *trailing() const { return m_options.trailing; }
    ui::Icon *chevron() const { return m_chevron; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void activate() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyColours();
    void limitValue();

    SettingsRowOptions m_options;
    ui::Text *m_title = nullptr;
    FitText *m_fitTitle = nullptr;
    ui::Text *m_subtitle = nullptr;
    ui::Text *m_value = nullptr;
    ui::Icon *m_chevron = nullptr;
};

} // namespace quillmar::widgets
