/*
 * Builds one of two pages over the same ChatRoom, chosen by m_membersOnly: the info page with its
 * cards, or the member list with a search field. The room's signals drive it: rebuild() renews
 * what depends on the chat, and refreshMembers() brings m_list in line with the cached members and
 * the search text. A switch sends a request through run() and moves when the room reports the
 * change, not when the request goes out. The frame of either page is built once, and m_column
 * tells whether it exists. When the chat is gone, showGone() puts a single text in place of it
 * all.
 */
#include "screens/groups/GroupInfoScreen.h"

#include "api/FailureText.h"
#include "api/ApiException.h"
#include "api/ChatChanges.h"
#include "screens/chat/menu/ReportDialog.h"
#include "screens/groups/AdminKit.h"
#include "screens/groups/AdminPages.h"
#include "screens/groups/EditGroupScreen.h"
#include "screens/groups/PeopleList.h"
#include "screens/groups/ReactionsScreen.h"
#include "screens/insights/InsightsScreen.h"
#include "screens/media/SharedMedia.h"
#include "screens/search/ChatSearchScreen.h"
#include "screens/signin/OwnerProof.h"
#include "screens/text/LinkSheet.h"
#include "screens/text/LinkedText.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/PullToRefresh.h"
#include "ui/Route.h"
#include "ui/ScrollArea.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Links.h"
#include "widgets/Avatar.h"
#include "widgets/Badges.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/UsernameRow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QAbstractScrollArea>
#include <QVBoxLayout>

