/*
 * Lets the user send text and files shared from another app to one chat. The constructor lays out
 * the message field, the file rows, any notes and a searchable list of writable chats; ticking a
 * chat sets m_last, which syncSend() turns into the state of the Send button. send() checks the
 * files again, opens the chat, pops this page and leaves the sending to a detached coroutine that
 * holds its own copies. Both the rows and send() cut the files to the same kDropMax, so files
 * beyond it are neither shown nor sent.
 */
#include "screens/share/ShareToScreen.h"

#include "media/MediaTools.h"
#include "media/PhotoLoader.h"
#include "models/Chat.h"
#include "screens/chat/composer/ChatSending.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/CleanField.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollPage.h"
#include "ui/SearchLine.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/ChatPickList.h"
#include "widgets/TopNotice.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

namespace quillmar {

namespace {

// Picks the kind whose size limit refusal() applies. "image/png" gives "photo", but "image/gif"
// and "image/svg+xml" fall through to "file", as does a missing mime type, which is read as an
// empty string.
QString kindOf(const SharedFile &file)
{
    const QString mime = file.mime.value_or(QString());
    if (mime.startsWith(QLatin1String("image/")) && mime != QLatin1String("image/gif") && !mime.contains(QLatin1String("svg")))
        return QStringLiteral("photo");
    if (mime.startsWith(QLatin1String("video/")))
        return QStringLiteral("video");
    return QStringLiteral("file");
}

} // namespace

// The shared files, one row each: a picture for an image (its own file, decoded off the UI
// thread), else a file icon; the name and the size beside it.
class ShareFileRows : public QWidget {
public:
    // paintEvent() advances by these heights and heightOfAll() adds them up, so both must use the
    // same ones or the last rows are cut off. Two plain files and one image make 56 + 56 + 160 =
    // 272.
    static constexpr int kRowHeight = 56, kPictureHeight = 160;

