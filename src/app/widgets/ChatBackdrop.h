#pragma once
// The background behind a chat's messages: the doodle pattern of the preset that applies and,
// when a photo applies, the photo over it. Which preset and photo apply comes from
// Appearance (for the brightness in effect and, with a chat id, that chat's own choice);
// previews fix them instead. The doodles are drawn once into a transparent layer per painter
// fields and pixel ratio, covering the size rounded up, so a smaller size and most resizes reuse
// it; a large layer on screen is drawn on a worker thread while the gradient shows alone, so the
// window never waits for it. The gradient and that layer are put together into a pixmap per size,
// so scrolling over the backdrop or a settings change that leaves it alike costs a copy of that
// pixmap at most.
//
// `BackdropSample` is a backdrop with three mock message bubbles over it, the picker's preview.
// `botButtonsFill` is the fill a bot message's inline buttons get over the backdrop.

#include "models/ChatBackground.h"
#include "widgets/BackdropPainter.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillmar {

class PhotoBackdrop;
class Appearance;

class ChatBackdrop : public QWidget {
    Q_OBJECT
public:
    // `settings` may be null: the backdrop then draws the default preset of the brightness.
    ChatBackdrop(Appearance *settings, BackdropKind kind, std::optional<qint64> chatId = std::nullopt,
                 QWidget *parent = nullptr);
    ~ChatBackdrop() override;

    BackdropKind kind() const { return m_kind; }
    std::optional<qint64> chatId() const { return m_chatId; }

    // Fixes what a preview draws: with a preset no settings are consulted; a photo draws once a
    // path is known (given, or the settings' path of the photo).
    void setPreview(const ChatBackground *background, std::optional<BackgroundPhoto> photo = std::nullopt,
                    std::optional<QString> path = std::nullopt);

    // What the backdrop draws now, under the brightness of the theme in effect.
    BackgroundChoice choice() const;
    struct Resolved {
        const ChatBackground *background = nullptr;
        std::optional<BackgroundPhoto> photo;
        std::optional<QString> path;
    };
    Resolved resolved() const;

    // The two gradient colours of a preset: top-left and bottom-right.
    static std::pair<QColor, QColor> gradientOf(const ChatBackground &preset, BackdropKind kind, bool dark,
                                                const QColor &surface);

    // How many times the doodles have been drawn (for checks of the caching).
    int patternRenders() const { return m_patternRenders; }
    // Whether the doodles of what is drawn now are in the shown picture (false while a worker
    // still draws them).
    bool patternReady() const;
    // The photo layer while a photo applies.
    PhotoBackdrop *photoLayer() const { return m_photo; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    BackdropPainter painterNow() const;
    // Takes the current settings and theme; repaints only when what is drawn changes.
    void refresh();
    void syncPhoto(const Resolved &now);

    QPointer<Appearance> m_settings;
    BackdropKind m_kind;
    std::optional<qint64> m_chatId;
    bool m_fixed = false;
    const ChatBackground *m_background = nullptr;
    std::optional<BackgroundPhoto> m_fixedPhoto;
    std::optional<QString> m_fixedPath;

    // Keeps the doodle layer fit for `painter` at `size`: drawn here when small or off screen,
    // else started on a worker (once per fields and cover).
    void ensureDoodles(const BackdropPainter &painter, QSize size, qreal dpr);
    bool doodlesFit(const BackdropPainter &painter, QSize size, qreal dpr) const;

    struct DoodleLayer {
        QImage image; // transparent, `cover` logical pixels at `dpr`
        std::optional<BackdropPainter> fields;
        QSize cover;
        qreal dpr = 1;
        int serial = 0;
    };
    DoodleLayer m_doodles;
    int m_doodleJob = 0;        // serial of the worker's layer still being drawn; 0: none
    DoodleLayer m_jobFor;       // what that worker draws (without the image)
    int m_nextSerial = 0;

    std::optional<BackdropPainter> m_painter; // the fields the pixmap was put together with
    int m_composedLayer = -1;                 // serial of the layer in it; 0: the gradient alone
    QPixmap m_pattern;
    int m_patternRenders = 0;
    PhotoBackdrop *m_photo = nullptr;
    QPixmap m_photoPixmap;
    qint64 m_photoPixmapKey = 0;
    double m_photoPixmapLight = 0;
};

// A backdrop preview of kind person with three mock bubbles: with texts when `big`, as short
// bars otherwise.
class BackdropSample : public QWidget {
    Q_OBJECT
public:
    BackdropSample(Appearance *settings, const ChatBackground &background,
                   std::optional<BackgroundPhoto> photo, std::optional<QString> path, bool big,
                   QWidget *parent = nullptr);
    void set(const ChatBackground &background, std::optional<BackgroundPhoto> photo, std::optional<QString> path);
    ChatBackdrop *backdrop() const { return m_backdrop; }
    bool big() const { return m_big; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ChatBackdrop *m_backdrop;
    QWidget *m_bubbles;
    bool m_big;
};

// The fill of a bot message's inline buttons: the theme's inline fill in the dark theme; over a
// photo chosen for the light theme black at 0x66; otherwise black at 0.24. Groups and channels
// pass no chat id.
QColor botButtonsFill(const QWidget *context, const Appearance *settings, std::optional<qint64> chatId);

} // namespace quillmar
