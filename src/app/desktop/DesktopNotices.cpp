/*
 * Puts messages and incoming calls up as desktop notifications and carries the server's answers
 * back into the app. setup prepares the picture folder, the icon and the NotificationLayer, and
 * has to succeed before messages are shown. showNow and incomingCall send a notification and
 * record the id the server gives; the handlers answered, replied and forget look that id up to
 * find the chat or call. All of this shares the one State, whose maps have to stay in step.
 * Pictures are made by face, which keeps them as files and falls back to a letter.
 */
#include "desktop/DesktopNotices.h"

#include "api/ApiClient.h"
#include "config/AppConfig.h"
#include "desktop/DesktopPane.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/Navigator.h"
#include "util/Detached.h"
#include "util/Log.h"
#include "util/TimeLimit.h"
#include "widgets/Avatar.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSaveFile>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillmar {

// setup calls this to make its layer, so another factory has to be put in before setup runs.
std::function<std::unique_ptr<NotificationLayer>()> DesktopNotices::makeLayer = [] { return busNotifications(); };

namespace {

const QString kPlace = QStringLiteral("desktop notices");

// What one of our notifications stands for.
struct Issued {
    bool call = false;
    qint64 chatId = 0;
    qint64 callId = 0;
    quint32 identity = 0; // a message's
};

// `byMessage` and `calls` lead to a server id and `issued` leads back from it, so a change to one
// side needs the matching change to the other. `ringing` is separate: it holds a call from the
// first report until callOver, even while no id is known yet.
struct State {
    std::unique_ptr<NotificationLayer> layer;
    bool ready = false;
    std::optional<QString> faces;
    QString icon;
    QStringList capabilities;
    QHash<quint32, quint32> byMessage; // message identity → the server's id
    QHash<quint32, Issued> issued;     // the server's id → what it stands for
    QHash<qint64, quint32> calls;      // call id → the server's id
    QSet<qint64> ringing;              // calls whose notification is on its way or up
};

State &state()
{
    // Made on first use and kept for the process, so references to it stay valid across a
    // co_await; what it holds may have changed by then.
    static State s;
    return s;
}

bool has(const QString &capability)
{
    return state().capabilities.contains(capability);
}

// Runs when the server reports a notification closed. The way back is removed just when it still
// leads to this id: if a message's notification 12 was replaced by 15, a late close of 12 leaves
// 15 on record. A closed call stays in `ringing`, so a repeated incomingCall does not bring it up
// again.
void forget(quint32 id)
{
    State &s = state();
    const Issued what = s.issued.take(id);
    if (what.call) {
        if (s.calls.value(what.callId) == id)
            s.calls.remove(what.callId);
    } else if (s.byMessage.value(what.identity) == id) {
        s.byMessage.remove(what.identity);
    }
}

void markRead(qint64 chatId)
{
    if (DesktopNotices::store)
        DesktopNotices::store->room(chatId)->markRead();
}

QCoro::Task<> sendReply(qint64 chatId, QString text)
{
    QPointer<ChatStore> store = DesktopNotices::store;
    if (!store)
        co_return;
    // The shared pointer keeps the room alive while the message is sent. The store may go in that
    // time, so it is checked again before the chat is marked read; a send that throws marks
    // nothing.
    std::shared_ptr<ChatRoom> room = store->room(chatId);
    co_await room->send(text);
    if (store)
        room->markRead();
}

void answered(quint32 id, const QString &action)
{
    const auto it = state().issued.constFind(id);
    if (it == state().issued.constEnd())
        return; // not one of ours
    // A copy, because what runs next may change the map and leave the iterator invalid.
    const Issued what = *it;
    if (what.call) {
        // "default" is the action a server reports for a click on the notification itself. For a
        // call it just raises the window.
        if (action == QLatin1String("default"))
            DesktopNotices::bringForward();
        return;
    }
    if (action == QLatin1String("read"))
        markRead(what.chatId);
    else if (action == QLatin1String("default") || action == QLatin1String("reply"))
        DesktopNotices::open(what.chatId);
}

void replied(quint32 id, const QString &text)
{
    const auto it = state().issued.constFind(id);
    // An id not in the map belongs to another program or to a notification already forgotten, and
    // a call takes no reply.
    if (it == state().issued.constEnd() || it->call)
        return;
    const qint64 chatId = it->chatId;
    const QString reply = text.trimmed();
    // A reply of nothing but spaces is not sent; the chat opens instead, so the user can write
    // there.
    if (reply.isEmpty()) {
        DesktopNotices::open(chatId);
        return;
    }
    startDetached(sendReply(chatId, reply), kPlace);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an older file as it was and no half-written picture can be found under the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// A straight blend of each channel: t = 0 gives `from`, t = 1 gives `to`, and white to black at
// 0.22 gives 0.78. Alpha is not carried over, so the result is opaque.
QColor mix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

QCoro::Task<> DesktopNotices::setup(QString folder)
{
    State &s = state();
    // Any failure in here ends in the handler below: it is logged, `ready` stays false and message
    // notifications are left out, while the app goes on.
    try {
        const QString base = folder.isEmpty() ? appSupportDir() : folder;
        QDir dir(base);
        if (!dir.mkpath(kFacesFolder))
            throw std::runtime_error("the folder " + dir.filePath(kFacesFolder).toStdString() + " can't be made");
        s.faces = dir.filePath(kFacesFolder);
        QFile mark(QStringLiteral(":/assets/brand/mark.png"));
        if (!mark.open(QIODevice::ReadOnly) || !writeFile(dir.filePath(kIconFile), mark.readAll()))
            throw std::runtime_error("the icon can't be written");
        s.icon = dir.filePath(kIconFile);
        s.layer = makeLayer();
        NotificationLayer *layer = s.layer.get();
        // Connected before the first co_await, so no signal that arrives during the wait is
        // missed. The layer is also the receiver, which ends the connections with it.
        QObject::connect(layer, &NotificationLayer::actionInvoked, layer, &answered);
        QObject::connect(layer, &NotificationLayer::replied, layer, &replied);
        QObject::connect(layer, &NotificationLayer::closed, layer, &forget);
        const bool answers = co_await layer->ready();
        if (!answers)
            throw std::runtime_error("no notification server answers");
        s.capabilities = co_await layer->capabilities();
        s.ready = true;
    } catch (const std::exception &e) {
        s.ready = false;
        logNote(QStringLiteral("notifications not set up (") + QString::fromStdString(e.what()) + u')');
    }
}

bool DesktopNotices::ready()
{
    return state().ready;
}

NotificationLayer *DesktopNotices::layer()
{
    return state().layer.get();
}

void DesktopNotices::reset()
{
    // A fresh State drops the layer and all records and makes ready() false again, so setup has to
    // run before messages show once more.
    State &s = state();
    s = State();
}

std::optional<quint32> DesktopNotices::shownFor(const ChatMessage &message)
{
    const auto it = state().byMessage.constFind(identityOf(message));
    if (it == state().byMessage.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<quint32> DesktopNotices::shownForCall(qint64 callId)
{
    const auto it = state().calls.constFind(callId);
    if (it == state().calls.constEnd())
        return std::nullopt;
    return *it;
}

void DesktopNotices::show(const ChatPtr &chat, const MessagePtr &message, const QString &text, bool showText)
{
    // Spares starting a coroutine that would do nothing; showNow checks again because it can be
    // called by itself.
    if (!state().ready || !chat || !message)
        return;
    startDetached(showNow(chat, message, text, showText), kPlace);
}

QCoro::Task<> DesktopNotices::showNow(ChatPtr chat, MessagePtr message, QString text, bool showText)
{
    if (!state().ready || !chat || !message)
        co_return;
    try {
        // Without a store, or for a sender it does not know, `sender` is null and the title falls
        // back to the chat's name. `showText` affects the title alone: the body is whatever text
        // the caller passes.
        const UserRef sender = store ? store->user(message->senderId) : UserRef();
        // With previews off only the chat's name shows, as the text does not.
        const QString title = !showText || chat->isChannel() || !sender ? chat->displayName() : sender->displayName();
        QString body = shortText(text);
        std::optional<QString> picture;
        // A group shows who wrote; another chat shows itself, with its kind's tint.
        QString faceName = title;
        std::optional<QString> faceUrl;
        std::optional<QColor> tint;
        if (chat->isGroup()) {
            if (sender)
                faceUrl = sender->photoUrl;
        } else {
            faceName = chat->displayName();
            faceUrl = chat->avatarUrl();
            if (const std::optional<quint32> colour = chat->kindColor())
                tint = QColor::fromRgba(*colour);
        }
        picture = co_await face(faceName, faceUrl, tint);
        // Making the picture can take a download, so the layer is looked up again after the wait.
        State &s = state();
        if (!s.layer)
            co_return;
        // Just for servers that read markup; others would show "&lt;" as it stands. Escaping comes
        // after shortText, so the cut can't fall inside an entity.
        if (has(QStringLiteral("body-markup")))
            body = escapeMarkup(body);
        Notification notice;
        notice.appName = QStringLiteral("Quillmar");
        const quint32 identity = identityOf(*message);
        // 0 asks the server for a new notification. A message that is already up has its own
        // replaced. Looked up after the wait for the picture, so one recorded in the meantime is
        // found.
        notice.replacesId = s.byMessage.value(identity, 0);
        notice.appIcon = s.icon;
        notice.summary = title;
        notice.body = body;
        // The list holds pairs of id and label; the ids have to match those that answered()
        // compares.
        notice.actions = QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("read"),
                                     QStringLiteral("Mark as read")};
        // Offered just where the user may write. With "inline-reply" the server takes the text
        // itself and it arrives in replied(); otherwise "reply" goes to answered(), which opens
        // the chat.
        if (chat->canSend() && !chat->iBlocked) {
            if (has(QStringLiteral("inline-reply"))) {
                notice.actions << QStringLiteral("inline-reply") << QStringLiteral("Send");
                notice.hints.insert(QStringLiteral("x-kde-reply-placeholder-text"),
                                    chat->isChannel() ? QStringLiteral("Write a post\u2026") : QStringLiteral("Reply\u2026"));
            } else {
                notice.actions << QStringLiteral("reply") << QStringLiteral("Reply");
            }
        }
        if (picture)
            notice.hints.insert(QStringLiteral("image-path"), *picture);
        notice.hints.insert(QStringLiteral("suppress-sound"), true);
        notice.hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmar"));
        const quint32 id = co_await s.layer->notify(notice);
        State &after = state();
        // The server may give another id than the one to be replaced: with 12 replaced by 15, the
        // record of 12 goes and 15 takes over. With the same id, insert overwrites the old record.
        if (notice.replacesId && notice.replacesId != id)
            after.issued.remove(notice.replacesId);
        after.byMessage.insert(identity, id);
        after.issued.insert(id, Issued{.call = false, .chatId = chat->id, .callId = 0, .identity = identity});
    } catch (const std::exception &e) {
        logNote(QStringLiteral("notification not shown (") + QString::fromStdString(e.what()) + u')');
    }
}

void DesktopNotices::incomingCall(qint64 callId, const QString &name, bool video)
{
    State &s = state();
    if (!s.layer || s.ringing.contains(callId))
        return;
    // Entered before the coroutine starts, so a second report of the same call returns above, and
    // callOver can take the call back while its notification is still on its way.
    s.ringing.insert(callId);
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would be gone with the temporary lambda at the first wait.
    startDetached(
        [](qint64 callId, QString name, bool video) -> QCoro::Task<> {
            try {
                Notification notice;
                notice.appName = QStringLiteral("Quillmar");
                notice.appIcon = state().icon;
                notice.summary = name;
                notice.body = video ? QStringLiteral("Incoming video call") : QStringLiteral("Incoming voice call");
                notice.actions = QStringList{QStringLiteral("default"), QStringLiteral("Open")};
                notice.hints.insert(QStringLiteral("suppress-sound"), true);
                notice.hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmar"));
                // 2 is the critical level of the notification standard, and the hint has to be a
                // byte, hence uchar and not int.
                notice.hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
                NotificationLayer *layer = state().layer.get();
                if (!layer)
                    co_return;
                const quint32 id = co_await layer->notify(notice);
                State &s = state();
                if (!s.ringing.contains(callId)) {
                    // The call stopped ringing while its notification was on its way.
                    if (s.layer)
                        s.layer->close(id);
                    co_return;
                }
                s.calls.insert(callId, id);
                s.issued.insert(id, Issued{.call = true, .chatId = 0, .callId = callId, .identity = 0});
            } catch (const std::exception &) {
                // A call notification that can't be shown is left out.
            }
        }(callId, name, video),
        kPlace);
}

void DesktopNotices::callOver(qint64 callId)
{
    State &s = state();
    // Done before the lookup: when no id is recorded yet, the coroutine in incomingCall finds the
    // call missing here and closes the notification itself.
    s.ringing.remove(callId);
    const auto it = s.calls.constFind(callId);
    if (it == s.calls.constEnd())
        return;
    const quint32 id = *it;
    // Both records go before the close, so the closed signal that follows finds nothing left to
    // forget.
    s.calls.remove(callId);
    s.issued.remove(id);
    if (s.layer)
        s.layer->close(id);
}

std::unique_ptr<CallNotices> DesktopNotices::callNotices()
{
    // Passes each report on to the static functions and holds no state of its own, so several of
    // them would act on the same records.
    class Notices : public CallNotices {
    public:
        void incomingCall(qint64 callId, const QString &name, bool video) override
        {
            DesktopNotices::incomingCall(callId, name, video);
        }
        void callOver(qint64 callId) override { DesktopNotices::callOver(callId); }
    };
    return std::make_unique<Notices>();
}

void DesktopNotices::bringForward()
{
    QWidget *window = nullptr;
    // The shell's window comes first, then the active one, then the first top-level window that is
    // visible or minimised. With none of these nothing happens.
    if (ui::Navigator *navigator = desktop::shellNavigator())
        window = navigator->window();
    if (!window)
        window = QApplication::activeWindow();
    if (!window) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() || top->isMinimized()) {
                window = top;
                break;
            }
    }
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    // The window system may refuse or delay the activation; the alert then marks the window for
    // the user.
    if (!window->isActiveWindow())
        QApplication::alert(window);
}

void DesktopNotices::open(qint64 chatId)
{
    bringForward();
    // Closes what lies over the shell's first route, as the chat would otherwise open in the pane
    // behind it.
    if (ui::Navigator *navigator = desktop::shellNavigator())
        navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
    // Without a pane, services or a page for this chat, the call ends with the window brought
    // forward.
    if (desktop::DesktopPane *pane = desktop::currentPane(); pane && services)
        if (QWidget *page = services->chats().chatPage(chatId))
            pane->show(page);
}

QString DesktopNotices::shortText(const QString &text)
{
    const QString simple = text.simplified();
    if (simple.size() <= kShortLength)
        return simple;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, simple);
    // The limit counts UTF-16 units. If an emoji's two units lie on both sides of it, the cut goes
    // back by one and the emoji is left out whole. A single cluster longer than the limit leaves
    // just the ellipsis, and max() covers the -1 given when no boundary is found.
    graphemes.setPosition(kShortLength);
    qsizetype cut = kShortLength;
    if (!graphemes.isAtBoundary())
        cut = graphemes.toPreviousBoundary();
    return simple.left(std::max<qsizetype>(cut, 0)) + QStringLiteral("\u2026");
}

