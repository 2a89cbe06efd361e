#pragma once
// One sticker pack as a grid of four columns. Someone else's pack can be added to the user's
// packs or removed from them; the user's own pack takes stickers from pictures (one emoji for the
// lot), loses single stickers by a long press or a right click, and can be deleted. Every change
// runs as one busy action at a time: a thin bar shows, the controls that start changes rest, and
// a failure says why in a notice.
//
// Picked pictures are copies in the outbox: each is cleaned away once it went up or failed, and
// so is every picture that never will (past the first 20, after a failed step, or when the
// screen closed before the uploads began). Uploads that began go on after the screen closes.

#include "models/StickerSetInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {

class LocalAttachment;
class Services;

namespace ui {
class AppBar;
class Button;
class IconButton;
class Progress;
class ScrollPage;
class Text;
} // namespace ui

class StickerSetScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QStringList kEmoji{
        QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"), QStringLiteral("😮"),
        QStringLiteral("😢"), QStringLiteral("🙏"), QStringLiteral("🔥"), QStringLiteral("👏"),
        QStringLiteral("🎉"), QStringLiteral("🤩"), QStringLiteral("😁"), QStringLiteral("💯"),
        QStringLiteral("🤔"), QStringLiteral("😡"), QStringLiteral("👎"), QStringLiteral("🥰"),
    };
    static inline const QString kFallbackEmoji = QStringLiteral("🙂");
    static constexpr int kColumns = 4;
    static constexpr int kTile = 72;
    static constexpr int kMaxPictures = 20;
    static inline const QString kHint = QStringLiteral("Tap + to add pictures. Long-press a sticker to remove it.");

    StickerSetScreen(Services &services, QString setId, QWidget *parent = nullptr);

    QString setId() const { return m_setId; }
    const std::optional<StickerSetInfo> &pack() const { return m_pack; }
    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

    ui::AppBar &bar() const { return *m_bar; }
    // The title bar's menu of the user's own pack (hidden otherwise).
    ui::IconButton *menuButton() const { return m_menu; }
    // What the body shows now (null when not shown).
    ui::Progress *busyBar() const { return m_busyBar; }
    ui::Button *installButton() const { return m_install; }
    QWidget *addTile() const { return m_add; }
    const QList<QWidget *> &stickerTiles() const { return m_tiles; }
    ui::Text *messageText() const { return m_message; }

    QCoro::Task<> load();
    QCoro::Task<> addStickers();
    QCoro::Task<> stickerMenu(qint64 stickerId);
    QCoro::Task<> deletePack();
    QCoro::Task<> toggleInstalled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    // Runs `action` as the busy action; an ApiException becomes a notice.
    QCoro::Task<> busyRun(std::function<QCoro::Task<>()> action);
    QCoro::Task<std::optional<QString>> askEmoji();
    // Asks a destructive question about the user's own pack; true when confirmed and still open.
    QCoro::Task<bool> confirmOwn(QString title, QString message, QString confirm);
    void showPack(const StickerSetInfo &pack);

    Services &m_services;
    QString m_setId;
    std::optional<StickerSetInfo> m_pack;
    bool m_busy = false;
    std::optional<QString> m_error;

    ui::AppBar *m_bar;
    ui::IconButton *m_menu;
    ui::ScrollPage *m_page = nullptr;
    ui::Progress *m_loading = nullptr;
    ui::Progress *m_busyBar = nullptr;
    ui::Button *m_install = nullptr;
    QWidget *m_add = nullptr;
    ui::Text *m_message = nullptr;
    QList<QWidget *> m_tiles;
    QWidget *m_body = nullptr;
};

} // namespace quillmar
