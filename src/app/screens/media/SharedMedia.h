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
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>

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

// The tab row: each tab's label and count, the chosen one underlined.
class SharedTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit SharedTabStrip(SharedMedia &section);
    // The tabs on show and where each sits.
    QStringList shown() const;
    QRect tabRect(const QString &key) const;
    QSize sizeHint() const override;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Placed {
        QString key, label, count;
        QRect rect;
    };
    QList<Placed> m_placed;
    SharedMedia &m_section;
};

// The tab's list, painted by the shared painters (SharedPaint.h): a grid of three square cells for
// photos, videos and GIFs, else one row per message. Cells and rows exist only as rectangles; the
// pictures and tiles drawn so far are kept by message. A file, voice or audio row draws the chat's own tile (no widget) over its date:
// a tap on the row opens the file or plays the message in the app's player, and the tile's own
// button, waveform and track work as in the chat.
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
};

} // namespace quillmar
