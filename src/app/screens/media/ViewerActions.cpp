/*
 * Turns a message shown in the gallery into the actions its user may take, and runs the chosen
 * one. ViewerItem::of packs the message, viewerRights reads the chat store and sets a row of
 * flags, and the two menu builders turn those flags into entries named by string keys. The chosen
 * key comes back through runViewerAction, which hands over to the matching coroutine. Rights are
 * worked out again at each use and not stored. Coroutines that show something after a wait hold
 * the widget by QPointer and test it first, since the gallery may close meanwhile.
 */
#include "screens/media/ViewerActions.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "platform/ShareCopy.h"
#include "platform/ShareLayer.h"
#include "screens/chat/menu/DeleteMessages.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "screens/chat/menu/SaveMedia.h"
#include "screens/media/ReviewMediaPage.h"
#include "screens/media/StickerFromPhoto.h"
#include "screens/media/ViewerTools.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Links.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillmar {

namespace {

// The menu builders and runViewerAction meet only through these keys, so a new one needs a look in
// entryOf and a branch in runViewerAction. "editsend" is not listed because no menu offers it; the
// bar's button passes it directly.
const QString kSave = QStringLiteral("save"), kCopyImage = QStringLiteral("copyimage"),
              kEditPhoto = QStringLiteral("editphoto"), kReplacePhoto = QStringLiteral("replacephoto"),
              kReply = QStringLiteral("reply"), kForward = QStringLiteral("forward"), kShare = QStringLiteral("share"),
              kSticker = QStringLiteral("sticker"), kDelete = QStringLiteral("delete");

struct Entry {
    QString key, icon, label;
    bool danger = false;
};

Entry entryOf(const QString &key, const ViewerItem &item)
{
    if (key == kSave)
        return {key, QStringLiteral("download"), saveLabel(item.video ? SaveKind::video : SaveKind::photo)};
    if (key == kCopyImage)
        return {key, QStringLiteral("content_copy"), QStringLiteral("Copy image")};
    if (key == kEditPhoto)
        return {key, QStringLiteral("auto_fix_high"), QStringLiteral("Edit photo")};
    if (key == kReplacePhoto)
        return {key, QStringLiteral("swap_horiz"), QStringLiteral("Replace photo")};
    if (key == kReply)
        return {key, QStringLiteral("reply"), QStringLiteral("Reply")};
    if (key == kForward)
        return {key, QStringLiteral("forward"), QStringLiteral("Forward")};
    if (key == kShare)
        return {key, QStringLiteral("share"), QStringLiteral("Share")};
    if (key == kSticker)
        return {key, QStringLiteral("sentiment_satisfied"), QStringLiteral("Create sticker")};
    // The last case has no test: a key not matched above becomes this entry, with kDelete as its
    // key. It is the only one marked as dangerous.
    return {kDelete, QStringLiteral("delete"), QStringLiteral("Delete"), true};
}

bool mayReply(const ViewerRights &r, const ViewerItem &item)
{
    // The handler counts as much as the right: an item built without onReply offers no reply even
    // where the user may post.
    return r.exists && r.canPost && bool(item.onReply);
}

bool mayForward(const ViewerRights &r)
{
    return r.exists && r.chatKnown && !r.preview;
}

bool mayDelete(const ViewerRights &r)
{
    // Either flag is enough to offer Delete; deleteViewed passes both on to the question, which
    // settles the kind of deletion.
    return r.exists && (r.forEveryone || r.forMe);
}

// The nearest source wins: the item's own media, then the message's media, then its local
// attachment, then the message's kind. The message is read without a test, so it must be set
// whenever the item has no media.
QString kindTextOf(const ViewerItem &item)
{
    if (item.media)
        return item.media->kind;
    if (item.message->media)
        return item.message->media->kind;
    if (item.message->local)
        return item.message->local->kind;
    return item.message->kind;
}

// Asks, deletes, and closes the gallery only when the deletion went through. The item and chat
// come by value so that they stay alive in the coroutine across its waits.
QCoro::Task<> deleteViewed(QWidget *context, ChatStore &store, ViewerItem item, ChatPtr chat, bool forEveryone,
                           bool forMe)
{
    QPointer<QWidget> self(context);
    const QPointer<widgets::TopNoticeMessenger> messenger = viewerMessenger(context);
    // Goes through the messenger and not through self, so a failure is still told when the gallery
    // was closed during the request.
    const auto add = [&](const QString &text) {
        if (!messenger)
            return;
        widgets::NoticeRequest request;
        request.text = text;
        messenger->showNotice(std::move(request));
    };
    const std::optional<QString> answer = co_await chat::askDeleteMessages(context, forEveryone, forMe, chat, 1);
    // Nothing is deleted without an answer, nor when the gallery went while the question was open.
    if (!answer || !self)
        co_return;
    try {
        // Only "me" deletes for this user alone; a different answer deletes for everyone.
        if (*answer == QLatin1String("me")) {
            QList<MessagePtr> one{item.message};
            co_await store.room(chat->id)->deleteForMe(one);
        } else {
            co_await store.room(chat->id)->deleteForEveryone(item.message);
        }
    } catch (const ApiException &e) {
        // A request that did not get through has its own wording; other errors are worded from the
        // exception. Either way the gallery stays open on the message.
        add(e.code == ApiException::kNetworkError ? unreachedFailureText(QStringLiteral("delete"))
                                                  : failureText(e, QStringLiteral("delete")));
        co_return;
    }
    if (self)
        closeViewer(self);
}

} // namespace

