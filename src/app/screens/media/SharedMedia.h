#pragma once
// The section of a chat's info page that lists what was shared in the chat, in five tabs (photos
// and videos, files, links, voice and quick-video messages, GIFs) with their counts. Each tab's
// list is asked of the service the first time the tab is chosen (18, then 60 at a time with
// "Show older"), kept for the life of the section, and painted in one view inside the page's
// scrolling: no widget per cell or row. A network failure is tried once more at once; a tab
// whose list failed offers "Try again". Answers that come back after the section went are
// dropped. A right click offers open or copy the link, show in chat, forward and save.

#include "models/ChatMessage.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace quillmar {

class ApiClient;
class ChatOpener;
class ChatStore;
class MediaCache;
class PhotoLoader;
class Services;
class SharedArt;
class SharedBody;
class SharedTabStrip;
class VoicePlayer;

namespace chat {
class ContentTile;
class MediaImage;
}

namespace ui {
class Button;
class Progress;
class Text;
}

class SharedMedia : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstPage = 18, kOlderPage = 60;

    struct Deps {
        ChatStore &store;
        ApiClient &api;
        MediaCache &cache;
        PhotoLoader &photos;
        ChatOpener *chats = nullptr; // "Show in chat"; none: nothing opens
        Services *services = nullptr; // the gallery and links; none: nothing opens
        VoicePlayer *player = nullptr; // plays voice and audio rows; none: the services' player
    };
    SharedMedia(Deps deps, qint64 chatId, QWidget *parent = nullptr);
    ~SharedMedia() override;

    qint64 chatId() const { return m_chatId; }
    QString tab() const { return m_tab; }
    const QMap<QString, qint64> &counts() const { return m_counts; }
    bool hasItems(const QString &key) const { return m_items.contains(key); }
    QList<MessagePtr> items(const QString &key) const { return m_items.value(key); }
    bool more(const QString &key) const { return m_more.value(key); }
    bool loading(const QString &key) const { return m_loading.contains(key); }
    bool failed(const QString &key) const { return m_failed.contains(key); }

    // Shows the tab `key`, asking for its list the first time (and again after a failure).
    void pick(const QString &key);
    // Asks for the tab's first page, or with `older` the page below the oldest loaded one. Does
    // nothing while that tab's request runs.
    QCoro::Task<> load(QString key, bool older = false);

    SharedTabStrip *tabStrip() const { return m_tabs; }
    SharedBody *body() const { return m_body; }
    ui::Button *olderButton() const { return m_older; }
    ui::Button *retryButton() const { return m_retry; }
    // The note shown instead of a list ("No files yet", "Couldn't load this"), empty when none.
    QString note() const;

    // What a choice of the context menu does with `message`.
    QCoro::Task<> menuFor(MessagePtr message, QPoint windowPos);
    void showInChat(const MessagePtr &message);
    void openItem(const MessagePtr &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> start();
    QCoro::Task<> loadCounts();
    void rebuild();

    Deps m_deps;
    qint64 m_chatId;
    QString m_tab = QStringLiteral("media");
    QMap<QString, qint64> m_counts;
    QHash<QString, QList<MessagePtr>> m_items;
    QHash<QString, bool> m_more;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    bool m_started = false;

    SharedTabStrip *m_tabs;
    SharedBody *m_body;
    ui::Text *m_note;
    ui::Button *m_retry;
    ui::Progress *m_spinner;
    ui::Button *m_older;
};

// The tab row: each tab's label and count, the chosen one underlined by a bar that grows in under
// it (and shrinks away under the one left) over 180 ms. The row scrolls sideways (wheel or drag)
// when its tabs are wider than the card, keeping the chosen one in view; from the keyboard, Left
// and Right choose the neighbouring tab.
class SharedTabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBar = 26, kBarMs = 180;
    explicit SharedTabStrip(SharedMedia &section);
    // The tabs on show and where each sits (as drawn, after the sideways scroll).
    QStringList shown() const;
    QRect tabRect(const QString &key) const;
    // The width of the bar under the tab now: 26 under the chosen one, 0 under the others, and
    // between while it grows or shrinks.
    double barWidth(const QString &key) const;
    int offset() const { return m_offset; }
    void scrollTo(int offset);
    QSize sizeHint() const override;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Placed {
        QString key, label, count;
        QRect rect; // before the scroll
    };
    void keepCurrentInView();
    QList<Placed> m_placed;
    SharedMedia &m_section;
    QString m_barTo, m_barFrom; // the bar grows under m_barTo and shrinks under m_barFrom
    double m_barDone = 1;
    QVariantAnimation *m_bar;
    int m_offset = 0;
    std::optional<int> m_dragFrom; // the press's x, and the offset then, while a drag may start
    int m_dragOffset = 0;
    bool m_dragged = false;
    bool m_keyFocus = false;
};

// The tab's list, painted by the shared painters (SharedPaint.h): a grid of three square cells for
// photos, videos and GIFs, else one row per message. Cells and rows exist only as rectangles; the
// pictures and tiles drawn so far are kept by message. A file, voice or audio row draws the chat's own tile (no widget) over its date:
// a tap on the row opens the file or plays the message in the app's player, and the tile's own
// button, waveform and track work as in the chat. A press held still for half a second on any cell
// or row shows the message in its chat instead, and the tap that would follow does nothing.
class SharedBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 2;
    SharedBody(SharedMedia &section, MediaCache &cache, PhotoLoader &photos, ChatStore &store, VoicePlayer *player);
    ~SharedBody() override;
    void setMessages(QString tab, QList<MessagePtr> messages);
    const QList<MessagePtr> &messages() const { return m_messages; }
    bool grid() const;
    QRect itemRect(int index) const;
    int itemAt(QPoint at) const;
    int pictures() const;
    // The tile drawn in row `index` (made on first use), or none for a row drawn plainly.
    chat::ContentTile *tileAt(int index);
    // Where row `index`'s tile sits.
    QRectF tileBox(int index);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void releaseOnTile(int index, const QPointF &at);

    SharedMedia &m_section;
    SharedArt *m_art; // child of this view
    QString m_tab;
    QList<MessagePtr> m_messages;
    int m_pressed = -1; // the row whose tile took the press
    QTimer m_hold; // a press held still on a cell or row
    int m_holdIndex = -1;
    QPoint m_holdAt;
    bool m_held = false; // the press became a long press: its release does nothing
};

} // namespace quillmar
