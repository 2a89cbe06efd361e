/*
 * Lets the user set the lighting and blur of one photo on a live preview and hands the result back
 * through the navigator. The sliders and fields count in whole thousandths; `tuned` turns them
 * into the fractions a `BackgroundPhoto` holds. A slider move is first snapped, then stored, and
 * then `moved` brings labels and preview up to date. Nothing is saved here: the caller gets the
 * tuned photo from the route's result, or no value when the user goes back.
 */
#include "screens/backgrounds/PhotoBackgroundScreen.h"

#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/RoundedClip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quillmar {

namespace {

// The caller makes the slider and the value label and keeps its pointers to them; the row's
// layouts take both in as child widgets. `key` becomes the slider's object name.
QWidget *sliderRow(const QString &caption, const QString &key, ui::Slider *slider, ui::Text *value,
                   const QString &leftIcon, const QString &rightIcon)
{
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *captionLine = new QHBoxLayout;
    captionLine->addWidget(new ui::Text(caption, ui::Text::Role::titleSmall), 1);
    value->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    captionLine->addWidget(value);
    column->addLayout(captionLine);
    auto *sliderLine = new QHBoxLayout;
    sliderLine->setSpacing(4);
    auto *left = new ui::Icon(leftIcon, 20);
    auto *right = new ui::Icon(rightIcon, 20);
    sliderLine->addWidget(left);
    slider->setObjectName(key);
    slider->setAccessibleName(caption);
    sliderLine->addWidget(slider, 1);
    sliderLine->addWidget(right);
    column->addLayout(sliderLine);
    return row;
}

} // namespace

