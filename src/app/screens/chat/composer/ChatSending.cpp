// Sending text, edits, GIFs, stickers and recordings from the chat screen, and the composer's
// small operations (emoji, backspace, the panel, editing the last message).
#include "screens/chat/composer/ChatSending.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "config/AppConfig.h"
#include "media/MediaTools.h"
#include "platform/Haptics.h"
#include "platform/Platform.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/list/MessageRules.h"
#include "state/ChatStore.h"
#include "util/Detached.h"
#include "util/Markup.h"
#include "widgets/TopNotice.h"

#include <QJsonArray>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace quillmar::chat {

namespace {

// A missing record, a missing key or a value that is not an array all give an empty list, since
// toArray() then returns an empty array. Entries that are not objects are skipped.
QList<QJsonObject> entitiesOf(const ChatMessage &message)
{
    QList<QJsonObject> list;
    if (!message.extra)
        return list;
    for (const QJsonValue &entity : message.extra->value(QLatin1String("entities")).toArray())
        if (entity.isObject())
            list.append(entity.toObject());
    return list;
}

QJsonArray toArray(const QList<QJsonObject> &entities)
{
    QJsonArray array;
    for (const QJsonObject &entity : entities)
        array.append(entity);
    return array;
}

// A link in a text where a group denies links to members: a link behind words, a web address,
// or a link to the service's own site or the other messenger's short links.
bool carriesLink(const QString &text, const QList<QJsonObject> &entities)
{
    // Entities go first because a text_link keeps its address outside the visible text, where the
    // patterns below could not find it.
    for (const QJsonObject &entity : entities)
        if (entity.value(QLatin1String("type")).toString() == QLatin1String("text_link"))
            return true;
    static const QRegularExpression web(QStringLiteral("(?:https?://|www\\.)\\S+"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (web.match(text).hasMatch())
        return true;
    // The domains are escaped so that their dots match literally. A slash and at least one more
    // character must follow, so a bare domain name does not count as a link here.
    const QRegularExpression own(QStringLiteral("\\b(?:%1|%2)/\\S+")
                                     .arg(QRegularExpression::escape(webDomain()),
                                          QRegularExpression::escape(shortLinkDomain())),
                                 QRegularExpression::CaseInsensitiveOption);
    return own.match(text).hasMatch();
}

// Status 0 means the request ended without an answer. Callers then use the general unreached text
// instead of one drawn from the error.
bool serviceAnswered(const ApiException &error) { return error.status != 0; }

// The album id of a photo or video that is neither a GIF nor a round video: from the message's
// own record, else from the file it is still sending.
std::optional<QString> albumId(const ChatMessage &message)
{
    if (message.kind != QLatin1String("photo") && message.kind != QLatin1String("video"))
        return std::nullopt;
    if (message.media && (message.media->animated || message.media->note))
        return std::nullopt;
    QString id = message.extra ? message.extra->value(QLatin1String("album")).toString() : QString();
    if (id.isEmpty() && message.local && message.local->album)
        id = *message.local->album;
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

} // namespace

// The screen becomes the QObject parent, so this object dies with it and its connections end. The
// store and composer are held by reference and must outlive it. The actions capture this directly,
// so they may run only while it lives. The closing render() gives the composer its first state.
ChatSending::ChatSending(ChatStore &store, qint64 chatId, Composer &composer, QWidget *screen)
    : QObject(screen), m_store(store), m_chatId(chatId), m_composer(composer), m_screen(screen)
{
    connect(&m_composer, &Composer::submitted, this,
            [this](bool silent) { startDetached(submit(silent), QStringLiteral("ChatSending.submit")); });
    connect(&m_composer, &Composer::cancelled, this, [this] { cancel(); });
    connect(&m_composer, &Composer::attachPressed, this,
            [this] { startDetached(attach(), QStringLiteral("ChatSending.attach")); });
    connect(&m_composer, &Composer::attachWhileEditingPressed, this, [this] {
        startDetached(attachWhileEditing(), QStringLiteral("ChatSending.attachWhileEditing"));
    });
    connect(&m_composer, &Composer::panelToggled, this, [this] { togglePanel(); });
    connect(&m_composer, &Composer::previewDropped, this, [this](const QString &link) { dismissLink(link); });
    // Text made only of spaces sends no typing signal.
    connect(&m_composer, &Composer::edited, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            m_store.room(m_chatId)->typing();
    });
    ComposerActions actions;
    actions.pasteMedia = [this] { return pasteMedia(); };
    actions.editLast = [this] { return editLast(); };
    actions.voice = [this](LocalAttachment recording) { return sendVoice(std::move(recording)); };
    actions.snack = [this](const QString &text) { snack(text); };
    m_composer.setActions(std::move(actions));
    render();
}

// Limits are in megabytes and chosen by exact kind; a kind not named here gets 100.
int ChatSending::reviewLimitMb(const QString &kind)
{
    if (kind == QLatin1String("photo"))
        return 25;
    if (kind == QLatin1String("video") || kind == QLatin1String("file"))
        return 1024;
    if (kind == QLatin1String("voice"))
        return 50;
    return 100;
}

// Builds a full snapshot of the reply, edit and panel fields and hands it to the composer.
// Changing one of those fields shows nothing until this runs, so methods that change several call
// it once at the end.
void ChatSending::render()
{
    ComposerState state;
    state.replyTo = m_replyTo;
    if (m_replyTo) {
        state.replyName = labels::senderName(m_store.labelReads(), *m_replyTo, false);
        state.replyQuote = quote(*m_replyTo);
    }
    state.editing = m_editing;
    state.replacement = m_editMedia;
    state.noPreviewLink = m_noPreviewFor;
    state.panelOpen = m_panelOpen;
    state.panelToKeyboard = m_keyboardWanted;
    if (m_editing) {
        // A size callback, when set, takes the place of the count made here. A message in an album
        // of two or more gets no attach button, even if its kind would allow one.
        const bool inAlbum = (m_albumSize ? m_albumSize(*m_editing) : albumSize(*m_editing)) > 1;
        state.editAttach = editAttachable(*m_editing) && !inAlbum;
        state.editAttachLabel = m_editing->kind == QLatin1String("text") ? QStringLiteral("Add a photo, video or file")
                                                                          : QStringLiteral("Replace");
    }
    m_composer.setState(std::move(state));
}

// Counts the room's messages that share the album id, the message itself included when it is in
// that list. Three photos with one id give 3; a message outside any album gives 1, and so does one
// whose id is not found in the room, because 0 is raised to 1.
int ChatSending::albumSize(const ChatMessage &message) const
{
    const std::optional<QString> id = albumId(message);
    if (!id)
        return 1;
    int count = 0;
    for (const MessagePtr &other : m_store.room(m_chatId)->messages())
        if (albumId(*other) == id)
            ++count;
    return std::max(count, 1);
}

// The signal goes out first, so listeners hear the text even when the screen has no notice host.
// The current notice is hidden before the new one is shown.
void ChatSending::snack(const QString &text)
{
    emit snacked(text);
    widgets::TopNoticeMessenger *host = m_screen ? widgets::TopNoticeMessenger::maybeOf(m_screen) : nullptr;
    if (!host)
        return;
    host->hideCurrentNotice();
    widgets::NoticeRequest request;
    request.text = text;
    request.from = m_screen;
    host->showNotice(std::move(request));
}

void ChatSending::toBottom()
{
    if (m_toBottom)
        m_toBottom();
}

// Uses up the reply: the number is read before the target is cleared, so a later send does not
// answer the same message again. The result is empty both without a reply and when the target has
// no seq yet.
std::optional<qint64> ChatSending::takeReply()
{
    const std::optional<qint64> seq = m_replyTo ? m_replyTo->seq : std::nullopt;
    m_replyTo.reset();
    render();
    return seq;
}

// Saves an edit or queues a new message. Fields are read and cleared before the first co_await, so
// the user can type on while the request runs. The raw text is kept because parsing strips the
// marks, and a failure has to put them back.
QCoro::Task<> ChatSending::submit(bool silent)
{
    QPointer<ChatSending> self(this);
    const QString raw = m_composer.text();
    const markup::Formatted parsed = markup::parseFormatting(raw);

    if (m_editing) {
        const MessagePtr message = m_editing;
        // Empty text is accepted when old or new media remains to carry the message. Otherwise
        // nothing would be left, and the edit stays open.
        const bool hasMedia = message->media || message->local;
        if (parsed.text.isEmpty() && !hasMedia && !m_editMedia)
            co_return;
        // The copy must precede the reset, and dropEditMedia() must not be used here: it would
        // clean the files that the save is about to read.
        const std::optional<LocalAttachment> replacement = m_editMedia;
        m_editing.reset();
        m_editMedia.reset(); // its files go with the save
        render();
        m_composer.clear();
        const QList<QJsonObject> kept =
            markup::keptOnEdit(parsed.text, parsed.entities, message->text, entitiesOf(*message));
        co_await submitEdit(message, raw, parsed.text, kept, replacement);
        co_return;
    }

    if (parsed.text.isEmpty())
        co_return;
    // Links where the group denies them to members.
    if (const ChatPtr chat = m_store.chat(m_chatId); chat && !chat->maySend(QStringLiteral("links"))) {
        if (carriesLink(parsed.text, parsed.entities)) {
            snack(kLinksDenied);
            co_return;
        }
    }
    // The whole target is kept because takeReply() returns just its number and clears it, while a
    // send that was not queued needs the message again.
    const MessagePtr replyTarget = m_replyTo;
    const std::optional<qint64> replySeq = takeReply();
    m_composer.clear();
    const std::optional<QString> link = firstLink(parsed.text);
    // The preview is left out only while the dismissed link is still the first one in the text.
    // Dismiss link A, then put link B before it, and the message goes out with its preview.
    const bool noPreview = link && m_noPreviewFor && *link == *m_noPreviewFor;
    m_noPreviewFor.reset();
    render();

    SendOptions options = SendOptions().withEntities(toArray(parsed.entities)).replyingTo(replySeq);
    if (noPreview)
        options = options.withoutPreview();
    if (silent)
        options = options.silently();
    const bool queued = co_await m_store.room(m_chatId)->send(parsed.text, options);
    // The screen may have closed during the wait, so no member is touched before this test.
    if (!self || !self->mounted())
        co_return;
    if (queued) {
        toBottom();
        co_return;
    }
    // Words typed during the wait win: the old text returns only to an empty field. The reply
    // stays away if an edit has begun, as the two modes exclude each other.
    if (m_composer.text().isEmpty())
        m_composer.setText(raw);
    if (!m_editing)
        m_replyTo = replyTarget;
    render();
    snack(kNotQueued);
}

// Arguments come by value so that the coroutine owns them across its waits. The plain text and
// entities go to the service; raw, with its marks, is what returns to the field on failure.
QCoro::Task<> ChatSending::submitEdit(MessagePtr message, QString raw, QString plain, QList<QJsonObject> entities,
                                      std::optional<LocalAttachment> replacement)
{
    QPointer<ChatSending> self(this);
    std::optional<QString> failure;
    bool timeOver = false;
    bool failed = false;
    try {
        if (!replacement) {
            co_await m_store.room(message->chatId)->edit(message, plain, toArray(entities));
        } else {
            snack(replacement->kind == QLatin1String("file") ? QStringLiteral("Saving the file…")
                                                              : QStringLiteral("Saving…"));
            co_await m_store.room(message->chatId)->replaceMedia(message, *replacement, plain, toArray(entities));
            if (self && self->m_screen)
                if (auto *host = widgets::TopNoticeMessenger::maybeOf(self->m_screen))
                    host->hideCurrentNotice();
        }
    } catch (const ApiException &error) {
        // C++ forbids co_await inside a catch handler, so the handlers just record the outcome,
        // and restoring and cleaning happen after the try block.
        failed = true;
        timeOver = error.code == QLatin1String("edit_time_over");
        const QString verb = replacement ? QStringLiteral("save") : QStringLiteral("edit");
        failure = serviceAnswered(error) ? failureText(error, verb) : unreachedFailureText(verb);
    } catch (const std::exception &) {
        failed = true;
        failure = unreachedFailureText(replacement ? QStringLiteral("save") : QStringLiteral("edit"));
    }
    if (!failed)
        co_return;
    // A failed edit: the words come back while the composer is still empty. Past the edit window
    // they stand as a new message; otherwise the edit itself comes back with its new media.
    const bool restore = self && self->mounted() && m_composer.text().isEmpty() && !m_editing;
    if (restore) {
        m_composer.setText(raw);
        if (!timeOver) {
            m_replyTo.reset();
            m_editing = message;
            m_editMedia = replacement;
        }
        render();
    }
    // The replacement survives a failure only if it went back into m_editMedia. If the edit window
    // has passed, the user has typed something new or the screen is gone, no field holds it, and
    // its files are cleaned here.
    const bool keepsReplacement = restore && !timeOver;
    if (replacement && !keepsReplacement)
        co_await cleanAttachment(*replacement);
    if (self && self->mounted() && failure)
        snack(*failure);
}

// Decides by kind, with exceptions: a text must not be a sticker, location or contact, and a video
// must not be animated or a round note. So kind "video" with animated set gives false, while
// "file" gives true. Kinds not named here are refused. Albums are ruled out in render().
bool ChatSending::editAttachable(const ChatMessage &message)
{
    const bool sticker = message.kind == QLatin1String("sticker") || message.sticker().has_value();
    const bool animated = message.media && message.media->animated;
    const bool note = message.media && message.media->note;
    if (message.kind == QLatin1String("text"))
        return !sticker && !(message.extra && (message.extra->contains(QLatin1String("location"))
                                               || message.extra->contains(QLatin1String("contact"))));
    if (message.kind == QLatin1String("photo"))
        return !animated && !sticker;
    if (message.kind == QLatin1String("video"))
        return !animated && !note;
    return message.kind == QLatin1String("file");
}

// The field is emptied before the cleaning starts, so it never points at files being removed.
// Callers must render afterwards.
void ChatSending::dropEditMedia()
{
    const std::optional<LocalAttachment> dropped = std::exchange(m_editMedia, std::nullopt);
    if (dropped)
        startDetached(cleanAttachment(*dropped), QStringLiteral("ChatSending.dropEditMedia"));
}

// The lambda takes the store, chat id and GIF instead of this, so the request does not depend on
// this object. sendReported() keeps the lambda in its own frame until the send ends.
QCoro::Task<> ChatSending::sendGif(MediaInfo gif)
{
    ChatStore *store = &m_store;
    const qint64 chatId = m_chatId;
    return sendReported([store, chatId, gif](std::optional<qint64> reply) { return store->room(chatId)->sendGif(gif, reply); });
}

QCoro::Task<> ChatSending::sendSticker(StickerInfo sticker)
{
    ChatStore *store = &m_store;
    const qint64 chatId = m_chatId;
    return sendReported(
        [store, chatId, sticker](std::optional<qint64> reply) { return store->room(chatId)->sendSticker(sticker, reply); });
}

// Shared path for GIFs and stickers. The reply is taken before the wait, so it is used up even if
// the send fails. Success scrolls to the bottom; a failure shows its text and leaves the list
// where it is.
QCoro::Task<> ChatSending::sendReported(std::function<QCoro::Task<>(std::optional<qint64>)> send)
{
    QPointer<ChatSending> self(this);
    const std::optional<qint64> reply = takeReply();
    std::optional<QString> failure;
    try {
        co_await send(reply);
    } catch (const ApiException &error) {
        failure = serviceAnswered(error) ? failureText(error, QStringLiteral("send"))
                                         : unreachedFailureText(QStringLiteral("send"));
    } catch (const std::exception &) {
        failure = unreachedFailureText(QStringLiteral("send"));
    }
    if (!self || !self->mounted())
        co_return;
    if (failure)
        snack(*failure);
    else
        toBottom();
}

QCoro::Task<> ChatSending::sendVoice(LocalAttachment recording)
{
    QPointer<ChatSending> self(this);
    const std::optional<qint64> reply = takeReply();
    co_await m_store.room(m_chatId)->sendAttachment(recording, QString(), reply);
    if (self && self->mounted())
        toBottom();
}

// Walks from the newest message back and opens the first one that is the user's own, numbered, not
// deleted, of an editable kind and still within the editing rules. If the newest is a sticker and
// the one before it an editable text, the text opens. False means that no edit began.
bool ChatSending::editLast()
{
    const ChatPtr chat = m_store.chat(m_chatId);
    const std::optional<qint64> me = m_store.myId();
    if (!chat || !me)
        return false;
    const QList<MessagePtr> messages = m_store.room(m_chatId)->messages();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const ChatMessage &m = **it;
        if (m.senderId != *me || !m.seq || m.deleted || m.kind == QLatin1String("service")
            || m.kind == QLatin1String("sticker") || m.kind == QLatin1String("poll"))
            continue;
        if (!stillEditable(m, *chat))
            continue;
        startEdit(*it);
        return true;
    }
    return false;
}

// A reply ends any edit, and media chosen for that edit is cleaned, since nothing would use it any
// more.
void ChatSending::startReply(MessagePtr message)
{
    m_editing.reset();
    dropEditMedia();
    m_replyTo = std::move(message);
    render();
    m_composer.field().setFocus();
}

// The marks are written back into the text so that submit() can parse them again; plain text alone
// would lose the formatting on save. Media left from an earlier edit is dropped first.
void ChatSending::startEdit(MessagePtr message)
{
    m_replyTo.reset();
    dropEditMedia();
    m_editing = message;
    render();
    m_composer.setText(markup::withMarks(message->text, entitiesOf(*message)));
    m_composer.field().setFocus();
}

void ChatSending::cancel()
{
    // Tested before the reset below. An edit's text belongs to the old message and is cleared,
    // while a draft written as a reply stays in the field.
    if (m_editing)
        m_composer.clear();
    m_replyTo.reset();
    m_editing.reset();
    dropEditMedia();
    render();
}

void ChatSending::dismissLink(const QString &link)
{
    m_noPreviewFor = link;
    render();
}

void ChatSending::insertEmoji(const QString &emoji)
{
    QPlainTextEdit &field = m_composer.field();
    QTextCursor cursor = field.textCursor();
    // The insertion replaces the selection, so selected characters are taken off first: 10 in the
    // field, 3 selected and an emoji of 2 units make 9. Sizes are UTF-16 units, as QString counts
    // them. Above the limit nothing changes.
    const int length = int(field.toPlainText().size());
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    if (length - selected + emoji.size() > kEmojiMax)
        return;
    cursor.insertText(emoji);
    // textCursor() returns a copy, so the moved caret must be set back on the field.
    field.setTextCursor(cursor);
    m_store.room(m_chatId)->typing();
}

void ChatSending::backspace()
{
    QPlainTextEdit &field = m_composer.field();
    QTextCursor cursor = field.textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        field.setTextCursor(cursor);
        return;
    }
    const int caret = cursor.position();
    if (caret == 0)
        return;
    // The whole user-perceived character before the caret: a flag, a skin-toned or joined emoji.
    const QString text = field.toPlainText();
    // Cursor positions and string indexes both count UTF-16 units. For a letter followed by a
    // flag, the caret stands at 5 and the previous boundary is 1, so all 4 units of the flag go
    // together. A single-unit step would split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(caret);
    const qsizetype start = finder.toPreviousBoundary();
    // The first call places the anchor and the second extends the selection to the caret. Without
    // a boundary, one unit is removed.
    cursor.setPosition(start < 0 ? caret - 1 : int(start));
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    field.setTextCursor(cursor);
}

