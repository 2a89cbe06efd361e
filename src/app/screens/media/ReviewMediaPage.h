#pragma once
// The send-media review: the prepared photos, videos and files one page at a time, with a title
// by their kinds, a counter and "Take this one out" when there are several, a thumbnail strip,
// the editor's tools over a photo or video (Draw, Text, Stickers and emoji, and Crop and turn for
// a photo), a caption and the send button. It sends nothing: it hands the caption back and the
// caller sends what is left of the list. Cancel, Escape and taking out the last item answer none.

#include "models/ChatMessage.h"
#include "models/MediaInfo.h"
#include "screens/media/MediaEditorScreen.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QVariantAnimation;

namespace quillmar {

class ChatStore;
class MediaCache;
class RoundIconButton;
class ReviewPager;
class ReviewStrip;
class ReviewSend;

struct ReviewOutcome {
    QString caption;
    QList<LocalAttachment> attachments; // as the review left them
};

// A still of a video: its first frame as JPEG of quality 70 (none when it cannot be made), and
// the picture it shows, over which an edited video's overlay lies.
class VideoStill : public QWidget {
    Q_OBJECT
public:
    VideoStill(LocalAttachment attachment, VideoPlayerFactory videos, QWidget *parent = nullptr);
    bool loaded() const { return m_loaded; }
    const QByteArray &thumb() const { return m_thumb; }
    // "1:15  ·  2 MB": the duration when known and the size.
    QString label() const;
    // Makes the still through `videos` (the Qt player when empty).
    static QCoro::Task<QByteArray> stillOf(QString path, VideoPlayerFactory videos);

signals:
    void ready();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LocalAttachment m_attachment;
    QByteArray m_thumb;
    QImage m_picture, m_overlay;
    bool m_loaded = false;
    QWidget *m_spinner;
    QWidget *m_card = nullptr;
};

class ReviewMediaPage : public QWidget {
    Q_OBJECT
public:
    ReviewMediaPage(QString title, std::shared_ptr<QList<LocalAttachment>> attachments, QString caption, bool editing,
                    EditorNeeds needs = {}, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    const QList<LocalAttachment> &attachments() const { return *m_attachments; }
    QLineEdit &caption() const { return *m_caption; }
    int index() const { return m_index; }
    // The page's heading and the line under it.
    QString heading() const;
    QString subtitle() const;
    QString counter() const;
    // The paged view, whose children are the pages (each with its "pageKey"), and the strip.
    QWidget *pager() const;
    QWidget *strip() const;

    // "Take this one out": the item at `index` goes and its outbox files with it; with one item
    // left the page closes with nothing.
    void remove(int index);
    void send();
    void back();
    void show(int index);
    // Opens the item on show in the editor with `tool`; what comes back takes its place.
    QCoro::Task<> edit(EditorTool tool);
    static bool canEdit(const LocalAttachment &attachment);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ReviewPager;
    void rebuild();
    void onPage(int index);
    void layOut();

    QString m_title;
    std::shared_ptr<QList<LocalAttachment>> m_attachments;
    bool m_editing;
    EditorNeeds m_needs;
    int m_index = 0;

    RoundIconButton *m_cancel;
    QLabel *m_heading;
    QLabel *m_subtitle;
    QLabel *m_counter;
    RoundIconButton *m_takeOut;
    ReviewPager *m_pager;
    QWidget *m_tools = nullptr;
    ReviewStrip *m_strip;
    QWidget *m_captionRow;
    QLineEdit *m_caption;
    ReviewSend *m_send;
};

// Opens the review over the whole window (fading in and growing from 0.94 over 280 ms, out in
// 200 ms) and answers the caption with the attachments as left, or none when the user backed out.
QCoro::Task<std::optional<ReviewOutcome>> reviewMedia(QWidget *place, QString title, QList<LocalAttachment> attachments,
                                                      QString caption = QString(), bool editing = false,
                                                      EditorNeeds needs = {});

// Changes the photo of a sent message: the current photo prepared afresh (replace false) or the
// first of the photos picked from the computer (replace true, the other picks deleted at once),
// reviewed with the message's caption, then uploaded and put in the message through the store.
// The notices say how it went; with `close` the navigator of `place` is popped after a save (the
// gallery closes). Whatever does not reach the store (a back-out, a refusal, a failure) leaves
// the outbox as it was.
QCoro::Task<> changeSentPhoto(QWidget *place, ChatStore &store, MediaCache &cache, MessagePtr message, bool replace,
                              bool close = false, EditorNeeds needs = {});
// Opens a copy of the viewed photo or video in the editor and sends what comes back to the same
// chat as a new message; the gallery holding `place` closes once it is queued. A closed editor
// or a send that could not be queued leaves the outbox as it was.
QCoro::Task<> editAndSend(QWidget *place, ChatStore &store, MediaCache &cache, MessagePtr message, bool video,
                          std::optional<QString> localPath, std::optional<MediaInfo> media, EditorNeeds needs = {});

} // namespace quillmar
