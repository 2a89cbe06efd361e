#pragma once
// A painted list of chats to pick from, each row the chat's avatar in the chat list's look, its
// name and a tick circle, with no widget per row. A query narrows it to the chats whose name or
// handle match, best match first (searchRank), keeping the given order among equals. A click or
// Space ticks the row under the pointer or the keyboard's row; Up and Down move that row.

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar::widgets {

struct PickChat {
    qint64 id = 0;
    QString name;
    std::optional<QString> handle;
    bool notes = false;
};

class ChatPickList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;

    explicit ChatPickList(QList<PickChat> chats, QWidget *parent = nullptr);
    void setQuery(const QString &query);
    // The chats on show now, in their order; all chats when the query is blank.
    QList<qint64> shown() const;
    QList<qint64> all() const;
    // The ticked chats, in the list's own order (whatever the query shows).
    QList<qint64> ticked() const;
    void setTicked(qint64 id, bool ticked);
    QRect rowRect(int row) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tickedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refilter();
    QList<PickChat> m_chats;
    QList<int> m_shown; // indices into m_chats
    QSet<qint64> m_ticked;
    QString m_query;
    int m_current = -1; // the keyboard's row among those shown
};

} // namespace quillmar::widgets