// The message may be null. The item is then a photo without media, its rights are all false, and
// runViewerAction and viewerRightClick return at once.
ViewerItem ViewerItem::of(MessagePtr message, std::function<void(MessagePtr)> onReply)
{
    ViewerItem item;
    item.video = message && message->kind == QLatin1String("video");
    if (message && message->local)
        item.localPath = message->local->path;
    if (message)
        item.media = message->media;
    // Moved only now, because the lines above still read from it.
    item.message = std::move(message);
    item.onReply = std::move(onReply);
    return item;
}

// The flags build on one another, so their order matters: canPost comes before canEditAndSend,
// mine before forEveryone, and exists and stillPhoto before canChangePhoto. Each use of chat is
// guarded, as the store may not know the chat.
ViewerRights viewerRights(const ChatStore &store, const ViewerItem &item, const Timestamp &now)
{
    ViewerRights r;
    if (!item.message)
        return r;
    const ChatMessage &m = *item.message;
    const ChatPtr chat = store.chat(m.chatId);
    r.chatKnown = bool(chat);
    r.preview = chat && chat->preview;
    // A message without a seq, or one marked deleted, does not count as existing. That withholds
    // reply, forward, delete, photo changes and the edit button, while save and share stay.
    r.exists = m.seq && !m.deleted;
    r.mine = store.myId() && m.senderId == *store.myId();
    r.canPost = chat && chat->canSend() && !chat->iBlocked && !chat->preview;
    // In a chat with isMulti() posting is not enough, the user must be an admin too. A plain
    // member who may post there gets Reply but not "Edit and send".
    r.canEditAndSend = r.canPost && (chat->type == QLatin1String("private") || (chat->isMulti() && chat->isAdmin()));
    // Own messages qualify in a known chat; those of others only where isMulti() holds and the
    // user has the "delete" right. Where neither applies, forMe can still bring up Delete.
    r.forEveryone = chat && (r.mine || (chat->isMulti() && chat->can(QStringLiteral("delete"))));
    r.forMe = chat && !chat->isChannel() && !chat->notes;
    // An item without media info passes as a still photo unless it is a video; canChangePhoto
    // below asks for the media as well.
    r.stillPhoto = !item.video && !(item.media && item.media->animated);
    // The test of chat must stay ahead of the calls on it and of *chat at the end. The user
    // changes their own photo, or in a channel one they have the "edit" right for. This is the
    // only flag that depends on now.
    r.canChangePhoto = r.exists && chat && r.stillPhoto && item.media && item.media->kind == QLatin1String("photo") &&
                       m.kind != QLatin1String("sticker") &&
                       (r.mine || (chat->isChannel() && chat->can(QStringLiteral("edit")))) &&
                       stillEditable(m, *chat, now);
    return r;
}

std::vector<ui::MenuItem> viewerMoreEntries(const ViewerRights &rights, const ViewerItem &item)
{
    // Save and Share need no right, so the menu is not empty. A video with every flag false gives
    // {save}, {}, {share}, {}.
    QList<QStringList> keys{{kSave}, {}, {}, {}};
    if (rights.canChangePhoto)
        keys[1] << kEditPhoto << kReplacePhoto;
    if (mayReply(rights, item))
        keys[2] << kReply;
    if (mayForward(rights))
        keys[2] << kForward;
    keys[2] << kShare;
    if (rights.stillPhoto)
        keys[2] << kSticker;
    if (mayDelete(rights))
        keys[3] << kDelete;
    QList<std::vector<ui::MenuItem>> groups;
    // Empty groups are passed on too, so the list given to menuGroups has four groups whatever the
    // rights are.
    for (const QStringList &group : keys) {
        std::vector<ui::MenuItem> items;
        for (const QString &key : group) {
            const Entry e = entryOf(key, item);
            items.push_back(ui::menuItem(e.key, e.icon, e.label, e.danger));
        }
        groups.append(items);
    }
    return ui::menuGroups(groups);
}

