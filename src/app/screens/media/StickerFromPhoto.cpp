/*
 * Turns a picture into a sticker through a chain of awaited questions and requests, and draws the
 * emoji grid that one of them shows. `makeSticker` leads: it gets the file, lists the user's
 * packs, has one picked or created, asks for the emoji, then uploads and adds. The widget it
 * started from may go during any wait, so it is checked again before it is used further. In the
 * grid, painting and clicks share `cellRect`, so what is seen is what is hit.
 */
#include "screens/media/StickerFromPhoto.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "models/StickerSetInfo.h"
#include "screens/emoji/EmojiGrid.h"
#include "screens/media/ViewerTools.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/RowSheet.h"
#include "ui/TextField.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quillmar {

namespace {

// At the preferred width of 320 the grid has (320 - 40) / 48 = 5 columns, so 16 emoji take 4 rows
// and the height is 64 + 4 * 48 + 20 = 276.
constexpr int kWidth = 320, kTitle = 64, kCell = 48, kGlyph = 40, kSide = 20, kBottom = 20;
// The sheet value of the "New sticker pack" row. Pack rows carry their numeric id, whose text
// can't equal this word.
const QString kNew = QStringLiteral("new");

// A failure's text: the service's words or "Couldn't <verb> (code)", and for no answer at all
// "Couldn't <verb>. Check your connection.".
QString failedText(const std::exception &failure, const QString &verb)
{
    // A network error comes as an `ApiException` too, but no service answered, so it shares the
    // text of every other kind of exception.
    if (const auto *refused = dynamic_cast<const ApiException *>(&failure);
        refused && refused->code != ApiException::kNetworkError)
        return failureText(*refused, verb);
    return unreachedFailureText(verb);
}

int columnsIn(int width)
{
    // At least one column, even when the width holds none: callers divide by the result.
    return std::max(1, (width - 2 * kSide) / kCell);
}

} // namespace

// The order matters: an emoji's index here is its cell in the grid, for painting as for clicks.
const QStringList &stickerEmoji()
{
    static const QStringList emoji{
        QStringLiteral("👍"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("😂"), QStringLiteral("😮"),
        QStringLiteral("😢"), QStringLiteral("🙏"),           QStringLiteral("🔥"), QStringLiteral("👏"),
        QStringLiteral("🎉"), QStringLiteral("🤩"),           QStringLiteral("😁"), QStringLiteral("💯"),
        QStringLiteral("🤔"), QStringLiteral("😡"),           QStringLiteral("👎"), QStringLiteral("🥰"),
    };
    return emoji;
}

StickerEmojiChoice::StickerEmojiChoice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sticker-emoji"));
    ui::setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Which emoji fits?"));
    // Without tracking, moves arrive only while a button is held and the hover mark wouldn't
    // follow the pointer.
    setMouseTracking(true);
}

int StickerEmojiChoice::heightForWidth(int width) const
{
    const int columns = columnsIn(width);
    // Rounds up, so a partly filled last row gets its full height: (16 + 5 - 1) / 5 = 4.
    const int rows = (int(stickerEmoji().size()) + columns - 1) / columns;
    return kTitle + rows * kCell + kBottom;
}

QSize StickerEmojiChoice::sizeHint() const
{
    return {kWidth, heightForWidth(kWidth)};
}

// Follows the widget's current width, so the cells rewrap on a resize. `index` must lie within
// `stickerEmoji()`. With 320 px and 5 columns, index 15 is alone in row 3: one cell in the row,
// left edge (320 - 48) / 2 = 136.
QRect StickerEmojiChoice::cellRect(int index) const
{
    const int columns = columnsIn(width());
    const int count = int(stickerEmoji().size());
    const int row = index / columns, column = index % columns;
    // Each row is centred, the last one too.
    const int inRow = std::min(columns, count - row * columns);
    const int left = (width() - inRow * kCell) / 2;
    return {left + column * kCell, kTitle + row * kCell, kCell, kCell};
}

void StickerEmojiChoice::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::drawText(painter, QRectF(24, 20, width() - 48, 32), theme.dialog.title.withColor(theme.scheme.onSurface),
                 QStringLiteral("Which emoji fits?"), Qt::AlignHCenter | Qt::AlignVCenter);
    // The hovered cell is found anew at each paint and stored nowhere, which is why the move and
    // leave handlers need only ask for a repaint.
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const QStringList &emoji = stickerEmoji();
    for (int i = 0; i < emoji.size(); ++i) {
        const QRect cell = cellRect(i);
        if (underMouse() && cell.contains(pointer)) {
            QColor hover = theme.scheme.onSurface;
            hover.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(QRectF(cell).adjusted(2, 2, -2, -2), 12, 12);
        }
        const QPixmap &picture = emoji::emojiPicture(emoji[i], kGlyph, devicePixelRatioF());
        // Leaves (48 - 40) / 2 = 4 px around the glyph. The whole pixmap is scaled into that
        // square, whatever its own pixel size.
        const QPointF at = QRectF(cell).center() - QPointF(kGlyph / 2.0, kGlyph / 2.0);
        painter.drawPixmap(QRectF(at, QSizeF(kGlyph, kGlyph)), picture, QRectF(picture.rect()));
    }
}

void StickerEmojiChoice::mouseMoveEvent(QMouseEvent *)
{
    update();
}

void StickerEmojiChoice::leaveEvent(QEvent *)
{
    update();
}

