#pragma once
// Tuning a photo before it becomes a chat background: a large live preview with sample
// messages, a lighting slider (darker to lighter), a blur slider, "Cancel" and "Set as
// background". The page closes with the tuned photo (a BackgroundPhoto in the QVariant), or
// with nothing when the user cancels or goes back. It stores nothing itself.
//
// The sliders hold integer thousandths (-1000..1000 for the lighting, 0..1000 for the blur), so
// the value labels and the snaps read exact numbers.

#include "models/ChatBackground.h"

#include <QWidget>

namespace quillmar {

class BackdropSample;
class Appearance;

namespace ui {
class Slider;
class Text;
}

class PhotoBackgroundScreen : public QWidget {
    Q_OBJECT
public:
    PhotoBackgroundScreen(Appearance *settings, BackgroundPhoto photo, QString path, QWidget *parent = nullptr);

    // The photo as tuned now.
    BackgroundPhoto tuned() const;
    ui::Slider *lighting() const { return m_light; }
    ui::Slider *blur() const { return m_blur; }
    QString lightingLabel() const;
    QString blurLabel() const;

    // The value label of a slider in thousandths: p = x / 10 rounded half away from zero;
    // signed: "As it is", "Darker p%", "Lighter p%"; otherwise "Off" or "p%".
    static QString percent(int thousandths, bool isSigned = false);
    // The snaps: lighting within 40 of the middle and blur below 30 become 0.
    static int snapLight(int thousandths);
    static int snapBlur(int thousandths);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void moved();

    BackgroundPhoto m_photo;
    QString m_path;
    int m_lightValue = 0; // thousandths
    int m_blurValue = 0;
    BackdropSample *m_preview = nullptr;
    ui::Slider *m_light = nullptr;
    ui::Slider *m_blur = nullptr;
    ui::Text *m_lightLabel = nullptr;
    ui::Text *m_blurLabel = nullptr;
};

} // namespace quillmar