QString DesktopNotices::escapeMarkup(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the characters, so an ampersand made here is not escaped again: "a<b" gives
    // "a&lt;b", and a typed "&lt;" gives "&amp;lt;".
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

quint32 DesktopNotices::identityOf(const ChatMessage &message)
{
    // Message 12 of chat 5 gives "5:12". One without a sequence number uses its client id behind
    // "c-", so a client id "12" can't be taken for that message.
    const QString key = QString::number(message.chatId) + u':'
                        + (message.seq ? QString::number(*message.seq) : QStringLiteral("c-") + message.clientMsgId);
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    // The first four bytes, highest first, with the top bit cleared: FF 00 00 01 becomes
    // 0x7F000001. The cast to uchar keeps bytes from 0x80 up from turning negative before the
    // shift.
    const quint32 value = (quint32(uchar(hash[0])) << 24) | (quint32(uchar(hash[1])) << 16)
                          | (quint32(uchar(hash[2])) << 8) | quint32(uchar(hash[3]));
    return value & 0x7FFFFFFFu;
}

QString DesktopNotices::faceKey(const QString &name, const std::optional<QString> &url, std::optional<QColor> colour)
{
    // With a photo the address alone is the key, so a new address means a new file. Otherwise name
    // and tint count: "Ann" without a tint gives "letter-Ann-null".
    if (url && !url->isEmpty())
        return *url;
    return QStringLiteral("letter-") + name + u'-' + (colour ? QString::number(colour->rgba()) : QStringLiteral("null"));
}

QString DesktopNotices::faceFileName(const QString &key)
{
    // 64 hex digits whatever the key holds, so slashes in an address or a name can't reach the
    // file system.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex())
           + QStringLiteral(".png");
}

QByteArray DesktopNotices::squarePng(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return {};
    // Cuts the largest square out of the middle: 300 by 200 gives a side of 200 starting at (50,
    // 0). Bytes that are no image gave an empty result above.
    const int side = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    return pngOf(square.scaled(kFaceSize, kFaceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QByteArray DesktopNotices::letterPng(const QString &name, std::optional<QColor> colour)
{
    QImage image(kFaceSize, kFaceSize, QImage::Format_ARGB32);
    // A tint colours a pale background, 22 % of it in white, and a letter darkened by 35 % black,
    // so the letter stands out in the same hue.
    const QColor background = colour ? mix(Qt::white, *colour, 0.22) : QColor(0xD3, 0xE3, 0xFD);
    const QColor ink = colour ? mix(*colour, Qt::black, 0.35) : QColor(0x0B, 0x57, 0xD0);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(44);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(ink);
    const QString letter = widgets::Avatar::initialOf(name);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(letter), metrics.height());
    const QPointF topLeft((kFaceSize - size.width()) / 2, (kFaceSize - size.height()) / 2);
    painter.drawText(QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop, letter);
    // Painting has to be finished before the image is encoded.
    painter.end();
    return pngOf(image);
}

QCoro::Task<std::optional<QByteArray>> DesktopNotices::download(QString url)
{
    ApiClient *client = api;
    const std::optional<QString> folder = state().faces;
    if (!client || !folder)
        co_return std::nullopt;
    // Through a file of its own beside the pictures; it goes once read.
    const QString target = QDir(*folder).filePath(faceFileName(url) + QStringLiteral(".download"));
    std::optional<QByteArray> bytes;
    try {
        co_await withTimeLimit(client->download(url, target, {}, {}, true, kMaxPictureBytes), downloadLimit);
        QFile file(target);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } catch (const std::exception &) {
        // Refused, not 200, too large, too slow or no network: no bytes.
    }
    // Reached after success and failure alike, since the handler above does not return; removing a
    // file that isn't there does no harm.
    QFile::remove(target);
    QFile::remove(target + QStringLiteral(".part"));
    co_return bytes;
}

QCoro::Task<std::optional<QString>> DesktopNotices::face(QString name, std::optional<QString> url,
                                                         std::optional<QColor> colour)
{
    const std::optional<QString> folder = state().faces;
    if (!folder)
        co_return std::nullopt;
    try {
        std::optional<QString> address = absoluteUrl(url);
        // An empty address counts as no photo, both for the key and for the download below.
        if (address && address->isEmpty())
            address.reset();
        const QString path = QDir(*folder).filePath(faceFileName(faceKey(name, address, colour)));
        // A picture made earlier is used as it stands, without a download. This also holds for a
        // letter stored under a photo's key.
        if (QFileInfo::exists(path))
            co_return path;
        if (address) {
            QString from = *address;
            // Asks for the smaller variant of the app's own media: an address ending in
            // "/v1/media/7" gets "?variant=preview" added. One that already has a query stays as
            // it is. The file name was taken from the address before this.
            if (from.contains(QStringLiteral("/v1/media/")) && !from.contains(u'?'))
                from += QStringLiteral("?variant=preview");
            const std::optional<QByteArray> bytes = co_await download(from);
            if (bytes) {
                // Decoding and scaling run on a pool thread, so the interface does not stall;
                // squarePng uses nothing but its argument.
                const QByteArray png = co_await QtConcurrent::run(&DesktopNotices::squarePng, *bytes);
                if (!png.isEmpty() && writeFile(path, png))
                    co_return path;
            }
        }
        // No photo, or it could not be had: the letter, kept under the photo's key when there
        // was one.
        if (writeFile(path, letterPng(name, colour)))
            co_return path;
    } catch (const std::exception &) {
        // No picture.
    }
    co_return std::nullopt;
}

} // namespace quillmar
