/*
 * Builds the whole editor in the constructor; after that the switches and the title field are the
 * only record of what is ticked, and rights() and save() read it back from them. save() and
 * dismiss() are coroutines that share change(), which sends the request, holds the busy state and
 * reports a failure. The page can be destroyed while any of them is suspended, so after a co_await
 * they test a QPointer before touching a member. Both end in close(true), reached only once
 * change() has returned true.
 */
#include "screens/groups/AdminRightsScreen.h"

#include "api/ApiException.h"
#include "api/ChatChanges.h"
#include "api/FailureText.h"
#include "screens/groups/AdminKit.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::groups {

namespace {

// Passed to startDetached() with both tasks this page starts, save() and dismiss().
const QString kPlace = QStringLiteral("admin rights");

// The table is built on the first call and kept. A key it lacks gets the "check" icon, so a right
// added to adminRightKeys() still has a row with an icon before it is listed here.
QString rightIcon(const QString &key)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("info"), QStringLiteral("edit")},         {QStringLiteral("delete"), QStringLiteral("delete")},
        {QStringLiteral("remove"), QStringLiteral("person_remove")}, {QStringLiteral("invite"), QStringLiteral("link")},
        {QStringLiteral("pin"), QStringLiteral("push_pin")},      {QStringLiteral("post"), QStringLiteral("campaign")},
        {QStringLiteral("edit"), QStringLiteral("edit_note")},    {QStringLiteral("live"), QStringLiteral("videocam")},
        {QStringLiteral("admins"), QStringLiteral("add_moderator")},
    };
    return icons.value(key, QStringLiteral("check"));
}

// The person edited: avatar, name and username.
QWidget *personHeader(const PublicUser &user)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    row->addWidget(new widgets::Avatar(user.displayName(), user.photoUrl, 22, box));
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *name = new ui::Text(user.displayName(), ui::Text::Role::titleMedium, box);
    name->setObjectName(QStringLiteral("rights-name"));
    words->addWidget(name);
    // Without a username the second line is left out altogether, so the name stands alone and no
    // bare "@" is shown.
    if (user.username) {
        auto *handle = new ui::Text(QLatin1Char('@') + *user.username, ui::Text::Role::bodySmall, box);
        handle->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        words->addWidget(handle);
    }
    row->addLayout(words, 1);
    return box;
}

} // namespace

// The base class is initialised before the members, so member.role is read for the page title
// before member is moved into m_member. The body must use m_member, as the parameter has been
// moved from by then.
AdminRightsScreen::AdminRightsScreen(Services &services, qint64 chatId, Member member, QWidget *parent)
    : AdminPage(member.role == QLatin1String("admin") ? QStringLiteral("Admin rights") : QStringLiteral("New admin"), parent),
      m_services(services), m_chatId(chatId), m_member(std::move(member))
{
    setObjectName(QStringLiteral("admin-rights"));
    // This can be null. Then a new admin starts with nothing ticked, each switch is disabled and
    // there is no dismiss row.
    const ChatPtr chat = services.store().chat(chatId);
    const bool wasAdmin = m_member.role == QLatin1String("admin");
    // A new admin starts with the usual rights the signed-in user can hand out.
    QStringList start = m_member.rights;
    if (!wasAdmin) {
        // Whatever rights the record of a non-admin carries are dropped; the start is the default
        // list cut down to what the signed-in user can do. With defaults of "delete" and "pin" and
        // a user who can only "pin", just "pin" begins ticked.
        start.clear();
        for (const QString &key : Chat::defaultAdminRights())
            if (chat && chat->can(key))
                start.append(key);
    }

    m_save = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Save"), bar());
    m_save->setObjectName(QStringLiteral("rights-save"));
    // A click handler can't await, so the task runs detached. save() itself turns away a second
    // tap while a change is under way.
    connect(m_save, &ui::Control::clicked, this, [this] { startDetached(save(), kPlace); });
    bar()->addAction(m_save);

    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(16, 8, 16, 24));
    page->addSection(new widgets::SectionCard({.children = {personHeader(m_member.user)}}));

    QList<QWidget *> rows;
    for (const QString &key : adminRightKeys()) {
        auto *toggle = new ui::Switch;
        toggle->setObjectName(QStringLiteral("right-") + key);
        toggle->setAccessibleName(rightName(key));
        // This comes from the member's rights, not from what the signed-in user may give. An admin
        // who holds "pin", edited by someone without it, shows that switch on but disabled;
        // rights() still counts it, so saving sends "pin" again instead of taking it away.
        toggle->setChecked(start.contains(key));
        // Nobody hands out a right they do not hold themselves.
        const bool mine = chat && chat->can(key);
        toggle->setEnabled(mine);
        // rights() and rightSwitch() find the switch by this key, so each key of adminRightKeys()
        // needs its entry here.
        m_switches.insert(key, toggle);
        widgets::SettingsRowOptions options;
        options.icon = rightIcon(key);
        options.color = ui::schemeOf(this).primary;
        options.title = rightName(key);
        options.trailing = toggle;
        options.key = key;
        // Tapping the row flips the switch from code, past the switch's own input handling, so the
        // row needs the same condition as setEnabled() above.
        if (mine)
            options.onTap = [toggle] { toggle->setChecked(!toggle->isChecked()); };
        rows.append(new widgets::SettingsRow(std::move(options)));
    }
    page->addSection(new widgets::SectionCard({.title = QStringLiteral("What this admin can do"), .children = rows}));

    m_title = new ui::TextField;
    m_title->setObjectName(QStringLiteral("rights-title"));
    m_title->setLabel(QStringLiteral("Title"));
    m_title->setHint(QStringLiteral("Admin"));
    // The limit counts what stands in the field, before save() trims it: two spaces, "Lead" and
    // two more spaces use 8 of the 16, though only 4 characters are sent.
    m_title->lineEdit()->setMaxLength(16);
    m_title->setText(m_member.title.value_or(QString()));
    auto *titleBox = new QWidget;
    auto *titleColumn = new QVBoxLayout(titleBox);
    titleColumn->setContentsMargins(14, 10, 14, 10);
    titleColumn->addWidget(m_title);
    page->addSection(new widgets::SectionCard(
        {.title = QStringLiteral("Title"), .children = {titleBox},
         .footer = QStringLiteral("Shown next to their name in place of \u201CAdmin\u201D.")}));

    // Dismissing is offered for someone who is already an admin, and only to the chat's owner or
    // to the person who promoted them. The bare test of promotedBy comes before the comparison so
    // that an unset promoter matches nobody.
    if (wasAdmin && chat && (chat->isOwner() || (m_member.promotedBy && m_member.promotedBy == services.store().myId()))) {
        widgets::SettingsRowOptions dismissRow;
        dismissRow.icon = QStringLiteral("remove_moderator");
        dismissRow.color = widgets::SettingsRow::destructiveRed(this);
        dismissRow.title = QStringLiteral("Dismiss admin");
        dismissRow.destructive = true;
        dismissRow.key = QStringLiteral("dismiss");
        dismissRow.onTap = [this] { startDetached(dismiss(), kPlace); };
        page->addSection(new widgets::SectionCard({.children = {new widgets::SettingsRow(std::move(dismissRow))}}));
    }
    showContent(page);
}

