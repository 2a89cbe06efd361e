/*
 * Holds what media bubbles have in common: the size of the box, the small text chip, the album a
 * message belongs to, the wording for media that is gone, and opening a file in another program.
 * Most of these are plain functions of their arguments; the two coroutines show a dialog and need
 * a navigator above the given widget. `openOutside` first asks `runnableKindOf` about the file and
 * puts a question to the user when it names a kind. Only then does the path reach the URL
 * launcher.
 */
#include "screens/chat/parts/MediaFrame.h"

#include "platform/UrlLauncher.h"
#include "state/ChatStore.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QMimeDatabase>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace quillmar::chat {

void paintMediaChip(QPainter &painter, const QPointF &topLeft, const QString &text, int weight)
{
    // Starts from the painter's current font, so the family follows the caller. The chip fits its
    // text: one 30 wide and 13 high gives a chip of 42 by 17, with 6 pixels at each side and 2
    // above and below.
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setWeight(QFont::Weight(weight));
    const QFontMetricsF metrics(font);
    const QRectF chip(topLeft, QSizeF(6 + metrics.horizontalAdvance(text) + 6, 2 + metrics.height() + 2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.54)));
    painter.drawRoundedRect(chip, 8, 8);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(chip, Qt::AlignCenter, text);
    painter.restore();
}

// Fits an image of the given width-to-height ratio into a bubble. On a screen 400 wide the width
// is 272, and a ratio of 1.6 makes the height 170. On a screen 500 wide the width is 300; a ratio
// of 0.75 would be 400 high, so the box becomes 270 by 360.
QSizeF bubbleMediaSize(double screenWidth, double aspect)
{
    double width = std::min(0.68 * screenWidth, 300.0);
    // The clamp bounds the height only; the narrowing below uses the ratio as given. At 0.3 on a
    // screen 500 wide the height comes to 600 and is cut to 360, and the width of 108 is raised to
    // 140.
    double height = width / std::clamp(aspect, 0.5, 2.5);
    if (height > 360) {
        height = 360;
        // The height is capped only when the box is wider than 180, so 140 never exceeds it.
        width = std::clamp(aspect * 360, 140.0, std::max(width, 140.0));
    }
    // A wide picture on a narrow screen gets a box taller than its ratio asks for: 136 wide at 2.5
    // would be 54.4 high and becomes 110, with the width unchanged.
    return {width, std::max(height, 110.0)};
}

std::optional<QString> albumOf(const ChatMessage &message)
{
    if (message.deleted || message.isService() || message.sticker())
        return std::nullopt;
    if (message.kind != QLatin1String("photo") && message.kind != QLatin1String("video"))
        return std::nullopt;
    // Animations and video notes can carry the kind of a photo or video, so they are ruled out by
    // their media flags.
    if (message.media && (message.media->animated || message.media->note))
        return std::nullopt;
    QJsonValue candidate;
    // `extra` wins as soon as it has the key: a value there that is not a string means no album,
    // and the local one is not consulted.
    if (message.extra && message.extra->contains(QLatin1String("album")))
        candidate = message.extra->value(QLatin1String("album"));
    else if (message.local && message.local->album)
        candidate = *message.local->album;
    if (!candidate.isString() || candidate.toString().isEmpty())
        return std::nullopt;
    return candidate.toString();
}

QString mediaWord(const ChatMessage &message)
{
    // The media's own kind goes before the message's, which serves only when there is no media or
    // its kind is empty. Kinds not listed here, and an empty one, read as "file".
    const QString kind = message.media && !message.media->kind.isEmpty() ? message.media->kind : message.kind;
    if (kind == QLatin1String("photo"))
        return QStringLiteral("photo");
    if (kind == QLatin1String("video"))
        return QStringLiteral("video");
    if (kind == QLatin1String("voice"))
        return QStringLiteral("voice message");
    return QStringLiteral("file");
}