// The whole cell counts, not just the glyph. A release between or beside the cells does nothing
// and leaves the dialog open.
void StickerEmojiChoice::mouseReleaseEvent(QMouseEvent *event)
{
    const QStringList &emoji = stickerEmoji();
    for (int i = 0; i < emoji.size(); ++i) {
        if (!cellRect(i).contains(event->position().toPoint()))
            continue;
        if (auto *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop(QVariant(emoji[i]));
        return;
    }
}

QCoro::Task<std::optional<QString>> askPackName(QWidget *context)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    ui::TextPromptOptions options;
    options.title = QStringLiteral("New sticker pack");
    options.hint = QStringLiteral("Pack name");
    options.confirm = QStringLiteral("Create");
    options.cancel = QStringLiteral("Cancel");
    auto *content = new ui::TextPromptContent(options);
    content->setObjectName(QStringLiteral("sticker-pack-name"));
    content->field()->lineEdit()->setMaxLength(64);
    ui::RouteResult shown = ui::showDialog(*navigator, content);
    // Focus is set once the dialog has been shown, so the user can type at once.
    content->field()->lineEdit()->setFocus();
    const std::optional<QVariant> answer = co_await shown;
    if (!answer)
        co_return std::nullopt;
    const QString name = answer->toString().trimmed();
    // A blank name ends like a cancel; the caller can't tell the two apart.
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

QCoro::Task<std::optional<QString>> askStickerEmoji(QWidget *context)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    const std::optional<QVariant> answer = co_await ui::showDialog(*navigator, new StickerEmojiChoice);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

// `api` and `cache` are held by reference across every wait, so they must outlive the task; the
// path and the media are copies kept in its frame.
QCoro::Task<> makeSticker(QWidget *context, ApiClient &api, MediaCache &cache, std::optional<QString> localPath,
                          std::optional<MediaInfo> media)
{
    // Becomes null when the widget is destroyed; `say` reads it at each call, so it sees that as
    // well.
    QPointer<QWidget> self(context);
    const auto say = [&](const QString &text) { viewerSayIfShown(self, text); };
    const QString missing = QStringLiteral("Couldn't load it. Check your connection.");
    // The helper is handed the failure text, so an empty result ends the flow here without another
    // message.
    const std::optional<QString> file = co_await viewerFileOr(self, cache, media, localPath, missing);
    if (!self || !file)
        co_return;

    QList<StickerSetInfo> mine;
    try {
        const QList<StickerSetInfo> all = co_await api.stickerSets();
        // Only the user's own packs are offered; the others in the answer are skipped.
        for (const StickerSetInfo &pack : all)
            if (pack.mine)
                mine.append(pack);
    } catch (const ApiException &) {
        say(QStringLiteral("Couldn't load your sticker packs. Check your connection."));
        co_return;
    }
    if (!self)
        co_return;

    ui::Navigator *navigator = ui::Navigator::rootOf(self);
    if (!navigator)
        co_return;
    QList<ui::SheetRow> rows;
    for (const StickerSetInfo &pack : std::as_const(mine)) {
        ui::SheetRow row;
        row.content.icon = QStringLiteral("collections_bookmark");
        row.content.title = pack.title;
        row.content.subtitle = QString::number(pack.stickers.size()) + QStringLiteral(" stickers");
        row.name = QStringLiteral("sticker-pack-%1").arg(pack.id);
        row.value = pack.id;
        rows.append(row);
    }
    // Comes last and is always there, so a user without a pack still has a row to pick.
    ui::SheetRow fresh;
    fresh.content.icon = QStringLiteral("add");
    fresh.content.title = QStringLiteral("New sticker pack");
    fresh.name = QStringLiteral("sticker-new-pack");
    fresh.value = kNew;
    rows.append(fresh);
    const QString heading = QStringLiteral("Add to a sticker pack");
    const QString sheetName = QStringLiteral("sticker-packs");
    const std::optional<QVariant> picked = co_await ui::showRowSheet(*navigator, heading, rows, true, sheetName);
    if (!self || !picked)
        co_return;

    StickerSetInfo pack;
    if (picked->toString() == kNew) {
        const std::optional<QString> name = co_await askPackName(self);
        if (!self || !name)
            co_return;
        try {
            pack = co_await api.createStickerSet(*name);
        } catch (const ApiException &e) {
            say(failedText(e, QStringLiteral("make the pack")));
            co_return;
        }
        if (!self)
            co_return;
    } else {
        // The id came from a row built out of `mine`, so the loop finds its pack; the full entry
        // is needed for the title in the closing message.
        const qint64 id = picked->toLongLong();
        for (const StickerSetInfo &each : std::as_const(mine))
            if (each.id == id)
                pack = each;
    }

    // From here `pack` is filled, whether picked or just created, and the remaining steps are the
    // same for both.
    const std::optional<QString> emoji = co_await askStickerEmoji(self);
    if (!self || !emoji)
        co_return;
    say(QStringLiteral("Making the sticker…"));
    try {
        // Falls back to JPEG when only a local path was given or the media names no type.
        const QString mime = media && !media->mime.isEmpty() ? media->mime : QStringLiteral("image/jpeg");
        const MediaInfo uploaded =
            co_await api.uploadMedia(QStringLiteral("sticker"), *file, QStringLiteral("sticker.png"), mime);
        // If the widget went during the upload, the flow stops and the uploaded picture is added
        // to no pack.
        if (!self)
            co_return;
        co_await api.addSticker(pack.id, uploaded.id, *emoji);
    } catch (const ApiException &e) {
        // Covers the upload and the adding alike, so the user reads one text for either failure.
        say(failedText(e, QStringLiteral("make the sticker")));
        co_return;
    }
    say(QStringLiteral("Added to «") + pack.title + QStringLiteral("»"));
}

} // namespace quillmar