// Walks adminRightKeys() and not the map, because a QMap iterates in sorted key order. The
// constructor made a switch for each key of that same list, so the lookup finds one. Disabled
// switches count like the others.
QStringList AdminRightsScreen::rights() const
{
    QStringList held;
    for (const QString &key : adminRightKeys())
        if (m_switches.value(key)->isChecked())
            held.append(key);
    return held;
}

// m_busy is what save() and dismiss() test on entry; the disabled button and its label only show
// it. change() sets it before the request and must clear it on both outcomes, or the page would
// refuse every later save.
void AdminRightsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_save->setLabel(busy ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"));
}

// Status 0 means no answer came from the server, so there is no reply to take words from and the
// fixed text for an unreached server is used.
void AdminRightsScreen::sayFailure(const ApiException &error)
{
    say(error.status == 0 ? unreachedFailureText(QStringLiteral("save")) : quillmar::failureText(error, QStringLiteral("save")));
}

// Returns true only if the request succeeded and the page still exists. The role and details are
// taken by value, so they live in the coroutine's frame for as long as the request runs.
QCoro::Task<bool> AdminRightsScreen::change(QString role, RoleDetails details)
{
    // Taken before the first suspension: after the co_await this may dangle, and only the QPointer
    // can tell.
    QPointer<AdminRightsScreen> self(this);
    // The local shared_ptr keeps the room alive until the request ends, even if the page is gone
    // by then.
    std::shared_ptr<ChatRoom> room = m_services.store().room(m_chatId);
    setBusy(true);
    try {
        co_await room->setRole(m_member.user.id, role, details);
    } catch (const ApiException &error) {
        // A failure after the page has gone is dropped, as no page is left to show the notice.
        // Otherwise the busy state ends first, so the user can try again with the switches and
        // title as they left them.
        if (self) {
            self->setBusy(false);
            self->sayFailure(error);
        }
        co_return false;
    }
    if (self)
        setBusy(false);
    co_return self != nullptr;
}

QCoro::Task<> AdminRightsScreen::save()
{
    // Also stops a save while a dismissal is being sent, since both set the same flag through
    // change().
    if (m_busy)
        co_return;
    QPointer<AdminRightsScreen> self(this);
    const bool wasAdmin = m_member.isAdmin();
    const QString name = m_member.user.displayName();
    // The switches and the title are read once, before anything suspends, so the request carries
    // what stood on the page at the tap. A title of spaces alone is sent as an empty one.
    const RoleDetails details = RoleDetails().withRights(rights()).withTitle(m_title->text().trimmed());
    const bool done = co_await change(QStringLiteral("admin"), details);
    if (!done || !self)
        co_return;
    // The notice outlives this page: it belongs to the window.
    if (!wasAdmin)
        if (widgets::TopNoticeMessenger *notices = widgets::TopNoticeMessenger::maybeOf(this))
            notices->showNotice(widgets::NoticeRequest{.text = name + QStringLiteral(" is now an admin")});
    close(true);
}

// Asks first, then sends the role "member". The busy flag is raised only by change(), after the
// answer, so cancelling leaves nothing to undo.
QCoro::Task<> AdminRightsScreen::dismiss()
{
    if (m_busy)
        co_return;
    QPointer<AdminRightsScreen> self(this);
    // The question needs a navigator to show it; without one nothing is asked and the role stays
    // as it is.
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    ui::QuestionOptions question;
    question.title = QStringLiteral("Dismiss admin?");
    question.message = m_member.user.displayName() + QStringLiteral(" stays in the chat without admin rights.");
    question.confirm = QStringLiteral("Dismiss");
    question.destructive = true;
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    // The page may have been closed while the question was open, so a yes alone is not enough to
    // go on.
    if (!yes || !self)
        co_return;
    // Default details: neither rights nor a title are set for a plain member.
    const RoleDetails none;
    const bool done = co_await change(QStringLiteral("member"), none);
    if (done && self)
        close(true);
}

} // namespace quillmar::groups
