#pragma once
// The reply keyboard a bot left for the user, under the composer: one line per non-empty row,
// its keys sharing the width equally, at most 240 high and scrolling beyond. A key is a widget
// named by its text; a label too long for its key fades out at its end.

#include "ui/Control.h"
#include "ui/ScrollArea.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>

namespace quillmar::chat {

// Paints `text` in one line inside `rect`, faded out over its last `fade` pixels when it does not
// fit (no ellipsis, no wrapping); centred when it fits and `centred` is set.
void drawFadingText(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &colour,
                    const QString &text, double fade, bool centred);

class ReplyKey : public ui::Control {
    Q_OBJECT
public:
    ReplyKey(QJsonObject key, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    const QJsonObject &key() const { return m_key; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QJsonObject m_key;
    QString m_label;
};

class ReplyKeyboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 240;
    explicit ReplyKeyboardView(QWidget *parent = nullptr);
    // Rebuilds the keys only when the rows changed.
    void setRows(const QList<QJsonArray> &rows);
    const QList<QJsonArray> &rows() const { return m_rows; }
    QList<ReplyKey *> keys() const { return m_keys; }
    QSize sizeHint() const override;

signals:
    void pressed(const QJsonObject &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::ScrollArea *m_scroll;
    QWidget *m_inner;
    QList<QJsonArray> m_rows;
    QList<ReplyKey *> m_keys;
};

} // namespace quillmar::chat
