#pragma once
// What the user can do with the photo or video the gallery shows: save, copy the picture, share,
// forward, reply, delete, edit or replace the photo of a sent message, edit it and send the
// result, or make a sticker of it. The entries follow the message, the chat and the user's rights
// in it, computed afresh whenever the gallery renders: the top bar's "Edit and send" button and
// More menu (`ViewerActionsBar`), and the shorter right-click menu with "Copy image".

#include "media/VideoPlayer.h"
#include "models/ChatMessage.h"
#include "models/MediaInfo.h"
#include "ui/Menu.h"
#include "util/Time.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace quillmar {

class ApiClient;
class ChatStore;
class MediaCache;
class PhotoLoader;

namespace ui {
class IconButton;
}

struct ViewerDeps {
    ChatStore &store;
    ApiClient &api;
    MediaCache &cache;
    PhotoLoader *photos = nullptr;
    VideoPlayerFactory players;
};

// The item an action works on.
struct ViewerItem {
    bool video = false; // the message's kind is "video"; else it is treated as a photo
    std::optional<QString> localPath;
    std::optional<MediaInfo> media;
    MessagePtr message;
    std::function<void(MessagePtr)> onReply; // none: no "Reply"

    // The item of a message the gallery shows.
    static ViewerItem of(MessagePtr message, std::function<void(MessagePtr)> onReply = {});
};

struct ViewerRights {
    bool chatKnown = false;
    bool preview = false; // a channel opened only as a preview
    bool exists = false;
    bool mine = false;
    bool canPost = false;
    bool canEditAndSend = false;
    bool forEveryone = false;
    bool forMe = false;
    bool stillPhoto = false;
    bool canChangePhoto = false;
};

ViewerRights viewerRights(const ChatStore &store, const ViewerItem &item, const Timestamp &now = Timestamp::now());
// The More menu's entries in their four groups, and the right-click menu's in its three.
std::vector<ui::MenuItem> viewerMoreEntries(const ViewerRights &rights, const ViewerItem &item);
ui::ContextGroups viewerContextEntries(const ViewerRights &rights, const ViewerItem &item);

// Runs the action of `key` ("save", "copyimage", "editphoto", ...) on the item shown in the
// gallery `context`; completes when it has finished.
QCoro::Task<> runViewerAction(QWidget *context, ViewerDeps deps, QString key, ViewerItem item);
// Opens the right-click menu at `windowPos` and runs what was chosen (nothing once the gallery
// went meanwhile).
QCoro::Task<> viewerRightClick(QWidget *context, ViewerDeps deps, QPoint windowPos, ViewerItem item);

// "Share": a copy of the file for the share sheet with the message's text and the share line.
// No file: "Couldn't load it. Check your connection." and nothing is shared.
QCoro::Task<> shareViewed(QWidget *context, MediaCache &cache, ViewerItem item);
// "Copy image": the picture, decoded off the UI thread, goes on the clipboard.
QCoro::Task<> copyViewedPicture(QWidget *context, MediaCache &cache, ViewerItem item);

// The controls at the right end of the gallery's top bar: "Edit and send" (where the user may
// post an edit) and the More menu, drawn in the viewer's dark theme.
class ViewerActionsBar : public QWidget {
    Q_OBJECT
public:
    ViewerActionsBar(ViewerDeps deps, QWidget *gallery, QWidget *parent = nullptr);
    // The item shown now; the controls follow its rights.
    void setItem(ViewerItem item);
    const ViewerItem &item() const { return m_item; }
    ui::IconButton *editButton() const { return m_edit; }
    ui::IconButton *moreButton() const { return m_more; }
    // Opens the More menu (the button does); completes once the chosen action has finished.
    QCoro::Task<> openMore();
    QSize sizeHint() const override;

private:
    void relayout();
    ViewerDeps m_deps;
    QPointer<QWidget> m_gallery;
    ViewerItem m_item;
    ui::IconButton *m_edit;
    ui::IconButton *m_more;
};

} // namespace quillmar
