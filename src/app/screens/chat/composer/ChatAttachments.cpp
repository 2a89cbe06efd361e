// Attachments from the chat screen: the attach sheet and its pickers, media for the message being
// edited, files dropped or pasted, and the review before they are sent. Every path that gives an
// attachment up deletes its outbox files.
#include "screens/chat/composer/ChatSending.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaTools.h"
#include "platform/Haptics.h"
#include "screens/chat/composer/Composer.h"
#include "screens/location/SendLocationScreen.h"
#include "screens/media/ReviewMediaPage.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Motion.h"
#include "widgets/Opening.h"
#include "widgets/SeamPage.h"
#include "screens/chat/CreatePollScreen.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace quillmar::chat {

namespace {

QString tooBig(const LocalAttachment &attachment, int limitMb)
{
    return attachment.name + QStringLiteral(" is too big (max ") + QString::number(limitMb) + QStringLiteral(" MB)");
}

// Limits count units of 1,048,576 bytes: 20 allows 20,971,520 bytes, and a file of exactly that
// size still passes. The cast to qint64 comes before the multiplication because a limit of 2048
// would already overflow a 32-bit int.
bool overLimit(const LocalAttachment &attachment, int limitMb)
{
    return fileSize(attachment.path) > qint64(limitMb) * 1048576;
}

// One tile of the attach sheet: the icon in a round gradient of its colour over a tint of it,
// the label under it.
class AttachTile : public QWidget {
public:
    // The option is moved into m_option first, so the body must read the id and label from the
    // member; the parameter is moved-from by then.
    AttachTile(AttachOption option, QWidget *parent) : QWidget(parent), m_option(std::move(option))
    {
        setObjectName(QStringLiteral("attach-") + m_option.id);
        setMinimumSize(96, 89);
        setAccessibleName(m_option.label);
    }
    const AttachOption &option() const { return m_option; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Theme and brightness are read at each paint and not kept, so a repaint is enough to show
        // a changed theme.
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        const bool dark = theme::CurrentTheme::instance().brightness() == Brightness::Dark;
        const QColor colour(QRgb(m_option.colour));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = colour;
        tint.setAlphaF(dark ? 0.16 : 0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 20, 20);
        // At the minimum size of 96 by 89 the disc spans (23, 10.5) to (73, 60.5) and the label's
        // box starts 9 px below it, at 69.5. Both are worked out from the widget's size, so they
        // stay centred in a wider tile.
        const QRectF disc(width() / 2.0 - 25, height() / 2.0 - 34, 50, 50);
        QLinearGradient gradient(disc.topLeft(), disc.bottomRight());
        // Each channel moves 22% of the way to full: 0.5 becomes 0.61 and 1.0 stays 1.0, so the
        // result cannot leave the range fromRgbF() accepts.
        const QColor light = QColor::fromRgbF(colour.redF() + (1 - colour.redF()) * 0.22,
                                              colour.greenF() + (1 - colour.greenF()) * 0.22,
                                              colour.blueF() + (1 - colour.blueF()) * 0.22);
        gradient.setColorAt(0, light);
        gradient.setColorAt(1, colour);
        painter.setBrush(gradient);
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, m_option.icon, Qt::white, 25);
        ui::drawText(painter, QRectF(4, disc.bottom() + 9, width() - 8, 20),
                     theme.textTheme.labelLarge.withWeight(600).withColor(theme.scheme.onSurface), m_option.label,
                     Qt::AlignHCenter | Qt::AlignVCenter, 1);
    }

private:
    AttachOption m_option;
};

// A row of the sheet that picks media for the edited message.
ui::Button *sheetRow(const QString &label, const QString &icon, const QString &key, QWidget *parent)
{
    auto *button = new ui::Button(ui::Button::Kind::Text, label, parent);
    button->setIcon(icon);
    button->setObjectName(key);
    return button;
}

} // namespace

