/*
 * Builds two home pages: the user's folders, with a button to make a new one, and the bots page,
 * which sets two buttons above a chat list it is given. The folders page keeps a fixed header and
 * a separate rows area, which `rebuild` empties and fills from the store whenever folders or the
 * set of chats change. Neither page acts on a click itself: clicks go out through callbacks that
 * the host sets, and an unset callback makes the click do nothing.
 */
#include "screens/home/FoldersTab.h"

#include "models/ChatFolder.h"
#include "screens/home/ChatListView.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/HomeActions.h"
#include "state/ChatStore.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/Text.h"

#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace quillmar::home {

namespace {

// One folder: a round folder avatar, the name over its chat count, an edit mark at the end.
class FolderRow : public ui::Control {
public:
    // The name and count are painted rather than held in child labels, so assistive tools learn
    // them only through the accessible texts set here. The height of 64 leaves 10 above and below
    // the 44 avatar.
    FolderRow(QString name, QString detail, QWidget *parent) : ui::Control(parent), m_name(std::move(name)), m_detail(std::move(detail))
    {
        setFixedHeight(64);
        setAccessibleName(m_name);
        setAccessibleDescription(m_detail);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base control paints first, so that whatever it draws lies beneath the row's own
        // content.
        ui::Control::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChatsPalette &palette = ChatsPalette::of(this);
        const QRectF avatar(16, 10, 44, 44);
        QColor fill = palette.accent;
        fill.setAlphaF(palette.dark ? 0.18 : 0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(avatar);
        ui::drawIcon(painter, avatar, QStringLiteral("folder"), palette.accent, 22);
        // The texts start at 16 + 44 + 14 = 74 and stop 4 before the edit mark's box. In a row 360
        // wide they run from 74 to 308, and a name wider than 234 is cut with an ellipsis.
        const double left = avatar.right() + 14;
        const double right = width() - 52;
        QFont name;
        name.setPixelSize(16);
        name.setWeight(QFont::DemiBold);
        painter.setFont(name);
        painter.setPen(palette.title);
        painter.drawText(QRectF(left, 10, right - left, 24), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(name).elidedText(m_name, Qt::ElideRight, right - left));
        QFont detail;
        detail.setPixelSize(14);
        painter.setFont(detail);
        painter.setPen(palette.subtitle);
        painter.drawText(QRectF(left, 34, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter, m_detail);
        ui::drawIcon(painter, QRectF(width() - 48, 0, 32, height()), QStringLiteral("edit"), palette.meta, 20);
    }

private:
    QString m_name, m_detail;
};

// The folder-copy mark, in the primary colour.
class MarkView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ui::drawIcon(painter, QRectF(rect()), QStringLiteral("folder_copy"), ui::schemeOf(this).primary, 52);
    }
};

// The parent owns the label, but the caller still has to add it to a layout.
ui::Text *centred(const QString &text, ui::Text::Role role, QWidget *parent)
{
    auto *label = new ui::Text(text, role, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setMaxLines(0);
    return label;
}

} // namespace

QString folderChatsText(const ChatStore &store, const ChatFolder &folder)
{
    // Counts the chats the store holds now, not the ids the folder lists. The set makes each
    // lookup cheap and folds repeated ids: a folder listing 5, 9, 9 and 12, with only 5 and 9 in
    // the store, counts 2.
    const QSet<qint64> ids(folder.chatIds.begin(), folder.chatIds.end());
    int count = 0;
    for (const ChatPtr &chat : store.chats())
        if (ids.contains(chat->id))
            ++count;
    return count == 0 ? QStringLiteral("No chats yet") : manyChats(count);
}

FoldersTab::FoldersTab(ChatStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("folders-tab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ui::ScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    // Created without a parent; the scroll area takes ownership at `setWidget` below, once the
    // column is filled.
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 28, 0, 96);
    column->setSpacing(0);

    auto *header = new QWidget(body);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 0, 24, 8);
    headerColumn->setSpacing(0);
    auto *title = centred(QStringLiteral("Your folders"), ui::Text::Role::titleLarge, header);
    auto *text = centred(QStringLiteral("Make your own tabs, like Work or Family, and choose which chats go in each one."),
                         ui::Text::Role::bodyMedium, header);
    text->setColorRole(&theme::ColorScheme::outline);
    auto *make = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("New folder"), header);
    make->setObjectName(QStringLiteral("new-folder"));
    make->setIcon(QStringLiteral("add"));
    // The callback is tested at the click, so the host may set it after construction. An empty
    // optional asks for a new folder, while a folder row passes its own folder.
    connect(make, &ui::Control::clicked, this, [this] {
        if (onEdit)
            onEdit(std::nullopt);
    });
    auto *markView = new MarkView(header);
    markView->setFixedHeight(52);
    headerColumn->addWidget(markView);
    headerColumn->addSpacing(12);
    headerColumn->addWidget(title);
    headerColumn->addSpacing(6);
    headerColumn->addWidget(text);
    headerColumn->addSpacing(16);
    headerColumn->addWidget(make, 0, Qt::AlignHCenter);
    column->addWidget(header);

    // The rows get a widget and column of their own, so `rebuild` can clear them without touching
    // the header. The stretch after them keeps a short page at the top.
    m_rows = new QWidget(body);
    m_rowsColumn = new QVBoxLayout(m_rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    column->addWidget(m_rows);
    column->addStretch(1);
    scroll->setWidget(body);

    // Chats arriving or leaving matter as well as folder edits, because each row shows a count of
    // the chats present. The first `rebuild` comes last, as it needs the rows' column to exist.
    connect(&store, &ChatStore::foldersChanged, this, &FoldersTab::rebuild);
    connect(&store, &ChatStore::chatsReset, this, &FoldersTab::rebuild);
    connect(&store, &ChatStore::chatsInserted, this, &FoldersTab::rebuild);
    connect(&store, &ChatStore::chatsRemoved, this, &FoldersTab::rebuild);
    rebuild();
}