namespace quillmar::groups {

namespace {

const QString kPlace = QStringLiteral("group info");

// The description with its links, which open where links open.
class AboutText : public QWidget {
public:
    AboutText(QString text, ChatOpener &opener, QWidget *parent = nullptr)
        : QWidget(parent), m_opener(opener), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("about-text"));
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without tracking, Qt sends move events only while a button is held, and the cursor would
        // not change over a link.
        setMouseTracking(true);
        ui::followTheme(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // This works on the same cached LinkedText that paintEvent() uses, so a question about
        // another width leaves it laid out for that width; paintEvent() therefore lays it out
        // again before it paints. The height is rounded up, 40.2 giving 41, so that the last line
        // is not cut.
        laid(width).layout(width);
        return int(std::ceil(laid(width).height()));
    }
    // Measured at the present width but at no less than 320: a widget 200 wide is measured at 320,
    // one 500 wide at 500.
    QSize sizeHint() const override { return {320, heightForWidth(std::max(width(), 320))}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        text::LinkedText &words = laid(width());
        words.layout(width());
        words.paint(painter, QPointF(0, 0));
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        setCursor(laid(width()).linkAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The link is looked up where the button is released; a release over plain text does
        // nothing.
        if (const std::optional<QString> link = laid(width()).linkAt(event->position()))
            startDetached(m_opener.openLink(this, *link), QStringLiteral("group about link"));
    }

private:
    // Gives the one cached LinkedText, making it on first use. The cache is mutable because
    // heightForWidth() is const and needs it as well. The reference holds until a later call makes
    // a new object, so callers use it at once and do not keep it.
    text::LinkedText &laid(int) const
    {
        const theme::Theme &look = ui::lookOf(this);
        theme::TextStyle style = look.textTheme.bodyLarge.withColor(ui::schemeOf(this).onSurface);
        style.lineHeight = 1.35;
        // Laid out again when the theme (and with it the text's or the links' colour) changed.
        const QColor link = ui::schemeOf(this).primary;
        if (!m_laid || m_laidStyle != style || m_laidLink != link)
            m_laid = std::make_unique<text::LinkedText>(m_text, style, link), m_laidStyle = style, m_laidLink = link;
        return *m_laid;
    }
    ChatOpener &m_opener;
    QString m_text;
    mutable QColor m_laidLink;
    mutable std::unique_ptr<text::LinkedText> m_laid;
    mutable theme::TextStyle m_laidStyle;
};

// "Join requests"' count: a pill with the number, then the chevron.
class CountPill : public QWidget {
public:
    explicit CountPill(qint64 count) : m_count(QString::number(count))
    {
        setObjectName(QStringLiteral("requests-pill"));
        setAccessibleName(m_count);
        // The widget is 28 wider than the pill: 4 of gap and 24 for the chevron. A number 8 wide
        // gives a pill of max(22, 8 + 14) = 22 and a widget of 50; a number 20 wide gives 34 and
        // 62.
        setFixedSize(int(pillWidth()) + 28, 28);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const QRectF pill(0, 3, pillWidth(), 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primary);
        painter.drawPath(ui::roundedRect(pill, 12));
        ui::drawText(painter, pill, style(), m_count, Qt::AlignCenter, 1, scheme.onPrimary);
        ui::drawIcon(painter, QRectF(pill.right() + 4, 2, 24, 24), QStringLiteral("chevron_right"),
                     scheme.onSurfaceVariant, 22);
    }

private:
    theme::TextStyle style() const { return theme::TextRoles::hint(ui::lookOf(this).textTheme).withWeight(700); }
    // The floor of 22 equals the pill's height, so a single narrow digit does not get a pill that
    // is higher than it is wide.
    double pillWidth() const { return std::max(22.0, ui::textSize(style(), m_count).width() + 14); }
    QString m_count;
};

QWidget *padded(QWidget *child, QMargins insets)
{
    // The child becomes a child of the box, so its parentWidget() is the padding around it.
    // showGone() and refreshMembers() rely on that to hide a part together with its insets;
    // another wrapper in between would leave the empty space standing.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(insets);
    column->setSpacing(0);
    column->addWidget(child);
    return box;
}

// "Add members" in a card: the tinted circle with the icon and the primary-coloured label.
class AddRow : public ui::Control {
public:
    explicit AddRow(QString label) : m_label(std::move(label))
    {
        setObjectName(QStringLiteral("add-members"));
        setAccessibleName(m_label);
        setFixedHeight(56);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        if (isPressed() || isHovered())
            painter.fillRect(rect(), ui::withOpacity(scheme.onSurface, isPressed() ? 0.10 : 0.05));
        // In a row 56 high the circle starts at y = 10 and ends at x = 50. The label starts at 64
        // and gets width() - 78, which leaves 14 free at the right, as much as there is before the
        // circle.
        const QRectF circle(14, (height() - 36) / 2.0, 36, 36);
        ui::drawIconDisc(painter, circle, QStringLiteral("person_add"), scheme.primary, 0.12, 19);
        ui::drawText(painter, QRectF(circle.right() + 14, 0, width() - circle.right() - 28, height()),
                     ui::lookOf(this).textTheme.bodyLarge.withWeight(500), m_label, Qt::AlignLeft | Qt::AlignVCenter, 1,
                     scheme.primary);
    }

private:
    QString m_label;
};

} // namespace

// ---- the screen ------------------------------------------------------------------------------

GroupInfoScreen::GroupInfoScreen(Services &services, qint64 chatId, bool membersOnly, QWidget *parent)
    : AdminPage(QString(), parent), m_services(services), m_chatId(chatId), m_membersOnly(membersOnly),
      m_room(services.store().room(chatId))
{
    setObjectName(membersOnly ? QStringLiteral("group-members") : QStringLiteral("group-info"));
    // A removed chat goes to rebuild() too, which decides by whether currentChat() still gives
    // one. Member changes have a path of their own, so that they do not remake the cards unless
    // the number of admins moved.
    connect(m_room.get(), &ChatRoom::chatChanged, this, &GroupInfoScreen::rebuild);
    connect(m_room.get(), &ChatRoom::chatRemoved, this, &GroupInfoScreen::rebuild);
    connect(m_room.get(), &ChatRoom::membersChanged, this, &GroupInfoScreen::membersChanged);

    if (!membersOnly) {
        auto *edit = new ui::IconButton(QStringLiteral("edit"), QStringLiteral("Edit"), bar());
        edit->setObjectName(QStringLiteral("info-edit"));
        ui::Tooltip::attach(edit, QStringLiteral("Edit"));
        connect(edit, &ui::Control::clicked, this,
                [this] { push(new EditGroupScreen(m_services, m_chatId)); });
        auto *more = new ui::IconButton(QStringLiteral("more_vert"), QStringLiteral("More"), bar());
        more->setObjectName(QStringLiteral("info-more"));
        ui::Tooltip::attach(more, QStringLiteral("More"));
        connect(more, &ui::Control::clicked, this, [this, more] {
            // Looked up at the tap and not in the constructor, because the screen is constructed
            // before it is pushed onto a navigator.
            ui::Navigator *navigator = ui::Navigator::of(this);
            if (!navigator)
                return;
            const ui::RouteResult picked = ui::showMenu(*navigator, menuItems(), more);
            QPointer<GroupInfoScreen> self(this);
            // The menu can close without a choice or after the screen is gone, and then nothing
            // runs. The value is one of the ids from menuItems(), which choose() matches.
            picked.onDone([self](const std::optional<QVariant> &value) {
                if (self && value)
                    startDetached(self->choose(value->toString()), kPlace);
            });
        });
        bar()->addAction(edit);
        bar()->addAction(more);
        m_editButton = edit;
        m_moreButton = more;
    } else {
        auto *removed = new ui::IconButton(QStringLiteral("block"), QStringLiteral("Removed people"), bar());
        removed->setObjectName(QStringLiteral("members-removed"));
        ui::Tooltip::attach(removed, QStringLiteral("Removed people"));
        connect(removed, &ui::Control::clicked, this, [this] { push(new RemovedPeopleScreen(m_services, m_chatId)); });
        bar()->addAction(removed);
        m_removedButton = removed;
        // The members page has its search field under the bar from the start. The info page makes
        // its own inside the members card, on the first rebuildInfo(). Both report to searchFor().
        m_search = new PeopleSearchField(QStringLiteral("Search by name or @username"), true);
        connect(m_search, &PeopleSearchField::changed, this, &GroupInfoScreen::searchFor);
        addUnderBar(padded(m_search, QMargins(16, 0, 16, 8)));
    }

    // The members: one list (the page's body on the members page, a card's rows on the info page).
    const ChatPtr chat = currentChat();
    // Parented here until a card or the members page takes them (a channel's info page never does).
    m_list = new PeopleList(services.photos(), membersOnly ? 96 : 0, this);
    // A child that is not hidden is shown along with its parent. On a channel's info page the list
    // is in no layout, so it would be drawn over the page's top left corner.
    m_list->hide();
    connect(m_list, &PeopleList::personTapped, this,
            [this](qint64 userId) { startDetached(memberActions(userId), kPlace); });
    connect(m_list, &PeopleList::personMenu, this,
            [this](qint64 userId, QPoint at) { startDetached(memberActions(userId, at), kPlace); });
    m_membersText = new ui::Text(QString(), ui::Text::Role::bodyMedium, this);
    m_membersText->hide();
    m_membersText->setObjectName(QStringLiteral("members-text"));
    m_membersText->setColorRole(&theme::ColorScheme::outline);
    m_membersText->setAlignment(Qt::AlignCenter);
    m_membersText->setMaxLines(2);
    m_membersRing = new ui::Progress(ui::Progress::Shape::Circular, this);
    m_membersRing->hide();
    m_membersRing->setFixedSize(28, 28);

    // remove() calls whatever function is stored here to have the owner confirm. This one shows
    // its questions over the widget it is given and hands the proof on.
    m_ownerCheck = [this](QWidget *context, signin::OwnerProof proof) {
        return signin::withOwnerPassword(context, m_services.api(), m_services.session(), std::move(proof));
    };
    // The frame has to exist before the load starts: for a channel's subscriber who is no admin,
    // load() calls refreshMembers() without waiting for anything, and that works on widgets
    // rebuild() has put in place.
    rebuild();
    startDetached(load(false), kPlace);
}

GroupInfoScreen::~GroupInfoScreen() = default;

ChatPtr GroupInfoScreen::currentChat() const
{
    return m_room->chat();
}

std::optional<Member> GroupInfoScreen::cachedMember(qint64 userId) const
{
    // Looks only at what the room has cached. Null can mean a person who is not a member or a list
    // that is not loaded yet, so it does not prove that someone is absent.
    if (const std::optional<QList<Member>> cached = m_room->cachedMembers())
        for (const Member &member : *cached)
            if (member.user.id == userId)
                return member;
    return std::nullopt;
}

QStringList GroupInfoScreen::cardKeys() const
{
    QStringList keys;
    // The fixed list gives the keys in the order the cards stand on the page, whatever order
    // m_cards keeps them in.
    for (const QString &key : {QStringLiteral("about"), QStringLiteral("notifications"), QStringLiteral("manage"),
                               QStringLiteral("permissions"), QStringLiteral("members")})
        if (m_cards.contains(key))
            keys.append(key);
    return keys;
}

QStringList GroupInfoScreen::rowKeys(const QString &card) const
{
    // A card without recorded rows gives an empty list, as the members card does, or an about card
    // that has a description but no link.
    return m_cardRows.value(card);
}

QString GroupInfoScreen::pageText() const
{
    // The text made by showGone() wins once it exists. Otherwise isHidden() is asked and not
    // isVisible(): it tells whether the label itself was hidden, so the answer also holds before
    // the window is on screen.
    if (m_pageText)
        return m_pageText->text();
    return m_membersText && !m_membersText->isHidden() ? m_membersText->text() : QString();
}

QString GroupInfoScreen::headerLine() const
{
    const ChatPtr chat = currentChat();
    if (!chat)
        return {};
    QString kind = QStringLiteral("Group");
    // Only a channel is told apart by its username: with one it is public, without one private. A
    // group reads "Group" in either case.
    if (chat->isChannel())
        kind = chat->username ? QStringLiteral("Public channel") : QStringLiteral("Private channel");
    return kind + QStringLiteral("  \u00B7  ") + chat->sizeLine();
}

void GroupInfoScreen::showGone()
{
    // Nothing in this code clears m_gone, so a chat that comes back does not revive the page;
    // rebuild() keeps ending here.
    if (m_gone)
        return;
    m_gone = true;
    bar()->setTitle(QString());
    // The members page has only the button for removed people and the info page only the other
    // two, so each pointer is tested.
    for (QWidget *button : {m_editButton, m_moreButton, m_removedButton})
        if (button)
            button->hide();
    // The padded box is hidden and not just the field, or its insets would stay as an empty strip.
    if (m_search)
        m_search->parentWidget()->hide();
    m_pageText = new ui::Text(QStringLiteral("You are no longer in this chat"), ui::Text::Role::bodyLarge);
    m_pageText->setObjectName(QStringLiteral("info-gone"));
    m_pageText->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_pageText->setAlignment(Qt::AlignCenter);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addWidget(m_pageText, 0, Qt::AlignCenter);
    // The old widgets are forgotten before the content is swapped. With m_list null
    // refreshMembers() returns at once, and with m_rows empty followMembers() finds no admins row,
    // so a load that ends late touches nothing of the old page.
    m_cards.clear();
    m_rows.clear();
    m_switches.clear();
    m_cardRows.clear();
    m_media = nullptr;
    m_list = nullptr;
    m_column = nullptr;
    showContent(box);
}

void GroupInfoScreen::rebuild()
{
    const ChatPtr chat = currentChat();
    if (!chat || m_gone) {
        showGone();
        // Sent in this case as well, and after the page has its new state, so a listener can read
        // cardKeys() or pageText() straight away.
        emit rebuilt();
        return;
    }
    if (m_membersOnly)
        rebuildMembersPage(*chat);
    else
        rebuildInfo(*chat);
    // Has to follow the page's rebuild, which on its first run creates the boxes whose visibility
    // is set here.
    refreshMembers();
    emit rebuilt();
}

widgets::SectionCard *GroupInfoScreen::keep(const QString &key, widgets::SectionCard *card)
{
    // The key names the widget and is what cardKeys() looks for. A second card under the same key
    // replaces the entry in m_cards but does not remove the first widget, so the old card has to
    // be cleared from the layout before.
    card->setObjectName(QStringLiteral("card-") + key);
    m_cards.insert(key, card);
    return card;
}

void GroupInfoScreen::push(QWidget *page, std::function<void()> whenClosed)
{
    // Takes ownership of the page: with no navigator it is deleted, so callers can pass a fresh
    // widget without a check of their own. whenClosed runs only while this screen still lives.
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator) {
        delete page;
        return;
    }
    const ui::RouteResult result = navigator->push(page);
    if (whenClosed) {
        QPointer<GroupInfoScreen> self(this);
        result.onDone([self, whenClosed = std::move(whenClosed)](const std::optional<QVariant> &) {
            if (self)
                whenClosed();
        });
    }
}