// An unknown chat (null) still gets the media tiles but no poll; a known one is asked for both
// rights, and a poll also needs isMulti(). Location is added in every case, so the list is never
// empty. With everything allowed there are seven tiles: five for media, then location and poll.
QList<AttachOption> ChatSending::attachOptions(const Chat *chat)
{
    const bool media = !chat || chat->maySend(QStringLiteral("media"));
    const bool polls = chat && chat->isMulti() && chat->maySend(QStringLiteral("polls"));
    QList<AttachOption> options;
    if (media) {
        // The last field is the id the sheet answers with, and attach() and pick() branch on it. A
        // new tile needs a branch in one of them; otherwise pick() returns an empty list and the
        // tap leads nowhere.
        options << AttachOption{QStringLiteral("photo_library"), QStringLiteral("Photos"), 0xFF8B5CF6, QStringLiteral("gallery")}
                << AttachOption{QStringLiteral("photo_camera"), QStringLiteral("Camera"), 0xFFEC4899, QStringLiteral("camera")}
                << AttachOption{QStringLiteral("video_library"), QStringLiteral("Videos"), 0xFFF59E0B, QStringLiteral("video")}
                << AttachOption{QStringLiteral("videocam"), QStringLiteral("Record video"), 0xFFE5484D, QStringLiteral("camvideo")}
                << AttachOption{QStringLiteral("description"), QStringLiteral("File"), 0xFF0B87D1, QStringLiteral("file")};
    }
    options << AttachOption{QStringLiteral("location_on"), QStringLiteral("Location"), 0xFF34A853, QStringLiteral("location")};
    if (polls)
        options << AttachOption{QStringLiteral("bar_chart"), QStringLiteral("Poll"), 0xFF0EA5A4, QStringLiteral("poll")};
    return options;
}

bool ChatSending::dropEnabled() const
{
    // A chat the store does not hold takes no drops, unlike in attachOptions(), where a null chat
    // still gets the media tiles.
    const ChatPtr chat = m_store.chat(m_chatId);
    return chat && chat->canSend();
}

// An empty list means that nothing was picked or that the id has no picker. Exceptions from the
// pickers pass through to attach(), which shows them as a snack. The caller has to hand the
// returned files on or clean them.
QCoro::Task<QList<LocalAttachment>> ChatSending::pick(QString id)
{
    QList<LocalAttachment> picked;
    if (id == QLatin1String("gallery")) {
        picked = co_await pickGalleryPhotos();
    } else if (id == QLatin1String("camera")) {
        if (const std::optional<LocalAttachment> one = co_await takePhoto())
            picked << *one;
    } else if (id == QLatin1String("video") || id == QLatin1String("camvideo")) {
        if (const std::optional<LocalAttachment> one = co_await pickVideo(id == QLatin1String("camvideo")))
            picked << *one;
    } else if (id == QLatin1String("file")) {
        if (const std::optional<LocalAttachment> one = co_await pickDocument())
            picked << *one;
    }
    co_return picked;
}