MediaGoneText mediaGoneText(const ChatStore *store, const ChatMessage &message)
{
    const QString word = mediaWord(message);
    bool mine = false;
    // This wording stays when there is no store, when the sender has no name, or when a lookup
    // throws.
    QString who = QStringLiteral("the person who sent it");
    if (store) {
        try {
            // Set before the chat is looked up, so a failure there still leaves the right advice
            // for the user's own message. When it is true the body ignores `who`, even in a
            // channel.
            mine = store->myId() == message.senderId;
            const ChatPtr chat = store->chat(message.chatId);
            if (chat && chat->type == QLatin1String("channel")) {
                who = QStringLiteral("the channel's admins");
            } else {
                const QString name = labels::nameOf(store->labelReads(), message.senderId);
                if (!name.isEmpty())
                    who = name;
            }
        } catch (const std::exception &) {
            // The values reached so far stand.
        }
    }
    MediaGoneText text;
    text.title = QStringLiteral("This ") + word + QStringLiteral(" is no longer available");
    text.body = QStringLiteral("Videos and files stay on Quillmar for a limited time after they are sent. After that "
                               "they are only on the phones that opened them, and this phone did not.\n\n")
                + (mine ? QStringLiteral("If another phone of yours still has it, send it again from there.")
                        : QStringLiteral("Ask ") + who + QStringLiteral(" to send it again."));
    return text;
}

// The message is taken by value, so the coroutine owns its copy. The store is read only to build
// the text, before the dialog is awaited.
QCoro::Task<> showMediaGone(QWidget *context, const ChatStore *store, ChatMessage message)
{
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    const MediaGoneText text = mediaGoneText(store, message);
    ui::AlertOptions alert;
    alert.title = text.title;
    alert.message = text.body;
    alert.actions.push_back(ui::DialogAction{QStringLiteral("OK"), QVariant(), false, false});
    const ui::RouteResult result = ui::showAlert(*navigator, std::move(alert));
    co_await result.task();
}

// Names the risk of opening a file as "launcher", "script" or "program", or gives none when
// neither its types nor its ending is listed. A file called "notes.txt" whose content is
// recognised as a shell script is a "script", and so is "notes.py" sent as plain text.
std::optional<QString> runnableKindOf(const QString &path, const std::optional<QString> &mime)
{
    // The entries of all these lists are lower case and are compared exactly, so whatever is
    // looked up in them must be lowered first.
    static const QStringList programs{
        QStringLiteral("application/x-executable"),        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),         QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-msi"),               QStringLiteral("application/java-archive"),
        QStringLiteral("application/vnd.appimage"),        QStringLiteral("application/x-deb"),
        QStringLiteral("application/vnd.debian.binary-package"), QStringLiteral("application/x-rpm"),
        QStringLiteral("application/vnd.android.package-archive")};
    static const QStringList scripts{
        QStringLiteral("application/x-shellscript"), QStringLiteral("text/x-python"), QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-perl"),        QStringLiteral("text/x-perl"),   QStringLiteral("application/x-ruby"),
        QStringLiteral("application/javascript"),    QStringLiteral("text/javascript"), QStringLiteral("application/x-bat"),
        QStringLiteral("application/x-powershell"),  QStringLiteral("text/x-tcl"),    QStringLiteral("application/x-csh")};
    static const QStringList launchers{QStringLiteral("application/x-desktop"), QStringLiteral("application/x-ms-shortcut")};
    static const QStringList programEndings{QStringLiteral("exe"), QStringLiteral("msi"), QStringLiteral("com"),
                                            QStringLiteral("scr"), QStringLiteral("jar"), QStringLiteral("appimage"),
                                            QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("deb"),
                                            QStringLiteral("rpm"), QStringLiteral("apk"), QStringLiteral("dll"),
                                            QStringLiteral("so"), QStringLiteral("elf")};
    static const QStringList scriptEndings{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
                                           QStringLiteral("csh"), QStringLiteral("py"), QStringLiteral("pl"),
                                           QStringLiteral("rb"), QStringLiteral("js"), QStringLiteral("mjs"),
                                           QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("ps1"),
                                           QStringLiteral("vbs"), QStringLiteral("wsf"), QStringLiteral("command")};
    static const QStringList launcherEndings{QStringLiteral("desktop"), QStringLiteral("lnk"), QStringLiteral("url")};

    // The file's own content decides first; the type it was sent with and its name's ending
    // can each only add a risk, never take one away.
    QMimeDatabase types;
    QStringList kinds{types.mimeTypeForFile(path, QMimeDatabase::MatchContent).name(),
                      types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name()};
    // The sender's type is free text: " Text/X-Python " has to become "text/x-python" to match.
    if (mime)
        kinds.append(mime->trimmed().toLower());
    const auto any = [&kinds, &types](const QStringList &list) {
        for (const QString &kind : kinds) {
            if (list.contains(kind))
                return true;
            // Ancestors count too, so a type the lists do not name is still caught when it derives
            // from one they do.
            const QMimeType type = types.mimeTypeForName(kind);
            for (const QString &parent : type.allAncestors())
                if (list.contains(parent))
                    return true;
        }
        return false;
    };
    // Only the part after the last dot counts: "photo.jpg.EXE" gives "exe".
    const QString ending = QFileInfo(path).suffix().toLower();
    // The first match decides the word the user sees, so a file that is both a launcher by its
    // ending and a program by its content is called a launcher.
    if (any(launchers) || launcherEndings.contains(ending))
        return QStringLiteral("launcher");
    if (any(scripts) || scriptEndings.contains(ending))
        return QStringLiteral("script");
    if (any(programs) || programEndings.contains(ending))
        return QStringLiteral("program");
    return std::nullopt;
}

