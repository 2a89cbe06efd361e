#pragma once
// The desktop drop target around a chat screen: files dragged over it show a veil with a drop
// hint, and dropped files' local paths go to `onDrop` in the dropped order (items without a path
// left out; nothing is called when none has one). While `enabled` answers false no veil shows
// and drops are refused. The desktop's empty pane uses it too, with a hint of its own.

#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillmar::chat {

class DropFiles : public QWidget {
    Q_OBJECT
public:
    // Covers `target` and follows its size; takes the drag events `target` receives.
    DropFiles(QWidget *target, std::function<bool()> enabled, std::function<void(QStringList)> onDrop,
              QString hint = kSendHint);
    static inline const QString kSendHint = QStringLiteral("Drop files here to send them");

    bool over() const { return m_over; }
    const QString &hint() const { return m_hint; }

    static QStringList localPaths(const class QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setOver(bool over);

    QWidget *m_target;
    std::function<bool()> m_enabled;
    std::function<void(QStringList)> m_onDrop;
    QString m_hint;
    bool m_over = false;
};

} // namespace quillmar::chat