// Same keys and tests as the More menu, without share, sticker and photo changes. An existing own
// still photo, in a known chat where the user may post and with onReply set, gives {copyimage,
// save}, {reply, forward}, {delete}.
ui::ContextGroups viewerContextEntries(const ViewerRights &rights, const ViewerItem &item)
{
    QList<QStringList> keys{{}, {}, {}};
    if (rights.stillPhoto)
        keys[0] << kCopyImage;
    keys[0] << kSave;
    if (mayReply(rights, item))
        keys[1] << kReply;
    if (mayForward(rights))
        keys[1] << kForward;
    if (mayDelete(rights))
        keys[2] << kDelete;
    ui::ContextGroups groups;
    for (const QStringList &group : keys) {
        QList<ui::ContextItem> items;
        for (const QString &key : group) {
            const Entry e = entryOf(key, item);
            items.append(ui::ContextItem{e.key, e.icon, e.label, e.danger});
        }
        groups.append(items);
    }
    return groups;
}

QCoro::Task<> shareViewed(QWidget *context, MediaCache &cache, ViewerItem item)
{
    QPointer<QWidget> self(context);
    const QString missing = QStringLiteral("Couldn't load it. Check your connection.");
    const std::optional<QString> file = co_await viewerFileOr(self, cache, item.media, item.localPath, missing);
    // viewerFileOr has already told the user about a missing file, so nothing is said here.
    if (!self || !file)
        co_return;
    // Whether it is a video comes from kindTextOf, which falls back on the message when the item
    // carries no media.
    const std::optional<ShareableCopy> copy =
        shareableCopy(*file, item.media, kindTextOf(item) == QLatin1String("video"));
    if (!copy) {
        viewerSayIfShown(self, QStringLiteral("Couldn't share it"));
        co_return;
    }
    const QString text = Links::share(item.message->text);
    // The desktop has no share sheet: the file and the text went on the clipboard.
    if (shareLayer().shareFile(text, copy->path, copy->mime) == ShareLayer::Outcome::copied)
        viewerSayIfShown(self, QStringLiteral("Copied to the clipboard"));
}

QCoro::Task<> copyViewedPicture(QWidget *context, MediaCache &cache, ViewerItem item)
{
    QPointer<QWidget> self(context);
    const QString missing = QStringLiteral("Couldn't copy the picture. Check your connection.");
    const std::optional<QString> file = co_await viewerFileOr(self, cache, item.media, item.localPath, missing);
    if (!self || !file)
        co_return;
    const QString path = *file;
    // Named first: g++ 12 destroys temporaries inside a co_await expression twice, and the
    // lambda's copy of the path would let go of the string once too often.
    QFuture<QImage> decoding = QtConcurrent::run([path] { return QImage(path); });
    const QImage picture = co_await decoding;
    // Tested before the clipboard is touched, so closing the gallery during decoding leaves its
    // contents as they were.
    if (!self)
        co_return;
    // The file was there but could not be decoded, so this text does not mention the connection.
    if (picture.isNull()) {
        viewerSayIfShown(self, QStringLiteral("Couldn't copy the picture"));
        co_return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture);
    viewerSayIfShown(self, QStringLiteral("Picture copied"));
}

// The item and deps are copied into the coroutine, but deps holds references to the store, the API
// client and the cache, which must outlive the action. An unknown key does nothing.
QCoro::Task<> runViewerAction(QWidget *context, ViewerDeps deps, QString key, ViewerItem item)
{
    if (!context || !item.message)
        co_return;
    const EditorNeeds needs{&deps.store, &deps.api, deps.photos, deps.players};
    if (key == kSave) {
        const SaveKind kind = item.video ? SaveKind::video : SaveKind::photo;
        co_await saveToPhone(context, &deps.cache, item.localPath, item.media, kind);
    } else if (key == kReply) {
        // The gallery is told to close before the handler runs; the handler and message are held
        // here, independent of it.
        const std::function<void(MessagePtr)> reply = item.onReply;
        const MessagePtr message = item.message;
        closeViewer(context);
        if (reply)
            reply(message);
    } else if (key == kForward) {
        QList<MessagePtr> one;
        one.append(item.message);
        co_await forwardMessages(context, deps.store, one);
    } else if (key == kEditPhoto || key == kReplacePhoto) {
        // Both keys share one call; the comparison tells changeSentPhoto whether to replace the
        // photo or edit it.
        co_await changeSentPhoto(context, deps.store, deps.cache, item.message, key == kReplacePhoto, true, needs);
    } else if (key == kShare) {
        co_await shareViewed(context, deps.cache, item);
    } else if (key == kSticker) {
        co_await makeSticker(context, deps.api, deps.cache, item.localPath, item.media);
    } else if (key == kDelete) {
        // The chat and the rights are read afresh, since they may have changed while the menu was
        // open.
        const ChatPtr chat = deps.store.chat(item.message->chatId);
        if (!chat)
            co_return;
        const ViewerRights rights = viewerRights(deps.store, item);
        co_await deleteViewed(context, deps.store, item, chat, rights.forEveryone, rights.forMe);
    } else if (key == kCopyImage) {
        co_await copyViewedPicture(context, deps.cache, item);
    } else if (key == QLatin1String("editsend")) {
        co_await editAndSend(context, deps.store, deps.cache, item.message, item.video, item.localPath, item.media,
                             needs);
    }
}

