#pragma once
// "Create sticker" from a viewed photo: the user's own packs in a sheet (or a new pack named on
// the spot), an emoji picked in a dialog, then the photo uploaded unchanged as a sticker and
// added to the pack. Each step's failure says why; dismissing any question ends the flow with
// nothing uploaded (a pack made on the way stays).

#include "models/MediaInfo.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class ApiClient;
class MediaCache;

// The 16 emoji the dialog offers, in order.
const QStringList &stickerEmoji();

// The new-pack dialog: the typed name without surrounding blanks, or none (cancelled, or blank).
// The field holds at most 64 characters.
QCoro::Task<std::optional<QString>> askPackName(QWidget *context);
// "Which emoji fits?": the chosen emoji, or none when dismissed.
QCoro::Task<std::optional<QString>> askStickerEmoji(QWidget *context);

QCoro::Task<> makeSticker(QWidget *context, ApiClient &api, MediaCache &cache, std::optional<QString> localPath,
                          std::optional<MediaInfo> media);

// The emoji dialog's content: the title over the emoji in rows that wrap, centred; a click on one
// closes the dialog with it.
class StickerEmojiChoice : public QWidget {
    Q_OBJECT
public:
    explicit StickerEmojiChoice(QWidget *parent = nullptr);
    // Where emoji `index` sits.
    QRect cellRect(int index) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace quillmar