void FoldersTab::rebuild()
{
    // A row's click handler calls `onEdit`, and a folder change made there can lead back here
    // while that row is still emitting its signal. Destroying the row on the spot would pull it
    // from under the running handler.
    ui::clearLayout(m_rowsColumn, ui::Dropped::later);
    const QList<ChatFolder> folders = m_store.folders();
    for (const ChatFolder &folder : folders) {
        auto *row = new FolderRow(folder.name, folderChatsText(m_store, folder), m_rows);
        row->setObjectName(QStringLiteral("folder-") + QString::number(folder.id));
        // The folder is captured by value, since the loop's reference is gone by the time of a
        // click. The host thus gets the folder as it was at the last rebuild.
        connect(row, &ui::Control::clicked, this, [this, folder] {
            if (onEdit)
                onEdit(folder);
        });
        m_rowsColumn->addWidget(row);
    }
    // The tip speaks of existing folder tabs, so it appears only when there is a folder. It sits
    // in the rows' column and is dropped and made anew with them.
    if (!folders.isEmpty()) {
        auto *box = new QWidget(m_rows);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(24, 12, 24, 0);
        auto *tip = centred(QStringLiteral("Tip: hold a folder name in the tab bar to change it. Tick chats in any list and use "
                                           "the three-dot menu to add them to a folder."),
                            ui::Text::Role::bodySmall, box);
        tip->setObjectName(QStringLiteral("folders-tip"));
        tip->setColorRole(&theme::ColorScheme::outline);
        boxColumn->addWidget(tip);
        m_rowsColumn->addWidget(box);
    }
}

// `list` must not be null: it is reparented to this page, which from then on deletes it along with
// its other children.
BotsTab::BotsTab(ChatListView *list, QWidget *parent) : QWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("list-bot"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(12, 8, 12, 0);
    row->setSpacing(8);
    auto *mine = new ui::Button(ui::Button::Kind::Outlined, QStringLiteral("My bots"), buttons);
    mine->setObjectName(QStringLiteral("my-bots"));
    mine->setIcon(QStringLiteral("build"));
    auto *find = new ui::Button(ui::Button::Kind::Outlined, QStringLiteral("Find bots"), buttons);
    find->setObjectName(QStringLiteral("find-bots"));
    find->setIcon(QStringLiteral("search"));
    // Equal stretch and an expanding width split the row evenly: on a page 360 wide, 360 - 24 - 8
    // leaves 164 for each button, if their minimum widths allow it.
    for (ui::Button *button : {mine, find}) {
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    connect(mine, &ui::Control::clicked, this, [this] {
        if (onMyBots)
            onMyBots();
    });
    connect(find, &ui::Control::clicked, this, [this] {
        if (onFindBots)
            onFindBots();
    });
    column->addWidget(buttons);
    list->setParent(this);
    // Only the list has a stretch, so it takes the height left under the buttons.
    column->addWidget(list, 1);
}

} // namespace quillmar::home