widgets::SettingsRow *GroupInfoScreen::navRow(const QString &key, const QString &icon, QRgb colour, const QString &title,
                                              const QString &subtitle, const QString &value, std::function<void()> onTap,
                                              QWidget *trailing)
{
    // The key goes into the options, the object name and m_rows, where followMembers() looks for
    // "admins". rebuildInfo() drops the rows and empties m_rows, so a row's pointer must not be
    // kept past a rebuild.
    widgets::SettingsRowOptions options;
    options.icon = icon;
    options.color = QColor::fromRgba(colour);
    options.title = title;
    options.subtitle = subtitle;
    options.value = value;
    options.trailing = trailing;
    options.onTap = std::move(onTap);
    options.key = key;
    auto *row = new widgets::SettingsRow(std::move(options));
    row->setObjectName(QStringLiteral("row-") + key);
    m_rows.insert(key, row);
    return row;
}

widgets::SettingsRow *GroupInfoScreen::switchRow(const QString &key, const QString &icon, QRgb colour,
                                                 const QString &title, const QString &subtitle, bool on)
{
    auto *toggle = new ui::Switch;
    toggle->setObjectName(QStringLiteral("switch-") + key);
    toggle->setAccessibleName(title);
    toggle->setChecked(on);
    m_switches.insert(key, toggle);
    QPointer<GroupInfoScreen> self(this);
    // The switch shows what the store holds: a change goes out as a request and the switch stays
    // until the store adopted the answer (the rebuild then sets it).
    connect(toggle, &ui::Checkable::toggled, this, [self, toggle, key](bool wanted) {
        {
            // Without the blocker, setting the switch back would fire toggled again and call
            // flip() with the opposite value. With notifications on, a tap gives wanted = false;
            // the switch returns to on in silence and flip("notifications", false) runs.
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(!wanted);
        }
        if (self)
            startDetached(self->flip(key, wanted), kPlace);
    });
    // A tap on the row toggles the switch, which fires the same signal as a tap on the switch
    // itself, so both end in flip().
    return navRow(key, icon, colour, title, subtitle, QString(), [toggle] { toggle->setChecked(!toggle->isChecked()); },
                  toggle);
}

