#pragma once
// The user's sticker packs: the packs of the chat store in one card (built in, added from others
// and the user's own, each with its first sticker, its count and whose it is), "New pack" to make
// one, and a tap to open a pack. The list follows the store's packs; the screen keeps none.

#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

namespace quillmar {

class Services;
class StickerSetInfo;

namespace ui {
class AppBar;
class IconButton;
class Progress;
class ScrollPage;
} // namespace ui
namespace widgets {
class SectionCard;
}

class StickersScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFooter = QStringLiteral(
        "Make your own pack from photos or pictures with a see-through background. Tap a sticker someone sent you to "
        "add their pack.");

    explicit StickersScreen(Services &services, QWidget *parent = nullptr);

    // "1 pack", "<n> packs", or none for no packs.
    static QString headerFor(int packs);
    // "<n> stickers" and "  ·  yours" or "  ·  built in".
    static QString subtitleFor(const StickerSetInfo &pack);

    ui::AppBar &bar() const { return *m_bar; }
    ui::IconButton *newButton() const { return m_new; }
    // While the store holds no packs yet: the indicator alone; then the card.
    ui::Progress *progress() const { return m_progress; }
    widgets::SectionCard *card() const { return m_card; }

    // Asks for a name and makes the pack, then opens it.
    QCoro::Task<> create();
    // Opens the pack's screen; the packs are asked for again when it closes.
    QCoro::Task<> open(qint64 packId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void reload();

    Services &m_services;
    ui::AppBar *m_bar;
    ui::IconButton *m_new;
    ui::Progress *m_progress;
    ui::ScrollPage *m_page;
    QWidget *m_holder;
    widgets::SectionCard *m_card = nullptr;
};

} // namespace quillmar
