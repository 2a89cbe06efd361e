#pragma once
// One custom emoji drawn in a square: its animation or picture once the process-wide store has
// it, its fallback text (scaled down, never up, to fit) until then or when it cannot be shown.
// Not a widget: message text places one in its lines and paints it; `changed` asks the owner for
// a repaint. Views of one id share the store's lookup, file and animation (one frame clock).

#include "models/CustomEmojiInfo.h"
#include "theme/Theme.h"

#include <QImage>
#include <QMetaObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace quillmar {
class ApiClient;
class LottieAnimation;
} // namespace quillmar

namespace quillmar::ui {
class LaidText;
}

namespace quillmar::text {

class CustomEmojiView : public std::enable_shared_from_this<CustomEmojiView> {
public:
    CustomEmojiView(QString id, QString fallback, double size, theme::TextStyle style);
    ~CustomEmojiView();
    CustomEmojiView(const CustomEmojiView &) = delete;
    CustomEmojiView &operator=(const CustomEmojiView &) = delete;

    const QString &id() const { return m_id; }
    const QString &fallback() const { return m_fallback; }
    double size() const { return m_size; }
    // The accessible label: the emoji the service names, else the fallback text.
    QString label() const;
    bool showsPicture() const { return !m_image.isNull() || m_animation != nullptr; }
    const std::shared_ptr<LottieAnimation> &animation() const { return m_animation; }

    // Asks the store; without a client the fallback stays for good.
    void start(ApiClient *client);
    void setOnChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    void paint(QPainter &painter, const QRectF &square) const;

    // The pixel width a still picture is decoded at for a square of `size` logical pixels: the
    // size times the pixel ratio when that rounds below 100, else 0 (its own size).
    static int decodeWidth(double size, double devicePixelRatio);
    // The fallback text alone, as drawn while nothing else can be.
    static void paintPlain(QPainter &painter, const QRectF &square, const ui::LaidText &laid,
                           const theme::TextStyle &style);

private:
    void showPicture(const CustomEmojiInfo &info, const QByteArray &bytes);
    void showAnimation(const CustomEmojiInfo &info, std::shared_ptr<LottieAnimation> animation);

    QString m_id;
    QString m_fallback;
    double m_size;
    theme::TextStyle m_style;
    std::shared_ptr<const ui::LaidText> m_plain; // the fallback, laid out when the view is made
    std::function<void()> m_changed;
    std::optional<CustomEmojiInfo> m_info;
    QImage m_image;
    std::shared_ptr<LottieAnimation> m_animation;
    QMetaObject::Connection m_frames;
};

} // namespace quillmar::text