QWidget *GroupInfoScreen::header(const Chat &chat)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("info-header"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    auto *avatar = new widgets::Avatar(chat.displayName(), chat.avatarUrl(), 46, box);
    avatar->setPhotos(&m_services.photos());
    // A missing and an empty photo address both count as no photo.
    if (chat.photoUrl == std::nullopt || chat.photoUrl->isEmpty())
        avatar->setIcon(chat.isChannel() ? QStringLiteral("campaign") : QStringLiteral("group"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    // No colour of its own: the title paints in the scheme's on-surface colour of the moment.
    theme::TextStyle titleStyle = ui::lookOf(this).textTheme.headlineSmall;
    titleStyle.color = QColor();
    auto *title = new widgets::TickedTitle(chat.title, chat.verified, titleStyle, 22, box);
    title->setObjectName(QStringLiteral("info-title"));
    column->addWidget(title);
    auto *line = new ui::Text(headerLine(), ui::Text::Role::bodyMedium, box);
    line->setObjectName(QStringLiteral("info-line"));
    line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    return box;
}

void GroupInfoScreen::rebuildInfo(const Chat &chat)
{
    bar()->setTitle(chat.isChannel() ? QStringLiteral("Channel info") : QStringLiteral("Group info"));
    // Set on each rebuild and not once, because the right can be given or taken while the page is
    // open.
    m_editButton->setVisible(chat.can(QStringLiteral("info")));
    // Built once, since the shared media, the typed search and the scroll position live in this
    // frame and would be lost if each change of the chat made it anew. Later rebuilds refill only
    // m_cardsBox.
    if (!m_column) {
        m_scroll = new ui::ScrollPage;
        m_scroll->setObjectName(QStringLiteral("info-scroll"));
        m_scroll->setPageMargins(QMarginsF(16, 0, 16, 24));
        m_cardsBox = new QWidget;
        m_cardsColumn = new QVBoxLayout(m_cardsBox);
        m_cardsColumn->setContentsMargins(0, 0, 0, 0);
        m_cardsColumn->setSpacing(ui::gapOf(this, ui::Gap::normal));
        m_scroll->addSection(m_cardsBox);
        SharedMedia::Deps deps{.store = m_services.store(),
                               .api = m_services.api(),
                               .cache = m_services.media(),
                               .photos = m_services.photos(),
                               .chats = &m_services.chats(),
                               .services = &m_services};
        m_media = new SharedMedia(deps, m_chatId);
        m_media->setObjectName(QStringLiteral("shared-") + QString::number(m_chatId));
        // Inset as the section cards are, so its edges line up with theirs.
        m_scroll->addSection(padded(m_media, QMargins(16, 8, 16, 8)));
        if (!chat.isChannel()) {
            auto *add = new AddRow(QStringLiteral("Add members"));
            connect(add, &ui::Control::clicked, this, [this] { startDetached(addMembers(), kPlace); });
            m_addButton = add;
            // The card's list shows its rows whole: with nothing to scroll it hands the wheel to the page.
            m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_search = new PeopleSearchField(QStringLiteral("Search ") + peopleNoun(chat));
            connect(m_search, &PeopleSearchField::changed, this, &GroupInfoScreen::searchFor);
            // The ring, the field and the text each come in a padded box that refreshMembers() can
            // hide as a whole. The list goes in without one, and its height is set there.
            auto *card = keep(QStringLiteral("members"),
                              new widgets::SectionCard({.title = QString::number(chat.memberCount) + QLatin1Char(' ') + peopleNoun(chat),
                                                        .children = {add, padded(m_membersRing, QMargins(0, 12, 0, 12)),
                                                                     padded(m_search, QMargins(12, 8, 12, 8)),
                                                                     padded(m_membersText, QMargins(16, 16, 16, 16)), m_list}}));
            m_membersCard = card;
            m_scroll->addSection(card);
        }
        auto *refresh = new ui::PullToRefresh(m_scroll->findChild<QAbstractScrollArea *>(QString(), Qt::FindDirectChildrenOnly), [this](std::function<void()> done) {
            QPointer<GroupInfoScreen> self(this);
            // The pointer and done are parameters because a coroutine copies those into its frame.
            // Captures would live in the lambda object, which is gone once the surrounding
            // function returns. done() is called even when the screen no longer exists, so the
            // refresh control is told that the pull has ended.
            auto task = [](QPointer<GroupInfoScreen> self, std::function<void()> done) -> QCoro::Task<> {
                if (self)
                    co_await self->load(true);
                done();
            };
            startDetached(task(self, std::move(done)), kPlace);
        });
        Q_UNUSED(refresh);
        m_column = m_scroll;
        showContent(m_scroll);
    }

    // The cards above the shared media are made again from the chat as it stands.
    ui::clearLayout(m_cardsColumn, ui::Dropped::hiddenLater);
    // The members card is not named here: it belongs to the frame and stays. It has no rows or
    // switches in the maps below, so those can be emptied whole; entries left in them would point
    // to widgets that were just dropped.
    for (const QString &key : {QStringLiteral("about"), QStringLiteral("notifications"), QStringLiteral("manage"),
                               QStringLiteral("permissions")})
        m_cards.remove(key);
    m_rows.clear();
    m_switches.clear();
    m_cardRows.clear();

    m_cardsColumn->addWidget(header(chat));

    // About: the description and the public link.
    if (!chat.description.isEmpty() || chat.username) {
        QList<QWidget *> children;
        if (!chat.description.isEmpty()) {
            auto *about = new QWidget;
            auto *column = new QVBoxLayout(about);
            column->setContentsMargins(16, 12, 16, 12);
            column->setSpacing(4);
            auto *label = new ui::Text(QStringLiteral("About"), ui::Text::Role::labelMedium);
            label->setColorRole(&theme::ColorScheme::primary);
            column->addWidget(label);
            column->addWidget(new AboutText(chat.description, m_services.chats()));
            children.append(about);
        }
        if (chat.username) {
            auto *share = new ui::IconButton(QStringLiteral("share"), QStringLiteral("Share link"));
            share->setObjectName(QStringLiteral("info-share"));
            share->setIconColour(ui::schemeOf(this).outline);
            ui::Tooltip::attach(share, QStringLiteral("Share link"));
            connect(share, &ui::Control::clicked, this, [this] { startDetached(shareLink(), kPlace); });
            // The tap comes long after this call, while chat is only a reference, so the name is
            // copied and captured by value.
            const QString username = *chat.username;
            widgets::SettingsRowOptions link;
            link.icon = QStringLiteral("alternate_email");
            link.color = QColor::fromRgba(0xFF0B8FD9);
            link.title = QLatin1Char('@') + username;
            link.fitTitle = true;
            link.subtitle = QStringLiteral("Public link  \u00B7  tap to copy");
            link.trailing = share;
            link.key = QStringLiteral("link");
            link.onTap = [this, username] { widgets::copyUsername(this, username); };
            auto *row = new widgets::SettingsRow(std::move(link));
            row->setObjectName(QStringLiteral("row-link"));
            // This row is made without navRow(), so it has to enter itself in m_rows and
            // m_cardRows.
            m_rows.insert(QStringLiteral("link"), row);
            children.append(row);
            m_cardRows[QStringLiteral("about")].append(QStringLiteral("link"));
        }
        m_cardsColumn->addWidget(keep(QStringLiteral("about"), new widgets::SectionCard({.children = children})));
    }

    // A chat in preview has no such card. The switch shows the reverse of muted, and flip() turns
    // it round again with mute(!on).
    if (!chat.preview) {
        const bool muted = chat.muted();
        auto *row = switchRow(QStringLiteral("notifications"),
                              muted ? QStringLiteral("notifications_off") : QStringLiteral("notifications"), 0xFFE5484D,
                              QStringLiteral("Notifications"), QString(), !muted);
        m_cardRows[QStringLiteral("notifications")] = {QStringLiteral("notifications")};
        m_cardsColumn->addWidget(keep(QStringLiteral("notifications"), new widgets::SectionCard({.children = {row}})));
    }

    addManageCard(chat);
    addPermissionsCard(chat);

    // This card is not made again with the others, so its count and its add button are brought up
    // to date here. On a channel m_membersCard is not set, and the step is skipped.
    if (m_membersCard && m_membersCard->titleText()) {
        m_membersCard->titleText()->setText(QString::number(chat.memberCount) + QLatin1Char(' ') + peopleNoun(chat));
        m_addButton->setVisible(chat.canAddMembers());
    }
}

void GroupInfoScreen::addManageCard(const Chat &chat)
{
    const bool channel = chat.isChannel();
    // A channel's subscriber with neither of these rights and no admin role gets no card. The
    // return comes before m_cardRows is touched, so rowKeys("manage") stays empty too. A group
    // goes on in any case, as its Admins and Members rows need no right.
    if (channel && !chat.can(QStringLiteral("invite")) && !chat.can(QStringLiteral("info")) && !chat.isAdmin())
        return;
    QList<QWidget *> rows;
    // A reference into m_cardRows: nothing else may be inserted there until the last row is added,
    // since that could move the list it refers to.
    QStringList &keys = m_cardRows[QStringLiteral("manage")];
    const auto add = [&](widgets::SettingsRow *row) {
        rows.append(row);
        keys.append(row->key());
    };
    QPointer<GroupInfoScreen> self(this);
    if (chat.isAdmin()) {
        add(navRow(QStringLiteral("insights"), QStringLiteral("insights"), 0xFF2F80ED, QStringLiteral("Insights"),
                   channel ? QStringLiteral("Subscribers, views and reach") : QStringLiteral("Members and messages"),
                   QString(), [this] {
                       // Read at the tap and not captured when the row is made, so the page opens
                       // with the chat as it is then, or not at all when the chat is gone.
                       if (const ChatPtr now = currentChat())
                           push(new InsightsScreen(m_services.api(), now));
                   }));
        add(navRow(QStringLiteral("activity"), QStringLiteral("history"), 0xFF8B5CF6, QStringLiteral("Activity"),
                   QStringLiteral("What happened in the last 24 hours"), QString(), [this] {
                       if (const ChatPtr now = currentChat())
                           push(new ActivityScreen(m_services.api(), now));
                   }));
    }
    if (chat.can(QStringLiteral("invite"))) {
        add(navRow(QStringLiteral("invites"), QStringLiteral("link"), 0xFF0EA5A4, QStringLiteral("Invite links"), QString(),
                   QString(), [this] { push(new InviteLinksScreen(m_services, m_chatId)); }));
        // The pill exists only for a count above 0; otherwise the row gets no trailing widget.
        add(navRow(QStringLiteral("requests"), QStringLiteral("person_add"), 0xFFF59E0B, QStringLiteral("Join requests"),
                   QString(), QString(), [this] { push(new JoinRequestsScreen(m_services, m_chatId)); },
                   chat.pendingRequests > 0 ? new CountPill(chat.pendingRequests) : nullptr));
    }
    if (chat.can(QStringLiteral("info"))) {
        // The empty list is tested first, or a chat with its own but empty list would read "0
        // chosen". A chat with five of its own reads "5 chosen".
        QString value = QStringLiteral("The usual ones");
        if (chat.reactions.isEmpty())
            value = QStringLiteral("Off");
        else if (chat.ownReactions())
            value = QString::number(chat.reactions.size()) + QStringLiteral(" chosen");
        add(navRow(QStringLiteral("reactions"), QStringLiteral("add_reaction"), 0xFFEC4899, QStringLiteral("Reactions"),
                   QString(), value, [this] { push(new ReactionsScreen(m_services, m_chatId)); }));
    }
    if (!channel || chat.isAdmin()) {
        // Empty until the members are cached. followMembers() later compares this value with the
        // count and rebuilds when they differ, for example when it is empty and three admins have
        // come in.
        QString admins;
        if (const std::optional<QList<Member>> cached = m_room->cachedMembers())
            admins = QString::number(std::count_if(cached->begin(), cached->end(), [](const Member &m) { return m.isAdmin(); }));
        add(navRow(QStringLiteral("admins"), QStringLiteral("shield"), 0xFF5E6AD2, QStringLiteral("Admins"), QString(),
                   admins, [this, self] {
                       // Roles can change on that page, so the members are fetched afresh when it
                       // closes. The callback goes through self because it runs much later than
                       // the tap.
                       push(new AdminsScreen(m_services, m_chatId), [self] {
                           if (self)
                               startDetached(self->load(true), kPlace);
                       });
                   }));
        add(navRow(QStringLiteral("members"), QStringLiteral("group"), 0xFF34A853,
                   channel ? QStringLiteral("Subscribers") : QStringLiteral("Members"), QString(),
                   QString::number(chat.memberCount), [this, self] {
                       push(new GroupInfoScreen(m_services, m_chatId, true), [self] {
                           if (self)
                               startDetached(self->load(true), kPlace);
                       });
                   }));
    }
    if (chat.can(QStringLiteral("remove")))
        add(navRow(QStringLiteral("removed"), QStringLiteral("block"), 0xFF64748B, QStringLiteral("Removed people"),
                   QString(), QString(), [this] { push(new RemovedPeopleScreen(m_services, m_chatId)); }));
    m_cardsColumn->addWidget(
        keep(QStringLiteral("manage"), new widgets::SectionCard({.title = QStringLiteral("Manage"), .children = rows})));
}

void GroupInfoScreen::addPermissionsCard(const Chat &chat)
{
    // Leaves before m_cardRows gets an entry, so both the card and its row keys are absent for
    // someone without the right.
    if (!chat.can(QStringLiteral("info")))
        return;
    QList<QWidget *> rows;
    QStringList &keys = m_cardRows[QStringLiteral("permissions")];
    if (chat.isChannel()) {
        rows.append(switchRow(QStringLiteral("sign"), QStringLiteral("draw"), 0xFF8B5CF6, QStringLiteral("Sign messages"),
                              QStringLiteral("Show the admin's name on posts"), chat.signMessages));
        keys.append(QStringLiteral("sign"));
        m_cardsColumn->addWidget(keep(QStringLiteral("permissions"),
                                      new widgets::SectionCard({.title = QStringLiteral("Permissions"), .children = rows})));
        return;
    }
    // The chat stores onlyAdminsSend, but the switch says that members may send, which is the
    // reverse. With onlyAdminsSend true it stands at off, and flip() reverses the wanted state
    // again before it is sent.
    rows.append(switchRow(QStringLiteral("send"), QStringLiteral("chat_bubble"), 0xFF0B8FD9, QStringLiteral("Send messages"),
                          chat.onlyAdminsSend ? QStringLiteral("Off: members read, admins write") : QString(),
                          !chat.onlyAdminsSend));
    keys.append(QStringLiteral("send"));
    struct Right {
        const char *key;
        const char *title;
        const char *icon;
        QRgb colour;
    };
    // Each key has to be the string memberDenied uses: the switch is on while the key is missing
    // from that list, and the last branch of flip() adds or removes it. A further right needs just
    // one more line, as long as its key is none of those flip() handles by name.
    static const Right rights[] = {
        {"media", "Send photos, videos and files", "photo_library", 0xFF8B5CF6},
        {"links", "Send links", "link", 0xFF0EA5A4},
        {"stickers", "Send stickers and GIFs", "emoji_emotions", 0xFFF59E0B},
        {"polls", "Create polls", "bar_chart", 0xFFEC4899},
    };
    for (const Right &right : rights) {
        const QString key = QString::fromLatin1(right.key);
        auto *row = switchRow(key, QString::fromLatin1(right.icon), right.colour, QString::fromLatin1(right.title), QString(),
                              !chat.memberDenied.contains(key));
        // The effect changes only how the row is painted: its switch still shows the stored right
        // and still takes taps.
        if (chat.onlyAdminsSend) {
            auto *dim = new QGraphicsOpacityEffect(row);
            dim->setOpacity(0.45);
            row->setGraphicsEffect(dim);
        }
        rows.append(row);
        keys.append(key);
    }
    rows.append(switchRow(QStringLiteral("add"), QStringLiteral("group_add"), 0xFF34A853, QStringLiteral("Add people"),
                          QString(), chat.membersCanAdd));
    keys.append(QStringLiteral("add"));
    m_cardsColumn->addWidget(keep(QStringLiteral("permissions"),
                                  new widgets::SectionCard({.title = QStringLiteral("What members can do"),
                                                            .children = rows,
                                                            .footer = QStringLiteral("Admins can always do all of these.")})));
}

void GroupInfoScreen::rebuildMembersPage(const Chat &chat)
{
    const bool channel = chat.isChannel();
    bar()->setTitle(channel ? QStringLiteral("Subscribers") : QStringLiteral("Members"));
    m_removedButton->setVisible(chat.can(QStringLiteral("remove")));
    // Built once, like the info page's frame. The ring, the text and the list were made by the
    // constructor as children of the screen and move into this page through its layout.
    if (!m_column) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 0, 16, 0);
        column->setSpacing(0);
        m_membersBox = new QWidget(page);
        auto *title = new ui::Text(QString(), ui::Text::Role::titleSmall);
        title->setObjectName(QStringLiteral("members-title"));
        title->setColorRole(&theme::ColorScheme::primary);
        auto *footer = new ui::Text(QStringLiteral("Tap someone to make them an admin, remove or block them."),
                                    ui::Text::Role::bodySmall);
        footer->setObjectName(QStringLiteral("members-footer"));
        footer->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        footer->setMaxLines(2);
        auto *heading = new QVBoxLayout(m_membersBox);
        heading->setContentsMargins(4, 8, 4, 8);
        heading->setSpacing(2);
        heading->addWidget(title);
        heading->addWidget(footer);
        column->addWidget(m_membersBox);
        column->addWidget(m_membersRing, 0, Qt::AlignCenter);
        column->addWidget(m_membersText, 0, Qt::AlignCenter);
        // The stretch gives the list the height that is left, and it scrolls by itself; on the
        // info page it is as high as its rows and the page scrolls.
        column->addWidget(m_list, 1);
        auto *fab = new ui::FloatingButton(QStringLiteral("person_add"),
                                           channel ? QStringLiteral("Add subscribers") : QStringLiteral("Add members"), page);
        fab->setObjectName(QStringLiteral("members-add"));
        connect(fab, &ui::Control::clicked, this, [this] { startDetached(addMembers(), kPlace); });
        m_addButton = fab;
        // The button floats over the list's end room at the bottom right.
        class Corner : public QObject {
        public:
            // Made as a child of the page, which deletes it along with itself, so no pointer to it
            // is kept.
            Corner(QWidget *page, QWidget *button) : QObject(page), m_page(page), m_button(button)
            {
                page->installEventFilter(this);
            }
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                    // The button is in no layout, so its place is worked out on each resize and
                    // show. On a page of 400 by 600 a button of 56 by 56 lands at 324, 524.
                    // raise() keeps it above the list.
                    const QSize size = m_button->sizeHint();
                    m_button->setGeometry(m_page->width() - size.width() - 20, m_page->height() - size.height() - 20,
                                          size.width(), size.height());
                    m_button->raise();
                }
                // The event is only watched; with false the page still handles it in the usual
                // way.
                return false;
            }

        private:
            QWidget *m_page;
            QWidget *m_button;
        };
        new Corner(page, fab);
        new ui::PullToRefresh(m_list, [this](std::function<void()> done) {
            auto task = [](QPointer<GroupInfoScreen> self, std::function<void()> done) -> QCoro::Task<> {
                if (self)
                    co_await self->load(true);
                done();
            };
            startDetached(task(QPointer<GroupInfoScreen>(this), std::move(done)), kPlace);
        });
        m_column = page;
        showContent(page);
    }
    // Also runs when the frame already stood, so the button follows a right that changed while the
    // page was open.
    m_addButton->setVisible(chat.canAddMembers());
}