QCoro::Task<> viewerRightClick(QWidget *context, ViewerDeps deps, QPoint windowPos, ViewerItem item)
{
    QPointer<QWidget> self(context);
    if (!context || !item.message)
        co_return;
    const ViewerRights rights = viewerRights(deps.store, item);
    const std::optional<QString> chosen =
        co_await ui::showContextMenu(context, viewerContextEntries(rights, item), windowPos);
    if (!chosen || !self)
        co_return;
    // Moved at its last use, after the rights and entries were built from it. self, not context,
    // is passed because the wait is over.
    co_await runViewerAction(self, deps, *chosen, std::move(item));
}

ViewerActionsBar::ViewerActionsBar(ViewerDeps deps, QWidget *gallery, QWidget *parent)
    : QWidget(parent), m_deps(std::move(deps)), m_gallery(gallery)
{
    setObjectName(QStringLiteral("viewer-actions"));
    m_edit = new ui::IconButton(QStringLiteral("brush"), QStringLiteral("Edit and send"), this);
    m_edit->setObjectName(QStringLiteral("viewer-edit"));
    m_edit->setIconColour(Qt::white);
    ui::Tooltip::attach(m_edit, QStringLiteral("Edit and send"));
    m_more = new ui::IconButton(QStringLiteral("more_vert"), QStringLiteral("More"), this);
    m_more->setObjectName(QStringLiteral("viewer-more"));
    m_more->setIconColour(Qt::white);
    ui::Tooltip::attach(m_more, QStringLiteral("More"));
    // The action's context is the gallery, not this bar, so its checks for a closed viewer follow
    // the gallery itself.
    connect(m_edit, &ui::Control::clicked, this, [this] {
        if (m_gallery)
            startDetached(runViewerAction(m_gallery, m_deps, QStringLiteral("editsend"), m_item),
                          QStringLiteral("ViewerActionsBar.edit"));
    });
    connect(m_more, &ui::Control::clicked, this,
            [this] { startDetached(openMore(), QStringLiteral("ViewerActionsBar.more")); });
    // Stays hidden until setItem finds the right to it. This comes before relayout, which measures
    // by the button's visibility.
    m_edit->hide();
    relayout();
}

void ViewerActionsBar::setItem(ViewerItem item)
{
    m_item = std::move(item);
    const ViewerRights rights = viewerRights(m_deps.store, m_item);
    // exists is asked separately because canEditAndSend does not include it. The layout follows,
    // as the width depends on this.
    m_edit->setVisible(rights.canEditAndSend && rights.exists);
    relayout();
}

QSize ViewerActionsBar::sizeHint() const
{
    // The More button sits 8 px inside its own box; a 4 px gap closes the bar.
    const int edit = m_edit->isVisibleTo(this) ? 40 : 0;
    // 40 + 56 + 4 = 100 px wide with the edit button, 60 px without. isVisibleTo is used above
    // because isVisible would be false for as long as the bar itself is not shown.
    return {edit + 56 + 4, 56};
}

void ViewerActionsBar::relayout()
{
    const QSize size = sizeHint();
    resize(size);
    int x = 0;
    if (m_edit->isVisibleTo(this)) {
        m_edit->setGeometry(x, 8, 40, 40);
        x += 40;
    }
    // With the edit button at 0 to 40, More spans 48 to 88 of 100; without it, 8 to 48 of 60.
    m_more->setGeometry(x + 8, 8, 40, 40);
}

QCoro::Task<> ViewerActionsBar::openMore()
{
    QPointer<ViewerActionsBar> self(this);
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator || !m_item.message)
        co_return;
    // A copy, so the action works on the item the menu was opened for even if setItem changes
    // m_item meanwhile.
    const ViewerItem item = m_item;
    ui::RouteResult shown = ui::showMenu(*navigator, viewerMoreEntries(viewerRights(m_deps.store, item), item), m_more);
    // Done between opening and waiting: the route's page exists by now, and after the wait the
    // menu has already been answered.
    if (ui::Route *route = shown.route(); route && route->page())
        theme::setThemeOverride(route->page(), &theme::viewerTheme());
    const std::optional<QVariant> chosen = co_await shown;
    // self is tested before m_gallery, which is a member of the bar and gone with it.
    if (!chosen || !self || !m_gallery)
        co_return;
    co_await runViewerAction(m_gallery, m_deps, chosen->toString(), item);
}

} // namespace quillmar
