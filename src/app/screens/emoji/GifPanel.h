#pragma once
// The GIF tab: the user's saved GIFs, the service's own, and the service's GIF search with
// trending before anything is typed. Typing searches 350 ms after the last change; searches may
// overlap and only the newest one's answer is shown. A search result is imported into the service
// before it is handed on; one import runs at a time. A saved GIF can be removed after a
// confirmation. Search-result previews come from outside addresses: only http and https ones are
// fetched (through the photo loader, within its limits); anything else shows the plain box.

#include "models/LibraryGif.h"
#include "models/MediaInfo.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLineEdit;
class QTimer;

namespace quillmar {
class ApiClient;
class MediaCache;
class PhotoLoader;
}
namespace quillmar::chat {
class MediaImage;
}

namespace quillmar::emoji {

class GifList;

class GifPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 350;
    static inline const QString kAttribution = QStringLiteral("GIF search by KLIPY");
    static inline const QString kTip = QStringLiteral(
        "Tip: hold a GIF in a chat, tap \u22EE and choose \u201CSave GIF\u201D to keep it here. Hold a saved GIF to remove it.");

    // Neither the loader nor the cache is owned; either may be null. Saved and service GIFs are
    // drawn as media (with the mark for media the service no longer has) when both are given.
    GifPanel(ApiClient &api, PhotoLoader *photos, std::function<void(const MediaInfo &)> onPick,
             QWidget *parent = nullptr, MediaCache *media = nullptr);
    ~GifPanel() override;

    QLineEdit &searchField() const { return *m_search; }
    GifList &list() const { return *m_list; }

    // The state, for the panel's tests.
    const std::optional<QList<MediaInfo>> &saved() const { return m_saved; }
    const QList<MediaInfo> &system() const { return m_system; }
    const QList<LibraryGif> &results() const { return m_results; }
    bool searchOn() const { return m_searchOn; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &importing() const { return m_importing; }
    int generation() const { return m_generation; }
    bool searching() const;

    // Only these addresses are fetched for a search result's preview.
    static bool fetchable(const QString &address);

    // The tile actions (also what taps and holds on the list run).
    void pickOwn(const MediaInfo &media);
    void pickLibrary(const LibraryGif &result);
    void removeSaved(const MediaInfo &media);

signals:
    // Every notice the panel shows, also when no notice host is there to show it.
    void noticed(const QString &text);

private:
    friend class GifList;
    QCoro::Task<> loadOwn();
    QCoro::Task<> search(QString query);
    QCoro::Task<> importResult(LibraryGif result);
    QCoro::Task<> confirmRemove(MediaInfo media);
    void typed();
    void notice(const QString &text);
    void redraw();

    ApiClient &m_api;
    QPointer<PhotoLoader> m_photos;
    MediaCache *m_media = nullptr;
    std::function<void(const MediaInfo &)> m_onPick;
    QLineEdit *m_search = nullptr;
    GifList *m_list = nullptr;
    QTimer *m_debounce = nullptr;
    std::optional<QList<MediaInfo>> m_saved;
    QList<MediaInfo> m_system;
    bool m_searchOn = false;
    QList<LibraryGif> m_results;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_importing;
    int m_generation = 0;
};

// The painted list of the GIF tab: headings, grids of tiles and lines of text.
class GifList : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Kind { Heading, Text, Small, Spinner, Tile };
    enum class Source { Saved, System, Result };
    struct Item {
        Kind kind;
        QRectF rect; // in content coordinates
        QString text;
        Source source = Source::Saved;
        int index = -1;
    };
    explicit GifList(GifPanel &panel);
    void rebuild();
    const QList<Item> &items() const { return m_items; }
    // The texts and headings shown, in order.
    QStringList texts() const;
    // The centre of the tile of `source` and `index` in the viewport, or none.
    std::optional<QPointF> tileCentre(Source source, int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const Item *tileAt(QPointF point) const;
    // The media picture of a saved or service GIF, kept while the GIF is listed.
    chat::MediaImage *imageOf(const MediaInfo &media);
    GifPanel &m_panel;
    QHash<QString, chat::MediaImage *> m_images; // by media id
    QList<Item> m_items;
    QTimer *m_hold;
    QPointF m_pressAt;
    bool m_held = false;
    double m_height = 0;
    double m_spin = 0;
    QTimer *m_spinner;
};

} // namespace quillmar::emoji
