#pragma once
// The inline bot panel above the composer: while the user types "@bot query", the results the bot
// answered, one dense row each (a thumbnail or a type icon, the title or the type, the
// description), or the asking and no-result texts. A tap reports the result; the chat screen
// sends it.

#include "models/InlineResult.h"
#include "ui/ScrollArea.h"

#include <QWidget>

namespace quillmar {
class PhotoLoader;
}

namespace quillmar::ui {
class Progress;
}

namespace quillmar::chat {

// Whether a result's thumbnail is fetched: an https address, and never one that points into the
// user's own network ("localhost", a literal loopback, link-local or private address) unless it
// is on the service's own origin.
bool inlineThumbAllowed(const QString &address, const QString &serviceBase);
// The icon of a result without a picture, by its type.
QString inlineTypeIcon(const QString &type);

class InlineResultRow : public QWidget {
    Q_OBJECT
public:
    InlineResultRow(InlineResult result, bool picture, PhotoLoader *photos, QWidget *parent = nullptr);
    const InlineResult &result() const { return m_result; }
    QString title() const;
    // Whether the row shows the thumbnail's place (the picture, or its fallback once it failed).
    bool showsPicture() const { return m_picture; }
    QSize sizeHint() const override;

signals:
    void picked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    InlineResult m_result;
    bool m_picture;
    PhotoLoader *m_photos;
};

class InlinePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 250;
    explicit InlinePanel(PhotoLoader *photos = nullptr, QString serviceBase = {}, QWidget *parent = nullptr);
    // Rebuilds the rows only when the results changed.
    void setInputs(const QString &bot, bool asking, const QList<InlineResult> &results);
    QString bot() const { return m_bot; }
    bool asking() const { return m_asking; }
    // The centred text shown without results ("Asking @bot…", "No results from @bot"), else empty.
    QString emptyText() const;
    bool spinning() const;
    QList<InlineResultRow *> rows() const { return m_rows; }
    QSize sizeHint() const override;

signals:
    void picked(const quillmar::InlineResult &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    PhotoLoader *m_photos;
    QString m_serviceBase;
    ui::ScrollArea *m_scroll;
    QWidget *m_inner;
    ui::Progress *m_spinner;
    QList<InlineResultRow *> m_rows;
    QString m_bot;
    bool m_asking = false;
    QList<InlineResult> m_results;
    bool m_built = false;
};

} // namespace quillmar::chat