void GroupInfoScreen::searchFor(const QString &text)
{
    // Filters the cached list and sends no request. The text is kept as typed and trimmed in
    // refreshMembers(), so a space at the end gives the same search and no new rows.
    m_searchText = text;
    refreshMembers();
}

void GroupInfoScreen::refreshMembers()
{
    const ChatPtr chat = currentChat();
    if (!chat || !m_list)
        return;
    const std::optional<QList<Member>> cached = m_room->cachedMembers();
    if (!cached && m_fetching && m_list->people().rowCount() > 0)
        return; // the list being fetched again replaces these rows
    const QList<Member> all = cached.value_or(QList<Member>());
    const std::optional<qint64> me = m_services.store().myId();
    const QString wanted = m_searchText.trimmed();
    // The rows are made again only when the store's list, the search or the user changed: the
    // same list (the store's records are shared, not copied) gives the same rows.
    const bool same = m_shown && m_shown->members.isSharedWith(all) && m_shown->search == wanted && m_shown->me == me;
    if (!same) {
        // The matching members by their place in the store's list; their rows are made when shown.
        const QString text = memberSearchText(wanted);
        // Both lists run by row: picked holds the place in the store's list and ids the person.
        // When the members at 1 and 4 match, picked is {1, 4} and row 1 reads all.at(4).
        QList<int> picked;
        QList<qint64> ids;
        for (int i = 0; i < int(all.size()); ++i) {
            if (!memberMatchesText(all.at(i), text))
                continue;
            picked.append(i);
            ids.append(all.at(i).user.id);
        }
        const qsizetype matches = picked.size();
        PeopleModel::Source source;
        source.ids = std::move(ids);
        // Called later, when a row is shown, so everything is captured by value. QList shares its
        // data, which makes the copies cheap and keeps this list alive after the store has moved
        // on to another.
        source.make = [all, picked, me](int row) {
            const Member &member = all.at(picked.at(row));
            PersonRow made;
            made.user = member.user;
            made.name = me && member.user.id == *me ? QStringLiteral("You") : member.user.displayName();
            if (member.user.username)
                made.subtitle = QLatin1Char('@') + *member.user.username;
            made.chip = roleChipText(member);
            return made;
        };
        // With the same people in the same order, a row changes when its member's record did (or
        // the signed-in user did).
        if (m_shown && m_shown->me == me) {
            // A row past the end of the old list counts as changed before the old list is indexed.
            // With the same rows as before and one member made an admin, only that member's row
            // gives true.
            source.changed = [old = m_shown->members, oldPicked = m_shown->picked, all, picked](int row) {
                return row >= oldPicked.size() || !(old.at(oldPicked.at(row)) == all.at(picked.at(row)));
            };
        }
        m_list->people().setSource(std::move(source));
        // Written together with the model's source, because the next call judges by m_shown
        // whether the model is up to date.
        m_shown = Shown{all, picked, wanted, me, matches};
    }
    const qsizetype matches = m_shown->matches;
    // m_loading falls when the first load ends and is not raised again here, so the ring belongs
    // to that first load; a later fetch runs without it.
    const bool waiting = m_loading && !cached;
    m_membersRing->setVisible(waiting);
    QString text;
    // With members in the cache, no match means the search found nobody. With none, the members
    // page says so, while the info page gets an empty text and hides its box.
    if (!waiting && matches == 0)
        text = (cached && !all.isEmpty()) ? QStringLiteral("Nobody called \u201C") + wanted + QStringLiteral("\u201D")
               : m_membersOnly          ? QStringLiteral("Nobody here yet")
                                        : QString();
    m_membersText->setText(text);
    m_membersText->setVisible(!text.isEmpty());
    if (m_membersOnly) {
        auto *title = m_membersBox->findChild<ui::Text *>(QStringLiteral("members-title"));
        auto *footer = m_membersBox->findChild<ui::Text *>(QStringLiteral("members-footer"));
        m_membersBox->setVisible(matches > 0);
        // Without a search this is the chat's own count, which does not depend on how many members
        // are cached; with one it is the number of matches, such as "3 found".
        title->setText(wanted.isEmpty() ? QString::number(chat->memberCount) + QLatin1Char(' ') + peopleNoun(*chat)
                                        : QString::number(matches) + QStringLiteral(" found"));
        footer->setVisible(wanted.isEmpty());
        m_list->setVisible(matches > 0);
    } else if (m_membersCard) {
        // The card shows its rows whole; the page scrolls. Boxes with nothing to show leave the
        // card, so it draws no empty rows between its lines.
        m_membersRing->parentWidget()->setVisible(waiting);
        m_membersText->parentWidget()->setVisible(!text.isEmpty());
        // Tests the whole list and not the matches, or a narrow search would hide the field it was
        // typed in. Four members show no field, five do.
        m_search->parentWidget()->setVisible(all.size() > 4);
        m_list->setVisible(m_list->people().rowCount() > 0);
        // The height is fixed to that of all rows, so the list has nothing to scroll, and it does
        // not go below 1.
        m_list->setFixedHeight(std::max(1, m_list->contentHeight()));
    }
}

