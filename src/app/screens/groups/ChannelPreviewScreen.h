#pragma once
// Opens a channel from a reference: its id in decimal, or "@" and its username. A member goes
// straight to the channel's chat; anyone else gets the chat screen over a read-only preview of the
// latest messages. This page shows only while it asks (a ring) or why the channel can't be opened
// (a lock and the words); it hands over to the chat page in its own place, and a preview it opened
// but could not hand over (the user went back meanwhile) is closed again.

#include <QString>
#include <QWidget>

namespace quillmar {

class Services;

namespace ui {
class Progress;
class Text;
} // namespace ui

class ChannelPreviewScreen : public QWidget {
    Q_OBJECT
public:
    ChannelPreviewScreen(Services &services, QString reference, QWidget *parent = nullptr);

    QString reference() const { return m_reference; }
    // The failure's words, for tests; empty while it loads.
    QStringList shownTexts() const;
    bool failed() const { return !m_error.isEmpty(); }

signals:
    // The chat page took this page's place.
    void handedOver(qint64 chatId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showFailure(const QString &text);
    void handOver(qint64 chatId);

    Services &m_services;
    QString m_reference;
    QString m_error;
    ui::Progress *m_ring;
    QWidget *m_failure;
    ui::Text *m_words;
};

} // namespace quillmar
