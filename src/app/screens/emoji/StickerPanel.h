#pragma once
// The sticker tab: the user's sticker sets from the chat store, one tab per set in a row that
// scrolls sideways (the set's first sticker, or its title when it has none) and the chosen set's
// stickers in rows of five. The sets are asked for each time the panel is built or shown anew, at
// most one request at a time (the store answers from memory after its first load); in between the
// panel redraws from the store's held sets when they change. Stickers are drawn as the chat's
// plain square sticker draws them (StickerArt: still pictures through the photo loader, animated
// ones played once the API client is set, their emoji standing in). A sideways drag or a
// touchpad's sideways swipe over the page turns to the next or the previous set.

#include "models/StickerInfo.h"
#include "models/StickerSetInfo.h"

#include "ui/Accessible.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {
class ApiClient;
class ChatStore;
class PhotoLoader;
}
namespace quillmar::ui {
class Progress;
}
namespace quillmar::chat {
class StickerArt;
}

namespace quillmar::emoji {

class StickerPanel : public QWidget, public ui::AccessibleItems {
    Q_OBJECT
public:
    static constexpr int kTabHeight = 44;
    static constexpr int kColumns = 5;
    static inline const QString kFailed = QStringLiteral("Couldn't load stickers");
    // A sideways drag over the page this long turns to the next or the previous set.
    static constexpr int kSwipe = 60;

    StickerPanel(ChatStore &store, PhotoLoader *photos, std::function<void(const StickerInfo &)> onPick,
                 std::function<void()> onManage, QWidget *parent = nullptr);

    enum class State { Loading, Failed, Sets };
    State state() const { return m_state; }
    const QList<StickerSetInfo> &sets() const { return m_sets; }
    int current() const { return m_current; }
    void choose(int set);
    // Where animated stickers are read from (without it they show their emoji).
    void setApi(ApiClient *api) { m_api = api; }
    // What the page shows: the centre of sticker `i` of the current set, or the empty text.
    QPointF stickerCentre(int i) const;
    QRectF tabRect(int set) const;
    QString pageText() const;
    // The sets' tabs (named by their titles) and the current set's stickers on screen (by their
    // emoji).
    std::vector<ui::AccessibleItem> accessibleItems() const override;
    // Requests made so far (each build or new showing asks once at most).
    int requests() const { return m_requests; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QCoro::Task<> ask();
    void askOnce();
    void fromStore();
    void drawSticker(QPainter &painter, const StickerInfo &sticker, const QRectF &box);
    double cellSide() const;
    double pageTop() const { return kTabHeight; }

    ChatStore &m_store;
    ApiClient *m_api = nullptr; // the services' client, which outlives every panel
    QHash<QString, chat::StickerArt *> m_arts; // by address and format, made as they are drawn
    QPointer<PhotoLoader> m_photos;
    std::function<void(const StickerInfo &)> m_onPick;
    std::function<void()> m_onManage;
    QWidget *m_manage = nullptr;
    ui::Progress *m_spinner = nullptr;
    State m_state = State::Loading;
    QList<StickerSetInfo> m_sets;
    int m_current = 0;
    bool m_asking = false;
    int m_requests = 0;
    double m_tabScroll = 0;
    double m_pageScroll = 0;
    int m_pressed = -1;
    std::optional<QPointF> m_pressAt; // a press on the page, which may become a swipe
    bool m_swiping = false;
    double m_sideways = 0; // sideways wheel (a touchpad's swipe) not yet turned into a page
};

} // namespace quillmar::emoji