void GroupInfoScreen::membersChanged()
{
    // A dropped cache (a role changed, someone was added) is fetched again; the rows stay until
    // the new list is in.
    if (!m_room->cachedMembers()) {
        // A fetch under way brings the new list itself, so no second one is started. A channel's
        // subscriber who is no admin is left out, as load() would not ask for the list either.
        const ChatPtr chat = currentChat();
        if (chat && !m_fetching && (!chat->isChannel() || chat->isAdmin()))
            startDetached(load(false), kPlace);
        return;
    }
    followMembers();
}

void GroupInfoScreen::followMembers()
{
    // The "Admins" row counts the cached admins: the cards follow when that count moved.
    const widgets::SettingsRow *admins = m_rows.value(QStringLiteral("admins"));
    const std::optional<QList<Member>> cached = m_room->cachedMembers();
    if (admins && cached) {
        const auto count = std::count_if(cached->begin(), cached->end(), [](const Member &m) { return m.isAdmin(); });
        if (admins->options().value != QString::number(count)) {
            // rebuild() ends with refreshMembers(), so nothing is left to do after it. It does not
            // call back here, and the new row carries the new count, so the two do not chase each
            // other.
            rebuild();
            return;
        }
    }
    refreshMembers();
}

// ---- loading and running ---------------------------------------------------------------------