// Waits for the sheet's answer, then opens the chosen page, or runs the picker and gives its files
// to review(). This object may be gone after any co_await, so self and mounted() are tested before
// members are used again.
QCoro::Task<> ChatSending::attach()
{
    QPointer<ChatSending> self(this);
    ui::Navigator *navigator = m_screen ? ui::Navigator::rootOf(m_screen) : nullptr;
    if (!navigator)
        co_return;
    const ChatPtr chat = m_store.chat(m_chatId);
    const QList<AttachOption> options = attachOptions(chat.get());
    const bool media = !chat || chat->maySend(QStringLiteral("media"));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("attach-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(10);
    if (!media) {
        auto *muted = new ui::Text(QStringLiteral("Members of this group cannot send photos, videos or files."),
                                   ui::Text::Role::bodyMedium, content);
        muted->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        muted->setMaxLines(0);
        column->addWidget(muted);
    }
    auto *title = new ui::Text(chat ? QStringLiteral("Send to ") + chat->displayName() : QStringLiteral("Send"),
                               ui::Text::Role::titleMedium, content);
    title->setWeight(700);
    title->setObjectName(QStringLiteral("attach-title"));
    column->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    // A tap closes the sheet with the tile's id; the sheet's route is known once it shows.
    auto route = std::make_shared<QPointer<ui::Route>>();
    for (int i = 0; i < options.size(); ++i) {
        const QString id = options[i].id;
        auto *tile = new AttachTile(options[i], nullptr);
        // The handler shares the holder because the QPointer inside is still null here: a copy of
        // that pointer would stay null and no tap could close the sheet. The isActive() test keeps
        // a tap from popping a route that is no longer the active one.
        auto *press = new widgets::Pressable(tile, [route, id] {
            haptics().selectionClick();
            if (*route && (*route)->isActive())
                (*route)->pop(QVariant(id));
        }, 0.92);
        press->setObjectName(QStringLiteral("attach-press-") + id);
        widgets::RiseInOptions rise;
        // The tiles come in 40 ms apart: the first after 60 ms, the seventh after 300 ms.
        rise.delay = std::chrono::milliseconds(60 + 40 * i);
        rise.offset = QPointF(0, 0.25);
        rise.scale = 0.8;
        // Three tiles to a line: index 4 lands in row 1, column 1, counted from 0.
        grid->addWidget(new widgets::RiseIn(press, rise, content), i / 3, i % 3);
    }
    column->addLayout(grid);

    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    *route = result.route();
    const std::optional<QVariant> answer = co_await result;
    // Nothing has been picked at this point, so leaving without an answer or without a screen
    // needs no cleaning.
    if (!answer || !self || !self->mounted())
        co_return;
    const QString id = answer->toString();
    // While m_photos is null this branch is passed over and the location tile opens the plain page
    // below. The list scrolls down only if the location page closes with true.
    if (id == QLatin1String("location") && m_photos) {
        auto *page = new SendLocationScreen(m_store, m_live, *m_photos, m_chatId);
        ui::RouteResult opened = openCompact(m_screen, page, SendLocationScreen::kWidth);
        const std::optional<QVariant> done = co_await opened;
        if (self && self->mounted() && done && done->toBool())
            toBottom();
        co_return;
    }
    if (id == QLatin1String("location") || id == QLatin1String("poll")) {
        // The poll screen comes later: its place opens as a plain page.
        ui::Navigator *pages = ui::Navigator::rootOf(m_screen);
        if (!pages)
            co_return;
        QWidget *page = id == QLatin1String("location")
                            ? static_cast<QWidget *>(new SeamPage(QStringLiteral("Send location"),
                                                                  QStringLiteral("Sharing a location comes later.")))
                            : new CreatePollScreen(m_store.room(m_chatId));
        page->setObjectName(QStringLiteral("attach-") + id + QStringLiteral("-page"));
        ui::PageOptions pageOptions;
        pageOptions.popOnEscape = true;
        const std::optional<QVariant> done = co_await pages->push(page, pageOptions);
        // The poll page scrolls the list down however it closes; the plain location page has to
        // return true.
        if (self && self->mounted() && (id == QLatin1String("poll") || (done && done->toBool())))
            toBottom();
        co_return;
    }
    QList<LocalAttachment> picked;
    try {
        picked = co_await pick(id);
    } catch (const std::exception &error) {
        if (self && self->mounted())
            snack(QStringLiteral("Couldn't open that (") + QString::fromUtf8(error.what()) + QLatin1Char(')'));
        co_return;
    }
    // An empty pick leaves nothing to clean, so it can end here whether or not the screen is still
    // there.
    if (picked.isEmpty())
        co_return;
    // The screen can close while a picker is open. No review can follow then, so the picked files
    // are deleted here.
    if (!self || !self->mounted()) {
        for (const LocalAttachment &attachment : picked)
            co_await cleanAttachment(attachment);
        co_return;
    }
    co_await review(picked);
}

// Picks one attachment for the message being edited and leaves it in m_editMedia; nothing is sent
// from here. Once there is a pick, each way out either stores it there or cleans it.
QCoro::Task<> ChatSending::attachWhileEditing()
{
    QPointer<ChatSending> self(this);
    ui::Navigator *navigator = m_screen ? ui::Navigator::rootOf(m_screen) : nullptr;
    // Kept across the sheet and the picker, so that comparing it with m_editing afterwards shows
    // whether the same edit is still open.
    const MessagePtr target = m_editing;
    if (!navigator || !target)
        co_return;
    const QString kind = target->kind;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("edit-media-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(4);
    const QString heading = kind == QLatin1String("text")   ? QStringLiteral("Add to this message")
                            : kind == QLatin1String("file") ? QStringLiteral("Replace the file")
                                                            : QStringLiteral("Replace with");
    auto *headingText = new ui::Text(heading, ui::Text::Role::titleMedium, content);
    headingText->setWeight(700);
    column->addWidget(headingText);
    if (kind == QLatin1String("text")) {
        auto *note = new ui::Text(QStringLiteral("Your words will be its caption."), ui::Text::Role::bodyMedium, content);
        note->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(note);
    }
    // The rows follow the message's kind: text offers photo, video and file, a file offers only
    // another file, and other kinds offer photo and video. The string beside each button is the
    // sheet's answer.
    QList<std::pair<ui::Button *, QString>> rows;
    if (kind != QLatin1String("file")) {
        rows << std::pair{sheetRow(QStringLiteral("Photo"), QStringLiteral("photo_library"), QStringLiteral("edit-pick-photo"), content),
                          QStringLiteral("photo")};
        rows << std::pair{sheetRow(QStringLiteral("Video"), QStringLiteral("video_library"), QStringLiteral("edit-pick-video"), content),
                          QStringLiteral("video")};
    }
    if (kind == QLatin1String("file") || kind == QLatin1String("text"))
        rows << std::pair{sheetRow(QStringLiteral("File"), QStringLiteral("description"), QStringLiteral("edit-pick-file"), content),
                          QStringLiteral("file")};
    for (const auto &row : rows)
        column->addWidget(row.first, 0, Qt::AlignLeft);

    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    QPointer<ui::Route> route = result.route();
    for (const auto &row : rows) {
        const QString id = row.second;
        // The button is also the connection's context, so the handler goes away with its row. The
        // route is held by QPointer and reads null once it is deleted.
        connect(row.first, &ui::Button::clicked, row.first, [route, id] {
            if (route && route->isActive())
                route->pop(QVariant(id));
        });
    }
    const std::optional<QVariant> answer = co_await result;
    if (!answer || !self || !self->mounted())
        co_return;
    const QString id = answer->toString();
    std::optional<LocalAttachment> picked;
    try {
        if (id == QLatin1String("photo")) {
            // The gallery may return several photos but an edit takes one. Of three, those at
            // index 1 and 2 are cleaned and the first is kept; with none, picked stays empty and
            // the check below ends the edit's pick.
            const QList<LocalAttachment> photos = co_await pickGalleryPhotos();
            for (int i = 1; i < photos.size(); ++i)
                co_await cleanAttachment(photos[i]);
            if (!photos.isEmpty())
                picked = photos.first();
        } else if (id == QLatin1String("video")) {
            picked = co_await pickVideo();
        } else {
            picked = co_await pickDocument();
        }
    } catch (const std::exception &error) {
        if (self && self->mounted())
            snack(QStringLiteral("Couldn't open that (") + QString::fromUtf8(error.what()) + QLatin1Char(')'));
        co_return;
    }
    if (!picked)
        co_return;
    if (!self || !self->mounted()) {
        co_await cleanAttachment(*picked);
        co_return;
    }
    // The limit depends on the kind. Cleaning is awaited, so the screen is tested again before the
    // snack.
    const int limit = reviewLimitMb(picked->kind);
    if (overLimit(*picked, limit)) {
        co_await cleanAttachment(*picked);
        if (self && self->mounted())
            snack(tooBig(*picked, limit));
        co_return;
    }
    if (m_editing != target) {
        // The edit was dropped or another one started while the picker was open.
        co_await cleanAttachment(*picked);
        co_return;
    }
    // An earlier pick has to be dropped before the assignment, which overwrites the record of its
    // file.
    dropEditMedia();
    m_editMedia = picked;
    render();
    m_composer.field().setFocus();
}

// Prepares the files one by one, then reviews them as one batch. A path that is no longer a file
// is skipped, but one that cannot be prepared gives up the whole batch, including the copies
// already made.
QCoro::Task<> ChatSending::sendDropped(QStringList paths)
{
    QPointer<ChatSending> self(this);
    const bool tooMany = paths.size() > kDropMax;
    QList<LocalAttachment> prepared;
    // C++ does not allow co_await inside a catch handler, so the handler only notes the failure
    // and the cleaning waits until after the loop.
    bool failed = false;
    // Only the first kDropMax paths are looked at. One that is skipped still uses up its place; no
    // later path moves up.
    for (const QString &path : paths.mid(0, kDropMax)) {
        if (!QFileInfo(path).isFile())
            continue; // gone since it was picked up
        // Either separator may end the folder part: C:\a\b.png is cut at index 4 and gives b.png.
        // With no separator both searches return -1, so the name starts at 0 and is the whole
        // path.
        const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        const QString name = path.mid(cut + 1);
        try {
            prepared << co_await prepareShared(path, name);
        } catch (const std::exception &) {
            failed = true;
        }
        if (failed)
            break;
    }
    if (failed) {
        for (const LocalAttachment &attachment : prepared)
            co_await cleanAttachment(attachment);
        if (self && self->mounted())
            snack(QStringLiteral("Couldn't read that file."));
        co_return;
    }
    if (!self || !self->mounted()) {
        for (const LocalAttachment &attachment : prepared)
            co_await cleanAttachment(attachment);
        co_return;
    }
    // Said before the review, because the co_await below does not return until the review is over.
    if (tooMany)
        snack(QStringLiteral("Up to 10 files at a time."));
    if (!prepared.isEmpty())
        co_await review(prepared);
}

// True means the clipboard was handled as media, even when the picture was refused for its size.
// False means it held no usable file or picture, or that reading or keeping it threw.
bool ChatSending::pasteMedia()
{
    try {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        if (!data)
            return false;
        QStringList files;
        for (const QUrl &url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                files << url.toLocalFile();
        // Files come before picture data, so a clipboard that holds both is sent as files. The
        // task has its own copy of the list, as the parameter is taken by value, and can run on
        // after this method returns.
        if (!files.isEmpty()) {
            startDetached(sendDropped(files), QStringLiteral("ChatSending.sendDropped"));
            return true;
        }
        // PNG bytes on the clipboard are used as they are; only without them is the decoded image
        // encoded again. A null image leaves png empty, and the paste is then not taken.
        QByteArray png = data->data(QStringLiteral("image/png"));
        if (png.isEmpty() && data->hasImage()) {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            if (!image.isNull()) {
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
            }
        }
        if (png.isEmpty())
            return false;
        // Measured on the PNG bytes, before keepKeyboardImage() is called, so a refused picture
        // leaves nothing to clean.
        if (png.size() > kPastedImageMax) {
            snack(QStringLiteral("That picture is too big (max 20 MB)."));
            return true;
        }
        const LocalAttachment photo = keepKeyboardImage(png, QStringLiteral("image/png"));
        startDetached(review({photo}), QStringLiteral("ChatSending.review"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Takes over the attachments' files: each early exit cleans them, and the last path hands them to
// the chat's room to send. Callers must not clean or reuse them afterwards.
QCoro::Task<> ChatSending::review(QList<LocalAttachment> attachments)
{
    QPointer<ChatSending> self(this);
    const ChatPtr chat = m_store.chat(m_chatId);
    if (!chat) {
        for (const LocalAttachment &attachment : attachments)
            co_await cleanAttachment(attachment);
        co_return;
    }
    // Sizes are checked before the review opens, each against the limit of its own kind.
    for (const LocalAttachment &attachment : attachments) {
        const int limit = reviewLimitMb(attachment.kind);
        if (overLimit(attachment, limit)) {
            // The batch goes as one: none of its copies is kept once one is refused.
            snack(tooBig(attachment, limit));
            for (const LocalAttachment &copy : attachments)
                co_await cleanAttachment(copy);
            co_return;
        }
    }
    // Nothing has been awaited on the way here, so this object still exists and mounted() can be
    // asked without going through self.
    if (!mounted()) {
        for (const LocalAttachment &attachment : attachments)
            co_await cleanAttachment(attachment);
        co_return;
    }
    EditorNeeds editing; // the review's editor picks stickers from the store
    editing.store = &m_store;
    const std::optional<ReviewOutcome> outcome =
        co_await reviewMedia(m_screen, chat->displayName(), attachments, QString(), false, editing);
    if (!outcome) {
        // Backed out: every copy goes (the review already deleted the items taken out).
        for (const LocalAttachment &attachment : attachments)
            co_await cleanAttachment(attachment);
        co_return;
    }
    if (!self || !self->mounted()) {
        // The chat screen went while the review was open: nothing is left to send it from.
        for (const LocalAttachment &attachment : outcome->attachments)
            co_await cleanAttachment(attachment);
        co_return;
    }
    // The reply is taken only when the batch is certain to go out, so backing out of the review
    // leaves it untouched.
    const std::optional<qint64> reply = takeReply();
    QList<LocalAttachment> list = outcome->attachments;
    int visual = 0;
    for (const LocalAttachment &attachment : list)
        if (attachment.kind == QLatin1String("photo") || attachment.kind == QLatin1String("video"))
            ++visual;
    // Photos and videos form an album only when there are at least two. Two photos and a document
    // give the photos a common album id and the document none; one photo and a document give no
    // album at all.
    if (visual > 1) {
        // Worked out once, before the loop, so that all items share it: a clock of 1700000000123
        // ms gives 1700000000123000.
        const QString album = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        for (LocalAttachment &attachment : list)
            if (attachment.kind == QLatin1String("photo") || attachment.kind == QLatin1String("video"))
                attachment.album = album;
    }
    // Caption and reply go with the first item alone, otherwise each message of the batch would
    // repeat them. The sends are started in list order and not awaited, so the list scrolls down
    // without waiting for them to finish.
    for (int i = 0; i < list.size(); ++i) {
        startDetached(m_store.room(m_chatId)->sendAttachment(list[i], i == 0 ? outcome->caption : QString(),
                                             i == 0 ? reply : std::nullopt),
                      QStringLiteral("ChatSending.review"));
    }
    toBottom();
}

// Sends the picture straight away, with no review and no caption. Empty or oversized bytes are
// refused before the reply is taken, so the reply stays in place for the next message.
QCoro::Task<> ChatSending::sendKeyboardImage(QByteArray bytes, QString mime)
{
    QPointer<ChatSending> self(this);
    if (bytes.isEmpty()) {
        snack(QStringLiteral("Couldn't get that picture from the keyboard."));
        co_return;
    }
    if (bytes.size() > kPastedImageMax) {
        snack(QStringLiteral("That picture is too big (max 20 MB)."));
        co_return;
    }
    // Taken before the first co_await, so a reply chosen while this picture is being sent does not
    // end up on it.
    const std::optional<qint64> reply = takeReply();
    // Filled by the handlers and shown only after the screen check below. An ApiException gets its
    // wording from failureText(), any other standard exception a fixed sentence.
    std::optional<QString> failure;
    try {
        const LocalAttachment photo = keepKeyboardImage(bytes, mime);
        co_await m_store.room(m_chatId)->sendAttachment(photo, QString(), reply);
    } catch (const ApiException &error) {
        failure = failureText(error, QStringLiteral("send"));
    } catch (const std::exception &) {
        failure = QStringLiteral("Couldn't send that picture.");
    }
    // If the screen closed during the send, only the snack or the scroll is left out; the send has
    // already ended by now.
    if (!self || !self->mounted())
        co_return;
    if (failure)
        snack(*failure);
    else
        toBottom();
}

} // namespace quillmar::chat