// Closing here asks for the keyboard in the panel's place through m_keyboardWanted, and opening
// withdraws that wish. Both flags are set before render(), so the composer sees them change
// together, and the signal follows last.
void ChatSending::togglePanel()
{
    if (m_panelOpen) {
        m_panelOpen = false;
        m_keyboardWanted = true;
        render();
        m_composer.field().setFocus();
        emit panelToggled();
        return;
    }
    // On the desktop the field keeps the keys (typing goes on, Escape closes the panel); elsewhere
    // the focus lets go, so the on-screen keyboard gives way to the panel.
    if (isDesktop()) {
        if (m_composer.field().isVisible())
            m_composer.field().setFocus();
    } else if (QWidget *focused = m_screen ? m_screen->focusWidget() : nullptr) {
        focused->clearFocus();
    }
    m_panelOpen = true;
    m_keyboardWanted = false;
    render();
    emit panelToggled();
}

// Unlike closing by toggle, this leaves m_keyboardWanted false, so the composer is not told to
// swap the panel for the keyboard. When the panel is already closed, neither focus nor signal is
// touched.
void ChatSending::closePanel()
{
    if (!m_panelOpen)
        return;
    m_panelOpen = false;
    m_keyboardWanted = false;
    render();
    m_composer.field().setFocus();
    emit panelToggled();
}

// Deletion is tested first, so a deleted photo is never quoted with its media label. Otherwise
// media gives its label, followed by a space and the caption if there is one.
QString ChatSending::quote(const ChatMessage &message)
{
    if (message.deleted)
        return message.text.isEmpty() ? QStringLiteral("Message deleted") : message.text;
    if (message.media || message.local) {
        const QString label = labels::mediaLabel(message);
        return message.text.isEmpty() ? label : label + QLatin1Char(' ') + message.text;
    }
    return message.text;
}

void ChatSending::replyBySwipe(MessagePtr message)
{
    haptics().lightImpact();
    startReply(std::move(message));
}

} // namespace quillmar::chat