// Ends in an outcome holding an optional reason and whether the file was opened. The path and type
// are taken by value because they must last while the dialog and the launcher are awaited.
QCoro::Task<OpenOutcome> openOutside(QWidget *context, QString path, std::optional<QString> mime)
{
    QPointer<QWidget> guard(context);
    if (const std::optional<QString> kind = runnableKindOf(path, mime)) {
        ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
        // With nowhere to show the question, a runnable file is refused rather than opened
        // unasked. Other files need no navigator.
        if (!navigator)
            co_return OpenOutcome{QStringLiteral("not opened"), false};
        ui::AlertOptions alert;
        alert.title = QStringLiteral("Open this ") + *kind + QStringLiteral("?");
        alert.message = QStringLiteral("\"") + QFileInfo(path).fileName() + QStringLiteral("\" is a ") + *kind
                        + QStringLiteral(": opening it can run code that changes or harms this computer. Open it only "
                                         "if you trust who sent it.");
        alert.actions.push_back(ui::DialogAction{QStringLiteral("Cancel"), QVariant(false), false, false});
        alert.actions.push_back(ui::DialogAction{QStringLiteral("Open"), QVariant(true), true, false});
        const ui::RouteResult result = ui::showAlert(*navigator, std::move(alert));
        const std::optional<QVariant> chosen = co_await result.task();
        // A dialog that ends without a choice counts as Cancel; only an explicit "Open" goes on.
        if (!chosen || !chosen->toBool())
            co_return OpenOutcome{QStringLiteral("not opened"), false};
    }
    try {
        // Building the URL from a local path keeps characters such as "#" as part of the file name
        // instead of starting a fragment.
        const bool ok = co_await urlLauncher().open(QUrl::fromLocalFile(path));
        // A launcher that merely reports failure gives false with no reason; the reason text below
        // is for one that throws.
        co_return OpenOutcome{std::nullopt, ok};
    } catch (const std::exception &) {
        co_return OpenOutcome{QStringLiteral("no program for this file"), false};
    }
}

} // namespace quillmar::chat
