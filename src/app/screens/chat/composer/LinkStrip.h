#pragma once
// The composer's link strip: while the text being written holds a link, the preview the message
// will carry (the page's title and description) above the input row, with a close button that
// sends the message without it. The strip shows what the shared preview cache already holds at
// once; a link the cache does not know is asked for only after it has stayed the same for 600 ms,
// so a link that changes with every keystroke is asked for once it settles. A new link starts
// afresh (its pending fetch cancelled). Without a preview the strip takes no space.

#include "screens/chat/parts/LinkPreview.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar {
class ApiClient;
}
namespace quillmar::ui {
class IconButton;
}

namespace quillmar::chat {

class LinkStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds wait{600};

    explicit LinkStrip(QWidget *parent = nullptr);

    // Where previews come from; without a client the strip shows only what the cache holds.
    void setSources(ApiClient *api, LinkPreviews *previews = nullptr);
    // The link to show (none: the strip hides). The same link keeps its state.
    void setLink(const std::optional<QString> &link);
    void setColours(QColor accent, QColor text, QColor close);
    std::optional<QString> link() const { return m_link; }
    const LinkPreviewResult &info() const { return m_info; }
    bool waiting() const { return m_timer.isActive(); }
    // The texts as shown: the title (or the site) and the description (or the link).
    QString shownTitle() const;
    QString shownDescription() const;
    ui::IconButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void closed(const QString &link);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fetch();
    QCoro::Task<> await(QFuture<LinkPreviewResult> future, quint64 generation);
    void showInfo(LinkPreviewResult info);

    ApiClient *m_api = nullptr;
    LinkPreviews *m_previews = nullptr;
    std::optional<QString> m_link;
    LinkPreviewResult m_info;
    QTimer m_timer;
    quint64 m_generation = 0; // a new link makes answers for the old one stale
    QColor m_accent, m_text, m_closeColour;
    ui::IconButton *m_close = nullptr;
};

} // namespace quillmar::chat