QCoro::Task<> GroupInfoScreen::load(bool refresh)
{
    QPointer<GroupInfoScreen> self(this);
    const ChatPtr chat = currentChat();
    // This subscriber's list is not requested. m_loading is cleared all the same, or the page
    // would go on waiting for members that do not come.
    if (chat && chat->isChannel() && !chat->isAdmin()) {
        m_loading = false;
        refreshMembers();
        co_return;
    }
    // A share of its own keeps the room alive through the wait, also when the screen and its
    // m_room are destroyed meanwhile.
    std::shared_ptr<ChatRoom> room = m_room;
    // Raised before the request, so that membersChanged() arriving during the wait does not start
    // another one, and refreshMembers() keeps the present rows while the cache is empty.
    m_fetching = true;
    try {
        co_await room->members(refresh);
    } catch (const ApiException &error) {
        // A failure does not end the function here: it is told to the user and goes on to the
        // common tail, where m_loading falls and the ring goes with it.
        if (self)
            self->m_fetching = false;
        if (self)
            self->say(quillmar::failureText(error, QStringLiteral("load members")));
    }
    if (!self)
        co_return;
    m_fetching = false;
    m_loading = false;
    // followMembers() and not just refreshMembers(), so that the count in the Admins row catches
    // up with the list that came in.
    followMembers();
}