    ShareFileRows(QList<SharedFile> files, PhotoLoader &photos, QWidget *parent)
        : QWidget(parent), m_files(std::move(files)), m_photos(photos)
    {
        ui::followTheme(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Set once, which is enough because m_files does not change after construction.
        setFixedHeight(heightOfAll());
        connect(&photos, &PhotoLoader::fileLoaded, this, [this](const QString &path) {
            // The loader is shared, so its signal may be about a picture from elsewhere; only a
            // path in this list causes a repaint.
            for (const SharedFile &file : m_files)
                if (file.path == path)
                    update();
        });
    }
    const QList<SharedFile> &list() const { return m_files; }
    // The row must be a valid index. Both the painting and the height ask here, which keeps them
    // in step.
    bool showsPicture(int row) const { return m_files[row].isImage(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const theme::TextTheme &type = ui::lookOf(this).textTheme;
        double y = 0;
        for (int i = 0; i < m_files.size(); ++i) {
            const SharedFile &file = m_files[i];
            const QString size = formatBytes(file.size);
            if (showsPicture(i)) {
                // The picture keeps 4 pixels free above and below, so the box is 152 high within
                // its 160.
                const QRectF box(0, y + 4, width(), kPictureHeight - 8);
                // Asked for in device pixels so it stays sharp on a scaled screen: a box of 400 by
                // 152 at ratio 2 asks for 800 by 304. While the result is null the icon below
                // stands in, and fileLoaded brings the repaint.
                const QPixmap picture = m_photos.filePhoto(file.path, (box.size() * devicePixelRatioF()).toSize());
                painter.setPen(Qt::NoPen);
                painter.setBrush(scheme.surfaceContainerHighest);
                painter.drawRoundedRect(box, 12, 12);
                if (!picture.isNull()) {
                    QPainterPath clip;
                    clip.addRoundedRect(box, 12, 12);
                    // Saved and restored around the clip, which would otherwise still hold for the
                    // rows painted after this one.
                    painter.save();
                    painter.setClipPath(clip);
                    // Fills the box and lets the excess be clipped: a square picture in a box of
                    // 400 by 152 is drawn at 400 by 400, centred, losing 124 at the top and at the
                    // bottom.
                    const QSizeF shown = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
                    painter.drawPixmap(QRectF(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2,
                                              shown.width(), shown.height()),
                                       picture, picture.rect());
                    painter.restore();
                } else {
                    ui::drawIcon(painter, box, QStringLiteral("image"), scheme.onSurfaceVariant, 32);
                }
                y += kPictureHeight;
                continue;
            }
            const QRectF icon(0, y + 8, 40, 40);
            painter.setPen(Qt::NoPen);
            painter.setBrush(scheme.primaryContainer);
            painter.drawEllipse(icon);
            ui::drawIcon(painter, icon, QStringLiteral("description"), scheme.onPrimaryContainer, 22);
            // Name and size take 22 + 18 = 40 pixels, the height of the circle beside them; the
            // text starts at 52, which leaves 12 after the circle.
            ui::drawText(painter, QRectF(52, y + 8, width() - 52, 22), type.bodyLarge, file.name,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurface);
            ui::drawText(painter, QRectF(52, y + 30, width() - 52, 18), type.bodySmall, size,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
            y += kRowHeight;
        }
    }

private:
    int heightOfAll() const
    {
        int h = 0;
        for (int i = 0; i < m_files.size(); ++i)
            h += showsPicture(i) ? kPictureHeight : kRowHeight;
        return h;
    }

    QList<SharedFile> m_files;
    PhotoLoader &m_photos;
};

// Expects a count of at least one; the constructor calls it only when failed is above zero.
QString ShareToScreen::failedText(qint64 failed)
{
    return failed == 1 ? QStringLiteral("One file couldn't be read from the other app.")
                       : QString::number(failed) + QStringLiteral(" files couldn't be read from the other app.");
}

// Gives the short reason that send() puts in brackets after the file's name, or nullopt when the
// file may go. The tests run from the general to the particular, and the first that fails names
// the reason.
std::optional<QString> ShareToScreen::refusal(const SharedFile &file)
{
    std::error_code error;
    const std::filesystem::path path = QFile::encodeName(file.path).toStdString();
    // The overload with an error code reports failure without throwing, and it follows symbolic
    // links, so a link is judged by its target.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return QStringLiteral("gone");
    // Tested before the next check, which a folder would fail too, but with a vaguer reason.
    if (std::filesystem::is_directory(status))
        return QStringLiteral("a folder");
    // Must come before the open below: opening a named pipe for reading can block until something
    // writes to it.
    if (!std::filesystem::is_regular_file(status))
        return QStringLiteral("not a file");
    QFile probe(file.path);
    if (!probe.open(QIODevice::ReadOnly))
        return QStringLiteral("can't be read");
    const QString kind = kindOf(file);
    // Measures the file on disk, not the size given with the share. The limit is widened to 64
    // bits before multiplying, and a file of exactly the limit passes: at 50 MB, 52428800 bytes
    // are accepted and one more is refused.
    if (probe.size() > qint64(chat::ChatSending::reviewLimitMb(kind)) * 1048576)
        return QStringLiteral("over ") + QString::number(chat::ChatSending::reviewLimitMb(kind)) + QStringLiteral(" MB");
    return std::nullopt;
}

ShareToScreen::ShareToScreen(Services &services, IncomingShare share, QWidget *parent)
    : QWidget(parent), m_services(services), m_share(std::move(share))
{
    setObjectName(QStringLiteral("share-to"));
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new ui::AppBar(QStringLiteral("Share"), this);
    bar->setBackLeaving(this);
    m_send = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Send"), bar);
    m_send->setObjectName(QStringLiteral("share-send"));
    connect(m_send, &ui::Control::clicked, this, [this] { startDetached(send(), QStringLiteral("ShareToScreen.send")); });
    bar->addAction(m_send);
    column->addWidget(bar);

    auto *page = new ui::ScrollPage(this);
    if (!m_share.subject.trimmed().isEmpty()) {
        auto *subject = new ui::Text(m_share.subject.trimmed(), ui::Text::Role::titleMedium, page);
        subject->setObjectName(QStringLiteral("share-subject"));
        page->addSection(subject);
    }
    ui::CleanFieldOptions options;
    options.label = QStringLiteral("Message");
    options.initialText = m_share.text;
    options.maxLines = 4;
    options.showCounter = false;
    m_text = new ui::CleanField(options, page);
    m_text->setObjectName(QStringLiteral("share-text"));
    page->addSection(m_text);
    const QList<SharedFile> files = m_share.files.mid(0, chat::ChatSending::kDropMax);
    // m_files is set only when there is something to show, so a share of text alone gets no file
    // rows.
    if (!files.isEmpty()) {
        m_files = new ShareFileRows(files, services.photos(), page);
        m_files->setObjectName(QStringLiteral("share-files"));
        page->addSection(m_files);
    }
    // One note covers both cases: the share already says there was more, or the cut above dropped
    // some.
    if (m_share.more || m_share.files.size() > chat::ChatSending::kDropMax)
        m_notes.append(kMoreText);
    if (m_share.failed > 0)
        m_notes.append(failedText(m_share.failed));
    for (const QString &note : std::as_const(m_notes)) {
        auto *line = new ui::Text(note, ui::Text::Role::bodyMedium, page);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        page->addSection(line);
    }

    m_search = new ui::SearchLine(ui::SearchLineOptions{.placeholder = QStringLiteral("Search chats")}, page);
    m_search->setObjectName(QStringLiteral("share-search"));
    // Sends the field's key presses through eventFilter(), which takes the Down key.
    m_search->installEventFilter(this);
    page->addSection(m_search);
    QList<widgets::PickChat> chats;
    // Previews and chats the user can't write to are left out here, so neither a search nor a
    // preset target can pick them.
    for (const ChatPtr &chat : services.store().chats())
        if (chat && !chat->preview && chat->canSend())
            chats.append({chat->id, chat->displayName(), chat->username, chat->notes});
    m_chats = new widgets::ChatPickList(chats, page);
    m_chats->setObjectName(QStringLiteral("share-chats"));
    page->addSection(m_chats);
    column->addWidget(page, 1);
    connect(m_search, &QLineEdit::textChanged, m_chats, &widgets::ChatPickList::setQuery);
    // One pick: ticking a chat unticks the one before.
    connect(m_chats, &widgets::ChatPickList::tickedChanged, this, [this] {
        // With chat 5 chosen, ticking 9 gives two ticked ids and m_last = 5. The one that is not 5
        // becomes m_last first, and only then is 5 unticked, so a signal raised by that untick
        // finds a single id and goes on to syncSend().
        const QList<qint64> ticked = m_chats->ticked();
        if (ticked.size() > 1 && m_last) {
            const qint64 before = *m_last;
            m_last = ticked.first() == before ? ticked.last() : ticked.first();
            m_chats->setTicked(before, false);
            return;
        }
        m_last = ticked.isEmpty() ? std::nullopt : std::optional<qint64>(ticked.first());
        syncSend();
    });
    // A target the store does not know (or can't be written to) leaves nothing chosen.
    if (m_share.chat && m_chats->all().contains(*m_share.chat))
        choose(*m_share.chat);
    // Needed even without a preset target, so that Send starts out disabled.
    syncSend();
    setFocusProxy(m_text->input());
}

std::optional<qint64> ShareToScreen::chosen() const
{
    return m_last;
}

// Only ticks the row; m_last is set by the tickedChanged handler, which also unticks the chat
// before. The constructor checks that the id is listed before it calls this.
void ShareToScreen::choose(qint64 chatId)
{
    m_chats->setTicked(chatId, true);
}

QString ShareToScreen::text() const
{
    return m_text->text();
}

void ShareToScreen::setText(const QString &text)
{
    m_text->setText(text);
}

void ShareToScreen::syncSend()
{
    // Looks at the chat alone: Send is enabled even with no text and no files, and send() then
    // returns false.
    m_send->setEnabled(m_last.has_value() && !m_sending);
}

// Returns false when nothing was handed over, and the page then stays open. True means the chat
// was opened and the sending started, not that anything has arrived.
QCoro::Task<bool> ShareToScreen::send()
{
    if (!m_last || m_sending)
        co_return false;
    const qint64 chatId = *m_last;
    const QString text = m_text->text().trimmed();
    QList<SharedFile> files;
    QStringList skipped;
    // Files are judged at this moment because they may have been moved or changed while the page
    // was open. A refused file is only left out; the text and the other files still go.
    for (const SharedFile &file : m_share.files.mid(0, chat::ChatSending::kDropMax)) {
        if (const std::optional<QString> why = refusal(file))
            skipped.append(file.name + QStringLiteral(" (") + *why + QLatin1Char(')'));
        else
            files.append(file);
    }
    if (!skipped.isEmpty())
        widgets::say(this, QStringLiteral("Not sent: ") + skipped.join(QStringLiteral(", ")), std::chrono::seconds(6));
    // Comes after the notice, so a share whose files were all refused still tells the user why
    // nothing happens.
    if (text.isEmpty() && files.isEmpty())
        co_return false;
    std::shared_ptr<ChatRoom> room = m_services.store().room(chatId);
    // Called before the pop because it is given this page, which has to be in place still.
    m_services.chats().openChat(this, chatId);
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop();
    // The text first, then the files in their order; the page is gone by now.
    startDetached([](std::shared_ptr<ChatRoom> room, QString text, QList<SharedFile> files) -> QCoro::Task<> {
        // Room, text and files are parameters, not captures: a coroutine keeps its parameters in
        // its own frame, while the captures of this temporary lambda would be gone after the first
        // suspension. For the same reason nothing here uses the page.
        if (!text.isEmpty())
            co_await room->send(text);
        for (const SharedFile &file : files) {
            // Each file is prepared and sent before the next is begun, which keeps the order and
            // avoids preparing them all at once.
            LocalAttachment attachment = co_await prepareShared(file.path, file.name, file.mime);
            co_await room->sendAttachment(std::move(attachment));
        }
    }(std::move(room), text, files),
                  QStringLiteral("ShareToScreen.send"));
    co_return true;
}

void ShareToScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::schemeOf(this).surface);
}

bool ShareToScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        // Down in the search field moves the focus to the chat list; returning true keeps the
        // field from handling the key as well.
        m_chats->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmar
