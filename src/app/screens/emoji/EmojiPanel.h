#pragma once
// The panel under a chat's composer in place of the keyboard: the emoji grid, the GIF panel and
// the sticker panel, with a pill of three segments below that switches between them. The GIF and
// sticker tabs are built the first time they are chosen and then kept, with their scroll
// positions, search texts and loaded lists, while another tab shows. The panel sends nothing: each
// pick goes to the caller's action.

#include "models/MediaInfo.h"
#include "models/StickerInfo.h"

#include "ui/Accessible.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QVariantAnimation;

namespace quillmar {
class ApiClient;
class ChatStore;
class MediaCache;
class PhotoLoader;
}

namespace quillmar::emoji {

class EmojiGrid;
class GifPanel;
class StickerPanel;
class TabSwitch;

struct EmojiPanelActions {
    std::function<void(const QString &)> onEmoji;
    std::function<void()> onBackspace;
    std::function<void(const StickerInfo &)> onSticker;
    std::function<void(const MediaInfo &)> onGif;
    std::function<void()> onStickerPacks;
    // 108 while the emoji search has the focus, 196 while the GIF search has it, none otherwise.
    std::function<void(std::optional<double>)> onSearchHeight;
};

class EmojiPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 380;
    static constexpr int kSwitchHeight = 38;
    static constexpr double kEmojiSearchHeight = 108;
    static constexpr double kGifSearchHeight = 196;

    // The loader and the cache are not owned and may be null (plain boxes stand in for pictures).
    EmojiPanel(ApiClient &api, ChatStore &store, PhotoLoader *photos, EmojiPanelActions actions,
               QWidget *parent = nullptr, MediaCache *media = nullptr);

    int tab() const { return m_tab; }
    bool searching() const { return m_searching; }
    // The tab's content, or null while it was never chosen.
    QWidget *content(int tab) const { return m_contents[tab]; }
    EmojiGrid &grid() const { return *m_grid; }
    TabSwitch &tabSwitch() const { return *m_switch; }
    // A segment tap.
    void go(int tab);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void focusChanged();

    ApiClient &m_api;
    ChatStore &m_store;
    PhotoLoader *m_photos;
    MediaCache *m_media;
    EmojiPanelActions m_actions;
    EmojiGrid *m_grid = nullptr;
    QLineEdit *m_gifSearch = nullptr;
    std::array<QWidget *, 3> m_contents{};
    TabSwitch *m_switch = nullptr;
    int m_tab = 0;
    bool m_searching = false;
};

// The pill of three segments ("Emoji", "GIFs", "Stickers") with a highlight that slides.
class TabSwitch : public QWidget, public ui::AccessibleItems {
    Q_OBJECT
public:
    explicit TabSwitch(EmojiPanel &panel);
    QRectF segment(int i) const;
    std::vector<ui::AccessibleItem> accessibleItems() const override;
    void slideTo(int tab);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    EmojiPanel &m_panel;
    QVariantAnimation *m_slide;
    double m_at = 0;
    int m_pressed = -1;
};

} // namespace quillmar::emoji
