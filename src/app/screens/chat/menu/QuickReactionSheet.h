#pragma once
// The sheet in which the user picks the quick reaction: a title, a line of help, a sample bubble
// wearing the current choice as a chip, a grid of eighteen choices (the current one ringed; one
// from outside the defaults shows first) and "More emoji" for the whole picker. A pick closes
// the sheet and is saved (QuickReaction::choose).

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar::chat {

class QuickReactionSheet : public QWidget {
    Q_OBJECT
public:
    // `close` ends the sheet with the picked emoji.
    QuickReactionSheet(std::function<void(const QString &)> close, QWidget *parent = nullptr);

    QStringList choices() const { return m_choices; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutCells();
    int gridTop() const;
    int cellSide(int width) const;

    std::function<void(const QString &)> m_close;
    QString m_chosen;
    QStringList m_choices;
    QList<QWidget *> m_cells;
    QWidget *m_more = nullptr;
};

// Shows the sheet over the root navigator of `context` and chooses what it answered.
QCoro::Task<> pickQuickReaction(QWidget *context);

} // namespace quillmar::chat
