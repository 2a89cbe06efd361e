#pragma once
// The send-media review: the attachments about to be sent, each with its picture or file name
// and size and a button that takes it out (its outbox files deleted at once), a caption field and
// "Send". The caption field has the keys while the page shows, and Enter in it sends. Backing out
// answers none; what to do with the files then is the caller's.

#include "models/ChatMessage.h"
#include "models/MediaInfo.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quillmar {

struct ReviewOutcome {
    QString caption;
    QList<LocalAttachment> attachments; // as the review left them
};

class ReviewMediaPage : public QWidget {
    Q_OBJECT
public:
    ReviewMediaPage(QString title, std::shared_ptr<QList<LocalAttachment>> attachments, QString caption, bool editing,
                    QWidget *parent = nullptr);

    QString title() const { return m_title; }
    const QList<LocalAttachment> &attachments() const { return *m_attachments; }
    QLineEdit &caption() const { return *m_caption; }
    // Takes the item out and deletes its files; the page closes with nothing once none is left.
    void remove(int index);
    void send();
    void back();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fill();

    QString m_title;
    std::shared_ptr<QList<LocalAttachment>> m_attachments;
    QVBoxLayout *m_items = nullptr;
    QLineEdit *m_caption = nullptr;
};

// Opens the review over the whole window (fading in and growing from 0.94 over 280 ms, out in
// 200 ms) and answers the caption with the attachments as left, or none when the user backed out.
QCoro::Task<std::optional<ReviewOutcome>> reviewMedia(QWidget *place, QString title, QList<LocalAttachment> attachments,
                                                      QString caption = QString(), bool editing = false);

// Edits the photo of a sent message in the editor (replace false) or picks another one for it
// (replace true); the editor comes later, so nothing happens yet.
QCoro::Task<> changeSentPhoto(QWidget *place, MessagePtr message, bool replace);

} // namespace quillmar