PhotoBackgroundScreen::PhotoBackgroundScreen(Appearance *settings, BackgroundPhoto photo, QString path,
                                             QWidget *parent)
    : QWidget(parent), m_photo(std::move(photo)), m_path(std::move(path))
{
    setObjectName(QStringLiteral("photo-background"));
    ui::followTheme(this);
    // Limits the value before scaling, so it always fits the slider: -0.3 becomes -300 and 1.7
    // becomes 1000.
    m_lightValue = int(std::lround(std::clamp(m_photo.light, -1.0, 1.0) * 1000));
    m_blurValue = int(std::lround(std::clamp(m_photo.blur, 0.0, 1.0) * 1000));

    auto *bar = new ui::AppBar(QStringLiteral("Your photo"));
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    bar->setLeading(back);
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });

    // The pattern under the preview is the default of the brightness, whatever is chosen
    // elsewhere.
    const bool dark = theme::themeOf(this).isDark();
    // `tuned()` reads the two slider values, so they must be set before this line.
    m_preview = new BackdropSample(settings, dark ? ChatBackground::darkDefault() : ChatBackground::lightDefault(),
                                   tuned(), m_path, true);
    auto *previewBox = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(16, 8, 16, 0);
    auto *previewFrame = new widgets::RoundedClip(m_preview, 18);
    theme::useChatTheme(previewFrame); // the chat colours of the app's theme
    previewLayout->addWidget(previewFrame, 1);

    m_light = new ui::Slider;
    m_light->setRange(-1000, 1000);
    m_light->setStep(1);
    // The slider's signal is connected only at the end of the constructor, so this neither snaps
    // nor calls `moved`. A stored lighting of 0.02 stays 20 until the user moves the slider.
    m_light->setValue(m_lightValue);
    m_blur = new ui::Slider;
    m_blur->setRange(0, 1000);
    m_blur->setStep(1);
    m_blur->setValue(m_blurValue);
    m_lightLabel = new ui::Text(percent(m_lightValue, true), ui::Text::Role::bodySmall);
    m_blurLabel = new ui::Text(percent(m_blurValue), ui::Text::Role::bodySmall);
    auto *sliders = new QWidget;
    auto *sliderColumn = new QVBoxLayout(sliders);
    sliderColumn->setContentsMargins(20, 14, 20, 4);
    sliderColumn->setSpacing(4);
    sliderColumn->addWidget(sliderRow(QStringLiteral("Lighting"), QStringLiteral("bg-light"), m_light, m_lightLabel,
                                      QStringLiteral("brightness_4"), QStringLiteral("brightness_7")));
    sliderColumn->addWidget(sliderRow(QStringLiteral("Blur"), QStringLiteral("bg-blur"), m_blur, m_blurLabel,
                                      QStringLiteral("blur_off"), QStringLiteral("blur_on")));

    auto *cancel = new ui::Button(ui::Button::Kind::Outlined, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("bg-cancel"));
    auto *set = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Set as background"));
    set->setObjectName(QStringLiteral("bg-set"));
    auto *buttons = new QWidget;
    auto *buttonLine = new QHBoxLayout(buttons);
    buttonLine->setContentsMargins(20, 6, 20, 16);
    buttonLine->setSpacing(12);
    buttonLine->addWidget(cancel, 1);
    buttonLine->addWidget(set, 2);
    connect(cancel, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    // The result travels as a `QVariant`, and the caller accepts it only if it converts to
    // `BackgroundPhoto`. Cancel and the back arrow pop without a value.
    connect(set, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop(QVariant::fromValue(tuned()));
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(previewBox, 1);
    column->addWidget(sliders);
    column->addWidget(buttons);

    connect(m_light, &ui::Slider::valueChanged, this, [this](double value) {
        // A move to 25 snaps to 0, so the slider is set to 0 and this handler runs again with 0,
        // which is stored. It ends there because snapping a snapped value changes nothing.
        const int snapped = snapLight(int(std::lround(value)));
        if (snapped != int(std::lround(value))) {
            m_light->setValue(snapped); // comes back here with the snapped value
            return;
        }
        m_lightValue = snapped;
        moved();
    });
    connect(m_blur, &ui::Slider::valueChanged, this, [this](double value) {
        // Works as for the lighting, but snaps only near the lower end: 29 becomes 0 and 30 stays.
        const int snapped = snapBlur(int(std::lround(value)));
        if (snapped != int(std::lround(value))) {
            m_blur->setValue(snapped);
            return;
        }
        m_blurValue = snapped;
        moved();
    });
}

BackgroundPhoto PhotoBackgroundScreen::tuned() const
{
    return BackgroundPhoto{m_photo.file, m_lightValue / 1000.0, m_blurValue / 1000.0};
}

QString PhotoBackgroundScreen::lightingLabel() const { return m_lightLabel->text(); }
QString PhotoBackgroundScreen::blurLabel() const { return m_blurLabel->text(); }

// Reads the stored values and not the sliders, so they must be written before the call. The theme
// is asked again each time, so the pattern under the photo fits the one now in effect.
void PhotoBackgroundScreen::moved()
{
    m_lightLabel->setText(percent(m_lightValue, true));
    m_blurLabel->setText(percent(m_blurValue));
    const bool dark = theme::themeOf(this).isDark();
    m_preview->set(dark ? ChatBackground::darkDefault() : ChatBackground::lightDefault(), tuned(), m_path);
}

// The negative branch rounds the positive amount and then turns the sign, since integer division
// cuts towards zero: -45 gives -(50 / 10) = -5 and -44 gives -4, just as 45 gives 5 and 44 gives
// 4.
QString PhotoBackgroundScreen::percent(int thousandths, bool isSigned)
{
    // x × 100 rounded, halves away from zero, in whole numbers: thousandths / 10.
    const int p = thousandths >= 0 ? (thousandths + 5) / 10 : -((-thousandths + 5) / 10);
    if (isSigned) {
        if (p == 0)
            return QStringLiteral("As it is");
        // The word carries the sign, so the number is shown positive: -300 reads "Darker 30%".
        return p < 0 ? QStringLiteral("Darker %1%").arg(-p) : QStringLiteral("Lighter %1%").arg(p);
    }
    return p == 0 ? QStringLiteral("Off") : QStringLiteral("%1%").arg(p);
}

// Makes the neutral middle easy to hit: -39 to 39 become 0, while -40 and 40 stay.
int PhotoBackgroundScreen::snapLight(int thousandths) { return std::abs(thousandths) < 40 ? 0 : thousandths; }
int PhotoBackgroundScreen::snapBlur(int thousandths) { return thousandths < 30 ? 0 : thousandths; }

void PhotoBackgroundScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
