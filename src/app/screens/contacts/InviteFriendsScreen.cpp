#include "screens/contacts/InviteFriendsScreen.h"

#include "screens/contacts/PageBody.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"
#include "screens/chat/ChatScreen.h"
#include "screens/contacts/InviteProgress.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/SessionController.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "util/Links.h"
#include "widgets/Avatar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("invite friends");

// The bar toward the next star: 5 high, rounded ends.
class StarBar : public QWidget {
public:
    StarBar(double fill, QColor colour) : m_fill(fill), m_colour(colour) { setFixedHeight(5); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = m_colour;
        track.setAlphaF(0.2);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
        if (m_fill > 0) {
            painter.setBrush(m_colour);
            painter.drawRoundedRect(QRectF(0, 0, width() * m_fill, height()), 2.5, 2.5);
        }
    }

private:
    double m_fill;
    QColor m_colour;
};

// One friend who joined: the avatar above the first word of the name; a tap opens the chat.
class JoinedFriend : public ui::Control {
public:
    explicit JoinedFriend(const PublicUser &person)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(new widgets::Avatar(person.displayName(), person.photoUrl, 22), 0, Qt::AlignHCenter);
        auto *name = new ui::Text(person.displayName().section(u' ', 0, 0), ui::Text::Role::labelSmall);
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);
        setFixedSize(56, 70);
    }
};

} // namespace

InviteFriendsScreen::InviteFriendsScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("invite-friends"));
    ui::followTheme(this);
    auto *bar = new ui::AppBar(QStringLiteral("Invite friends"));
    auto *backButton = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    bar->setLeading(backButton);
    connect(backButton, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    rebuild();

    // The progress once it comes; a failure leaves the block out.
    startDetached(
        [](QPointer<InviteFriendsScreen> self, ApiClient *api) -> QCoro::Task<> {
            std::optional<FriendInvites> loaded;
            try {
                loaded = co_await api->friendInvites();
            } catch (const std::exception &) {
                co_return;
            }
            if (!self)
                co_return;
            self->m_progress = std::move(loaded);
            self->rebuild();
        }(QPointer<InviteFriendsScreen>(this), &services.api()),
        kPlace);
}

QString InviteFriendsScreen::message() const
{
    const std::optional<Me> &me = m_services.session().user();
    std::optional<QString> code;
    if (m_progress)
        code = m_progress->code;
    else if (me)
        code = me->inviteCode;
    return Links::inviteMessage(code, me ? me->username : std::nullopt);
}

void InviteFriendsScreen::shareLink()
{
    // The desktop copies the text instead of sharing it, and says so.
    if (Links::share(message()))
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(this))
            host->show(ui::SnackBarRequest{.text = QStringLiteral("Link copied")});
}

void InviteFriendsScreen::openChatWith(const PublicUser &person)
{
    startDetached(
        [](QPointer<InviteFriendsScreen> self, PublicUser who) -> QCoro::Task<> {
            ChatPtr chat;
            try {
                chat = co_await self->m_services.store().openPrivateChat(who);
            } catch (const std::exception &) {
                co_return; // opening fails quietly here
            }
            if (!self || !chat)
                co_return;
            if (ui::Navigator *navigator = ui::Navigator::of(self))
                navigator->push(new ChatScreen(self->m_services, chat->id));
        }(QPointer<InviteFriendsScreen>(this), person),
        kPlace);
}

void InviteFriendsScreen::rebuild()
{
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(0, 8, 0, 16));
    if (m_progress) {
        const InviteProgressView view = InviteProgressView::of(*m_progress);
        auto *block = new QWidget;
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(16, 8, 16, 8);
        blockColumn->setSpacing(12);
        auto *head = new QHBoxLayout;
        head->setSpacing(16);
        auto *star = new ui::Icon(QStringLiteral("star"), 46);
        star->setObjectName(view.filledStar ? QStringLiteral("star-filled") : QStringLiteral("star-outlined"));
        if (!view.filledStar)
            star->setName(QStringLiteral("star_outline"));
        QColor starColour = view.starColor;
        starColour.setAlphaF(view.starOpacity);
        star->setColor(starColour);
        head->addWidget(star, 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(new ui::Text(view.title, ui::Text::Role::titleMedium));
        auto *line = new ui::Text(view.line, ui::Text::Role::bodyMedium);
        line->setMaxLines(0);
        line->setPreferredWidth(300);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        lines->addWidget(line);
        head->addLayout(lines, 1);
        blockColumn->addLayout(head);
        if (view.barFill)
            blockColumn->addWidget(new StarBar(*view.barFill, view.barColor));
        if (!m_progress->people.isEmpty()) {
            auto *strip = new QHBoxLayout;
            strip->setSpacing(14);
            for (const PublicUser &person : m_progress->people) {
                auto *joined = new JoinedFriend(person);
                connect(joined, &ui::Control::clicked, this, [this, person] { openChatWith(person); });
                strip->addWidget(joined);
            }
            strip->addStretch(1);
            blockColumn->addLayout(strip);
        }
        page->addSection(block);
        page->addSection(new ui::Divider, {}, ui::Gap::none);
    }
    auto *share = new ui::ListRow(ui::ListRowContent{
        .icon = QStringLiteral("share"), .title = QStringLiteral("Share your invite link"),
        .subtitle = QStringLiteral("Send it on any app")});
    connect(share, &ui::Control::clicked, this, &InviteFriendsScreen::shareLink);
    page->addSection(share);
    if (isDesktop()) {
        auto *note = new ui::Text(QStringLiteral("On your phone, Quillmar can also show which of your contacts to invite."),
                                  ui::Text::Role::bodyMedium);
        note->setMaxLines(0);
        note->setPreferredWidth(320);
        note->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        auto *padded = new QWidget;
        auto *row = new QHBoxLayout(padded);
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(note);
        page->addSection(padded);
    }
    replaceBody(this, m_body, page);
    Q_EMIT rebuilt();
}

QStringList InviteFriendsScreen::shownTexts() const
{
    QStringList texts;
    if (!m_body)
        return texts;
    for (const ui::Text *text : m_body->findChildren<ui::Text *>())
        if (!text->text().isEmpty())
            texts.append(text->text());
    for (const ui::ListRow *row : m_body->findChildren<ui::ListRow *>())
        texts << row->content().title << row->content().subtitle;
    return texts;
}

void InviteFriendsScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
