/*
 * Turns a message into a list of labelled facts and shows them in a bottom sheet where clicking a
 * row copies its value. messageDetailRows does the deciding and returns plain data, reading users
 * and names through DetailReads so that it does not need the store itself. showMessageDetails
 * fills those reads from the store, makes one painted row view per fact and waits for the sheet to
 * close. The rows are a snapshot: a message that changes while the sheet is open does not update
 * them.
 */
#include "screens/chat/menu/MessageDetails.h"

#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Control.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/Text.h"
#include "util/Duration.h"
#include "util/TextUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

namespace quillmar::chat {

namespace {

const QString kDot = QStringLiteral("  \u00B7  ");

// Groups get a more careful wording for read, since one reader is enough there. The empty string
// after the switch covers a value outside the listed ones.
QString ticksText(Ticks ticks, const Chat &chat)
{
    switch (ticks) {
    case Ticks::pending:
        return QStringLiteral("Sending\u2026");
    case Ticks::sent:
        return QStringLiteral("Sent, not delivered yet");
    case Ticks::delivered:
        return QStringLiteral("Delivered, not seen yet");
    case Ticks::read:
        return chat.isGroup() ? QStringLiteral("Seen by at least one member") : QStringLiteral("Seen");
    case Ticks::failed:
        return QStringLiteral("Not sent");
    }
    return {};
}

QString fromText(const ChatMessage &message, const Chat &chat, const DetailReads &reads)
{
    // An unsigned channel post speaks for the channel.
    if (chat.isChannel() && !chat.signMessages)
        return chat.displayName();
    // Both lookups in reads may be unset, which is why they are tested before being called.
    const UserRef user = reads.user ? reads.user(message.senderId) : UserRef();
    QString name;
    // The user's own id is tested before the profile, so the name reads "You" even when a profile
    // is found. The username is still added after it, as in "You  ·  @name".
    if (message.senderId == reads.myId)
        name = QStringLiteral("You");
    else if (user)
        name = user->displayName();
    else
        name = reads.nameOf ? reads.nameOf(message.senderId) : QStringLiteral("Someone");
    if (user && user->username && !user->username->isEmpty())
        name += kDot + QLatin1Char('@') + *user->username;
    return name;
}

// True just when the key holds a JSON object; a missing key, a null or a plain value counts as
// absent.
bool hasObject(const ChatMessage &message, const char *key)
{
    return message.extra && message.extra->value(QLatin1String(key)).isObject();
}

// One row of the sheet: the icon, then the label (13, muted) over the value (15.5).
class DetailRowView : public ui::Control {
public:
    DetailRowView(DetailRow row, QWidget *parent) : ui::Control(parent), m_row(std::move(row))
    {
        // The object name comes from the label, for example "md-Sent", so changing a label also
        // changes the name the row is found by.
        setObjectName(QStringLiteral("md-") + m_row.label);
        setAccessibleName(m_row.label);
        setAccessibleDescription(m_row.value);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    const DetailRow &row() const { return m_row; }

    bool hasHeightForWidth() const override { return true; }
    // Adds up what paintEvent draws: 10 above, the label, a gap of 2, the value and 10 below. At a
    // width of 360 the value has 360 - 62 - 20 = 278 to wrap in. The sum is rounded up so the last
    // line is not cut, and the 4 passed here must match the one used for drawing.
    int heightForWidth(int width) const override
    {
        const double text = std::max(40, width - textLeft - 20);
        return int(std::ceil(10 + labelStyle().lineHeightPx() + 2 + ui::textSize(valueStyle(), m_row.value, text, 4).height() + 10));
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Painted first so that the hover or press tint lies beneath the icon and text.
        if (overlayOpacity() > 0)
            painter.fillRect(rect(), ui::withOpacity(theme.scheme.onSurface, overlayOpacity()));
        // Centred on the row's full height: in a row 60 high the icon starts at (60 - 22) / 2 =
        // 19.
        ui::drawIcon(painter, QRectF(20, (height() - 22) / 2.0, 22, 22), m_row.icon, theme.scheme.onSurfaceVariant, 22);
        const double width = this->width() - textLeft - 20;
        const double labelHeight = labelStyle().lineHeightPx();
        ui::drawText(painter, QRectF(textLeft, 10, width, labelHeight), labelStyle().withColor(theme.scheme.onSurfaceVariant),
                     m_row.label);
        // The 22 taken off is the 10 above, the gap of 2 and the 10 below, which leaves the height
        // that heightForWidth set aside for the value.
        ui::drawText(painter, QRectF(textLeft, 10 + labelHeight + 2, width, height() - labelHeight - 22),
                     valueStyle().withColor(theme.scheme.onSurface), m_row.value, Qt::AlignLeft | Qt::AlignTop, 4);
    }

private:
    // The icon spans 20 to 42, so the text starts 20 further on. Measuring and painting share this
    // value and would disagree if just one of them changed.
    static constexpr int textLeft = 62;
    // Fetched from the current theme at each call and not stored, so a repaint after a theme
    // change uses the new styles.
    static const theme::TextTheme &text() { return theme::CurrentTheme::instance().theme().textTheme; }
    static theme::TextStyle labelStyle() { return theme::TextRoles::caption(text()); }
    static theme::TextStyle valueStyle() { return theme::TextRoles::menuEntry(text()).withWeight(400); }
    DetailRow m_row;
};

} // namespace

// The lambdas keep a reference to the store, so the result must not outlive it. With nobody signed
// in, myId is 0.
DetailReads detailReadsOf(const ChatStore &store)
{
    DetailReads reads;
    reads.myId = store.myId().value_or(0);
    reads.user = [&store](qint64 userId) { return store.user(userId); };
    reads.nameOf = [&store](qint64 userId) { return labels::nameOf(store.labelReads(), userId); };
    return reads;
}

// Uses fixed English names whatever the system locale. Qt counts weekdays from Monday as 1 and
// months from January as 1, so weekday 3 reads days[2], "Wed". The date must be valid, as an
// invalid one gives 0 for both and the index would fall outside the arrays.
QString fullTime(const QDateTime &localTime)
{
    static const std::array<const char *, 7> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const std::array<const char *, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = localTime.date();
    return QString::fromLatin1(days[std::size_t(date.dayOfWeek() - 1)]) + QStringLiteral(", ")
           + QString::number(date.day()) + QLatin1Char(' ') + QString::fromLatin1(months[std::size_t(date.month() - 1)])
           + QLatin1Char(' ') + QString::number(date.year()) + QStringLiteral(" \u00B7 ") + clock12(localTime.time(), true);
}

// The order of the tests matters: sticker, poll and location are settled before the media is
// looked at, so a sticker that carries an image is not called a photo.
QString messageKindText(const ChatMessage &message)
{
    if (message.kind == QLatin1String("sticker") || hasObject(message, "sticker"))
        return QStringLiteral("Sticker");
    if (message.kind == QLatin1String("poll"))
        return QStringLiteral("Poll");
    if (message.kind == QLatin1String("location") || hasObject(message, "location"))
        return QStringLiteral("Location");
    if (!message.media)
        return message.isService() ? QStringLiteral("Service message") : QStringLiteral("Text");
    const MediaInfo &media = *message.media;
    // Comes before the kind tests so that an animated photo or video is called a GIF.
    if (media.animated)
        return QStringLiteral("GIF");
    if (media.kind == QLatin1String("photo"))
        return QStringLiteral("Photo");
    // A round quick video comes as a "video" marked as a note, or as a "note" of its own.
    if (media.kind == QLatin1String("note"))
        return QStringLiteral("Quick video");
    if (media.kind == QLatin1String("video"))
        return media.note ? QStringLiteral("Quick video") : QStringLiteral("Video");
    if (media.kind == QLatin1String("voice"))
        return QStringLiteral("Voice message");
    if (media.kind == QLatin1String("audio"))
        return QStringLiteral("Music");
    return QStringLiteral("File");
}

// Steps are powers of 1024, with one decimal for KB and MB and two for GB: 1023 gives "1023 B",
// 1536 gives "1.5 KB", 5242880 gives "5.0 MB" and 1073741824 gives "1.00 GB".
QString detailSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    if (bytes >= 1073741824)
        return QString::number(double(bytes) / 1073741824, 'f', 2) + QStringLiteral(" GB");
    return QString::number(double(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
}

int wordCount(const QString &text)
{
    // The Unicode option makes \s match blanks beyond ASCII too. Runs of blanks count as one
    // break, so "one  two" followed by a new line and "three" gives 3, and a text of blanks alone
    // gives 0.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parts = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    return int(parts.size());
}

// Counts what a reader sees as one character: a letter with a combining accent, or an emoji built
// from several code points, adds 1. The finder returns -1 past the end, which stops the loop, so
// "ab" stops at 1 and 2 and gives 2.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Rows appear in the order they are added, and a fact that is missing or zero adds no row. Sent,
// From and Type are present for each message.
QList<DetailRow> messageDetailRows(const ChatMessage &message, const Chat &chat, const DetailReads &reads)
{
    QList<DetailRow> rows;
    const auto add = [&rows](const char *icon, const char *label, QString value) {
        rows.append({QString::fromLatin1(icon), QString::fromUtf8(label), std::move(value)});
    };
    // For a deleted message the edit time, the file facts and the word count are held back, while
    // the sender, type and number remain.
    const bool live = !message.deleted;
    add("schedule", "Sent", fullTime(message.createdAt.dateTime()));
    if (message.editedAt && live)
        add("edit", "Edited", fullTime(message.editedAt->dateTime()));
    add("person", "From", fromText(message, chat, reads));
    if (chat.isMulti())
        add(chat.isChannel() ? "campaign" : "group", "In", chat.displayName());
    add("category", "Type", messageKindText(message));
    if (message.media && live) {
        const MediaInfo &media = *message.media;
        if (media.kind == QLatin1String("file") && !media.name.isEmpty())
            add("description", "File name", media.name);
        if (media.size > 0)
            add("sd_storage", "Size", detailSize(media.size));
        // Needs both sides above zero, because an unset width or height counts as 0 here.
        if (media.width.value_or(0) > 0 && media.height.value_or(0) > 0)
            add("aspect_ratio", "Picture size", QString::number(*media.width) + QStringLiteral(" \u00D7 ") + QString::number(*media.height));
        if (media.durationMs.value_or(0) > 0)
            add("timelapse", "Length", formatDuration(media.durationMs));
    }
    if (!message.text.isEmpty() && live)
        add("notes", "Words", QString::number(wordCount(message.text)) + kDot + QString::number(characterCount(message.text))
                                  + QStringLiteral(" characters"));
    if (message.forward)
        add("forward", "Forwarded from", message.forward->name);
    if (const std::optional<StoryRef> story = message.storyReply())
        add("amp_stories", "Reply to", story->ownerId == reads.myId ? QStringLiteral("Your story") : QStringLiteral("A story"));
    // Views belong to numbered channel posts and are left out when the chat hides its counts.
    if (chat.isChannel() && message.seq && !chat.countHidden)
        add("visibility", "Views", QString::number(message.views));
    if (!message.reactions.isEmpty()) {
        QStringList each;
        for (const ReactionCount &reaction : message.reactions)
            each.append(reaction.emoji + QLatin1Char(' ') + QString::number(reaction.count));
        add("add_reaction", "Reactions", each.join(QStringLiteral("   ")));
    }
    // Delivery state is shown just for the user's own messages, and not in channels or the notes
    // chat.
    if (message.senderId == reads.myId && !chat.isChannel() && !chat.notes)
        add("done_all", "Status", ticksText(labels::ticksFor(chat, message), chat));
    if (message.seq)
        add("tag", "Message number", QString::number(*message.seq));
    return rows;
}

// The pointers and the notice are taken by value so they stay alive while the sheet is open.
// Nothing is shown without a navigator, a message and a chat.
QCoro::Task<> showMessageDetails(QWidget *context, ChatStore &store, MessagePtr message, ChatPtr chat,
                                 std::function<void(const QString &)> notice)
{
    // The root navigator is preferred, with the nearest one around the context as the fallback.
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator && context)
        navigator = ui::Navigator::of(context);
    if (!navigator || !message || !chat)
        co_return;
    const QList<DetailRow> rows = messageDetailRows(*message, *chat, detailReadsOf(store));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("message-details"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 12);
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 4, 20, 8);
    titleRow->addWidget(new ui::Text(QStringLiteral("Message details"), ui::Text::Role::titleLarge));
    column->addLayout(titleRow);
    auto *scroll = new ui::ScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    for (const DetailRow &row : rows) {
        auto *view = new DetailRowView(row, list);
        const QString label = row.label, value = row.value;
        // Captures copies of the label and value, as the handlers run long after this loop step
        // has ended. The left click and the right click share it.
        auto copy = [label, value, notice] {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(value);
            if (notice)
                notice(label + QStringLiteral(" copied"));
        };
        QObject::connect(view, &ui::Control::clicked, view, copy);
        new ui::RightClick(view, [copy](QPoint) { copy(); });
        listColumn->addWidget(view);
    }
    // Takes up spare height, so a short list stays at the top instead of its rows being stretched.
    listColumn->addStretch(1);
    scroll->setWidget(list);
    scroll->setAutoFillBackground(false);
    list->setAutoFillBackground(false); // the sheet's colour shows through (set after setWidget)
    // As tall as the rows, up to what the sheet allows.
    int height = 0;
    // Throwaway views measure each row at a width of 480 before anything is laid out.
    for (const DetailRow &row : rows)
        height += DetailRowView(row, nullptr).heightForWidth(480);
    // Allows the rows up to 80 % of the navigator's height less 80. With a height of 900 the limit
    // is 720 - 80 = 640, so rows adding up to 400 ask for 400 and longer lists scroll. The 0.8
    // goes with maxHeightFraction below, and the outer max keeps a tiny window from giving a
    // negative height.
    scroll->setMinimumHeight(std::max(0, std::min(height, int(navigator->height() * 0.8) - 80)));
    column->addWidget(scroll, 1);

    ui::SheetOptions options;
    options.maxHeightFraction = 0.8;
    ui::RouteResult result = ui::showBottomSheet(*navigator, content, options);
    co_await result;
}

} // namespace quillmar::chat