// Waits for the action and turns an ApiException into a message; the result tells the caller
// whether it succeeded. Other exceptions pass through. The action is taken by value, so it and the
// room it captured live in this coroutine's frame until the request ends.
QCoro::Task<bool> GroupInfoScreen::run(std::function<QCoro::Task<>()> action)
{
    QPointer<GroupInfoScreen> self(this);
    try {
        co_await action();
    } catch (const ApiException &error) {
        // The service's own words are preferred; when they are missing or empty, the error code is
        // shown in their place.
        if (self)
            self->say(error.detail && !error.detail->isEmpty()
                          ? *error.detail
                          : QStringLiteral("Something went wrong (") + error.code + QLatin1Char(')'));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> GroupInfoScreen::flip(QString key, bool on)
{
    const ChatPtr chat = currentChat();
    if (!chat)
        co_return;
    std::shared_ptr<ChatRoom> room = m_room;
    // Muting has a request of its own, while the other switches change fields of the chat and go
    // out through updateGroup().
    if (key == QLatin1String("notifications")) {
        std::function<QCoro::Task<>()> work = [room, on]() { return room->mute(!on); };
        co_await run(std::move(work));
        co_return;
    }
    GroupChanges changes;
    if (key == QLatin1String("sign")) {
        changes = changes.withSignMessages(on);
    } else if (key == QLatin1String("send")) {
        changes = changes.withOnlyAdminsSend(!on);
    } else if (key == QLatin1String("add")) {
        changes = changes.withMembersCanAdd(on);
    } else {
        // The whole list is sent, so it is built from the current one. With "media" and "polls"
        // denied, turning "polls" on leaves "media"; turning "links" off gives "media", "polls",
        // "links". The key is left out first and then added, so it cannot stand there twice.
        QStringList denied;
        for (const QString &right : chat->memberDenied)
            if (right != key)
                denied.append(right);
        if (!on)
            denied.append(key);
        changes = changes.withMemberDenied(denied);
    }
    std::function<QCoro::Task<>()> work = [room, changes]() { return room->updateGroup(changes); };
    co_await run(std::move(work));
}

std::vector<ui::MenuItem> GroupInfoScreen::menuItems() const
{
    const ChatPtr chat = currentChat();
    if (!chat)
        return {};
    const QString kind = kindWord(*chat);
    std::vector<ui::MenuItem> first{ui::menuItem(QStringLiteral("search"), QStringLiteral("search"),
                                                 QStringLiteral("Search in ") + kind)};
    if (chat->username)
        first.push_back(ui::menuItem(QStringLiteral("share"), QStringLiteral("share"), QStringLiteral("Share link")));
    // The entries that report or end something. An owner in a chat that is no preview gets leave
    // and delete, another member gets report and leave, and someone looking at a preview without
    // owning it gets report alone.
    std::vector<ui::MenuItem> second;
    if (!chat->isOwner())
        second.push_back(ui::menuItem(QStringLiteral("report"), QStringLiteral("flag"), QStringLiteral("Report ") + kind, true));
    if (!chat->preview)
        second.push_back(ui::menuItem(QStringLiteral("leave"), QStringLiteral("logout"), QStringLiteral("Leave ") + kind, true));
    if (chat->isOwner())
        second.push_back(
            ui::menuItem(QStringLiteral("delete"), QStringLiteral("delete_forever"), QStringLiteral("Delete ") + kind, true));
    return ui::menuGroups({first, second});
}

QCoro::Task<> GroupInfoScreen::choose(QString value)
{
    // The strings are the ids menuItems() gives its entries, so the two have to change together;
    // an unknown value does nothing.
    if (value == QLatin1String("search"))
        co_await search();
    else if (value == QLatin1String("share"))
        co_await shareLink();
    else if (value == QLatin1String("leave"))
        co_await leave();
    else if (value == QLatin1String("delete"))
        co_await remove();
    else if (value == QLatin1String("report")) {
        const ChatPtr chat = currentChat();
        if (!chat)
            co_return;
        QPointer<GroupInfoScreen> self(this);
        // Given to the dialog, which can report its outcome after this screen is gone, hence the
        // guarded pointer and not a bare this.
        std::function<void(const QString &)> snack = [self](const QString &text) {
            if (self)
                self->say(text);
        };
        const QString what = kindWord(*chat);
        co_await chat::showReportDialog(this, m_services.api(), QStringLiteral("chat"), what, std::move(snack), m_chatId);
    }
}

QCoro::Task<> GroupInfoScreen::search()
{
    QPointer<GroupInfoScreen> self(this);
    const std::optional<qint64> seq = co_await ChatSearchScreen::open(this, m_services, m_chatId);
    // No value means that no message was chosen, and the info page stays as it is.
    if (self && seq)
        m_services.chats().openAtMessage(this, m_chatId, *seq);
}

QCoro::Task<> GroupInfoScreen::shareLink()
{
    const ChatPtr chat = currentChat();
    // The menu and the about card's button both lead here. The username is tested again because it
    // can have been taken away since they were made.
    if (!chat || !chat->username)
        co_return;
    text::LinkSheetOptions sheet;
    sheet.explanation = QStringLiteral("Anyone can open this ") + kindWord(*chat) + QStringLiteral(" with its link, in Quillmar or a browser.");
    sheet.name = chat->displayName();
    sheet.photoUrl = chat->avatarUrl();
    sheet.shareText = Links::chatMessage(chat->description, chat->isChannel(), chat->title, *chat->username);
    sheet.username = *chat->username;
    sheet.icon = chat->avatarIcon();
    co_await text::showLinkSheet(this, sheet);
}

void GroupInfoScreen::toFirstPage()
{
    // Starts from the root navigator and takes pages off until the first one. This screen can be
    // among them, so callers make this their last step.
    if (ui::Navigator *navigator = ui::Navigator::rootOf(this))
        navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
}

QCoro::Task<> GroupInfoScreen::leave()
{
    const ChatPtr chat = currentChat();
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!chat || !navigator)
        co_return;
    // The kind and the title are read before the question is shown, so its wording belongs to the
    // chat as it was at the tap.
    const QString kind = kindWord(*chat);
    ui::QuestionOptions question;
    question.title = QStringLiteral("Leave \u00AB") + chat->title + QStringLiteral("\u00BB?");
    // An owner who leaves keeps the chat, so the message says where to find it again; for others
    // the text tells only that messages stop.
    question.message = chat->isOwner()
                           ? QStringLiteral("It leaves your chat list and you stop getting its messages, but you stay the owner. "
                                            "You will find it under Settings \u2192 Tools \u2192 My ") +
                                 kind + QStringLiteral("s, where you can come back or delete it.")
                           : QStringLiteral("You won't get its messages any more.");
    question.confirm = QStringLiteral("Leave");
    question.destructive = true;
    question.primary = false;
    QPointer<GroupInfoScreen> self(this);
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    if (!yes || !self)
        co_return;
    // The request holds the room and not the screen, so it can finish when the page is closed
    // during it; only the way back to the first page needs self.
    std::shared_ptr<ChatRoom> room = m_room;
    std::function<QCoro::Task<>()> work = [room]() { return room->leaveGroup(); };
    const bool done = co_await run(std::move(work));
    if (done && self)
        toFirstPage();
}

QCoro::Task<> GroupInfoScreen::remove()
{
    const ChatPtr chat = currentChat();
    if (!chat)
        co_return;
    const QString kind = kindWord(*chat);
    std::shared_ptr<ChatRoom> room = m_room;
    signin::OwnerProof proof;
    proof.title = QStringLiteral("Delete \u00AB") + chat->title + QStringLiteral("\u00BB?");
    proof.message = QStringLiteral("The ") + kind + QStringLiteral(" and all its messages are removed for everyone (") +
                    QString::number(chat->memberCount) + QLatin1Char(' ') + peopleNoun(*chat) +
                    QStringLiteral("). This can't be undone.");
    proof.action = QStringLiteral("Delete");
    proof.danger = true;
    // Handed over to run once the owner has given the code and password, so nothing is deleted by
    // building the proof. It captures the room alone and does not depend on the screen.
    proof.run = [room](signin::OwnerSecret secret) { return room->deleteChat(secret.code, secret.password); };
    QPointer<GroupInfoScreen> self(this);
    // The copy lives in this coroutine's frame, so the function being waited for stays in place
    // even if the screen and its m_ownerCheck go away.
    const OwnerCheck check = m_ownerCheck;
    const bool done = co_await check(this, proof);
    // The page is left only after a deletion that went through; a question that was turned down
    // leaves everything as it was.
    if (done && self)
        toFirstPage();
}

} // namespace quillmar::groups
