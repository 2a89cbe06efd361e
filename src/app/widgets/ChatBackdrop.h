#pragma once
// The background behind a chat's messages: the background chosen for the chat (or the default
// one without a chat id) through ThemeController. For now it paints the preset's soft diagonal
// gradient, or the photo when one is chosen and can be read; the doodle pattern comes later.

#include "models/ChatBackground.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillmar {

class ThemeController;

class ChatBackdrop : public QWidget {
    Q_OBJECT
public:
    // `settings` may be null: the backdrop then draws the default preset of the brightness.
    ChatBackdrop(ThemeController *settings, BackdropKind kind, std::optional<qint64> chatId = std::nullopt,
                 QWidget *parent = nullptr);

    BackdropKind kind() const { return m_kind; }
    std::optional<qint64> chatId() const { return m_chatId; }
    // What the backdrop draws now, under the brightness of the theme in effect.
    BackgroundChoice choice() const;

    // The two gradient colours of a preset: top-left and bottom-right.
    static std::pair<QColor, QColor> gradientOf(const ChatBackground &preset, BackdropKind kind, bool dark,
                                                const QColor &surface);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage *photoImage(const BackgroundPhoto &photo);

    QPointer<ThemeController> m_settings;
    BackdropKind m_kind;
    std::optional<qint64> m_chatId;
    QString m_photoPath; // the path the cached image was read from
    QImage m_photo;
};

} // namespace quillmar
