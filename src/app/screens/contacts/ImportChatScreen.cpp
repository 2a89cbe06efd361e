/*
 * Lets the user bring an exported chat into the app: they say which author they are, pick a
 * destination, then follow the import to its end. The page's state is in its fields; methods
 * change them and call rebuild(), which shows the review body until an importer exists and the
 * progress body from then on. The destination m_chatId is empty while nothing is picked, 0 for a
 * new group, and otherwise a chat's id; runImport() turns it into m_target, the chat the messages
 * go to. Network calls and dialogs are awaited in coroutines that take a QPointer to the page and
 * test it after each wait, because the page can be closed meanwhile.
 */
#include "screens/contacts/ImportChatScreen.h"

#include "api/FailureText.h"
#include "screens/contacts/PageBody.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/ImportCheck.h"
#include "models/PeopleNames.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatImporter.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "state/SessionController.h"
#include "ui/Bars.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/ScrollArea.h"
#include "ui/ScrollPage.h"
#include "ui/Scrolling.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "util/Detached.h"
#include "util/ListTime.h"
#include "widgets/Avatar.h"
#include "widgets/Opening.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// Handed to startDetached() with each coroutine this page starts.
const QString kPlace = QStringLiteral("chat import");

// A row to choose: a leading picture, a title and a line below it, and a radio mark.
class PickRow : public ui::Control {
public:
    // The radio mark has three states: no value leaves it out, for rows that lead on to something
    // else, while false and true draw it empty or filled. The flag for a problem colours just the
    // subtitle, so it has no effect on a row without one.
    PickRow(QWidget *leading, const QString &title, const QString &subtitle, std::optional<bool> chosen,
            bool problem = false, QWidget *parent = nullptr)
        : ui::Control(parent)
    {
        // findByText() looks rows up by this object name, so it has to stay equal to the title.
        setObjectName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(16);
        if (leading)
            row->addWidget(leading, 0, Qt::AlignVCenter);
        // The texts centred beside the avatar, a lone title too.
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // This stretch and the one after the texts share the spare height equally, which keeps the
        // texts in the middle when the leading picture is taller.
        texts->addStretch(1);
        auto *head = new ui::Text(title, ui::Text::Role::bodyLarge);
        texts->addWidget(head);
        if (!subtitle.isEmpty()) {
            auto *line = new ui::Text(subtitle, ui::Text::Role::bodyMedium);
            line->setMaxLines(2);
            line->setColorRole(problem ? &theme::ColorScheme::error : &theme::ColorScheme::onSurfaceVariant);
            texts->addWidget(line);
        }
        texts->addStretch(1);
        row->addLayout(texts, 1);
        if (chosen) {
            auto *mark = new ui::Icon(*chosen ? QStringLiteral("radio_button_checked")
                                              : QStringLiteral("radio_button_unchecked"));
            if (*chosen)
                mark->setColorRole(&theme::ColorScheme::primary);
            row->addWidget(mark, 0, Qt::AlignVCenter);
        }
        setMinimumHeight(56);
    }
};

ui::Icon *roundIcon(const QString &name)
{
    auto *icon = new ui::Icon(name, 24);
    icon->setFixedSize(40, 40);
    icon->setColorRole(&theme::ColorScheme::primary);
    return icon;
}

// The widget with the page's side margins (rows keep their own).
QWidget *padded(QWidget *inner, int top = 0)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, top, 16, 0);
    row->addWidget(inner);
    return box;
}

QWidget *heading(const QString &text)
{
    auto *label = new ui::Text(text, ui::Text::Role::titleSmall);
    label->setColorRole(&theme::ColorScheme::primary);
    return padded(label, 8);
}

ui::Text *paragraph(const QString &text, ui::Text::Role role = ui::Text::Role::bodyMedium)
{
    auto *label = new ui::Text(text, role);
    label->setMaxLines(0);
    // Its height is asked at this width, so a long text asks for its lines in the page's column.
    label->setPreferredWidth(320);
    return label;
}

// Just 1 takes the singular, so 0 gives "0 messages", 1 gives "1 message" and 1200 gives "1,200
// messages".
QString plural(qint64 n, const QString &one, const QString &many)
{
    return ImportChatScreen::number(n) + u' ' + (n == 1 ? one : many);
}

// Does nothing for a null context or one without a snack bar host, so callers needn't test for
// either.
void notice(QWidget *context, const QString &text)
{
    if (ui::SnackBarHost *host = context ? ui::SnackBarHost::of(context) : nullptr)
        host->show(ui::SnackBarRequest{.text = text});
}

} // namespace

// Groups the digits by threes with commas, whatever the system's locale. The sign is taken off
// first so that it isn't counted as a digit: -1234 becomes "1234", then "1,234", then "-1,234".
QString ImportChatScreen::number(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    // Works from the right, so a comma put in never shifts the places still to come. For 1234567
    // the commas go in at 4 and then at 1, giving "1,234,567"; with three digits or fewer the loop
    // doesn't run.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return n < 0 ? u'-' + digits : digits;
}

ImportChatScreen::ImportChatScreen(Services &services, std::shared_ptr<ChatExportShare> share, QWidget *parent)
    : QWidget(parent), m_services(services), m_share(std::move(share)),
      m_bar(new ui::AppBar(QStringLiteral("Bring in a WhatsApp chat")))
{
    setObjectName(QStringLiteral("import-chat"));
    ui::followTheme(this);
    auto *backButton = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    m_bar->setLeading(backButton);
    connect(backButton, &ui::Control::clicked, this, &ImportChatScreen::back);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);

    // The guess comes before the first rebuild(), since the page's title, the marked author and
    // the start button all depend on m_me. It may stay empty; the user then has to pick an author
    // before the button is enabled. Without a signed-in user the guess is made from an empty name.
    const std::optional<Me> &user = services.session().user();
    m_me = m_share->chatExport().guessMe(user ? user->displayName() : QString());
    rebuild();
    // After the first frame: the suggested destination.
    QTimer::singleShot(0, this, &ImportChatScreen::suggest);
}

// The importer is cut off from the page before it is cancelled: a change signalled during cancel()
// would otherwise reach rebuild() while the page is being destroyed.
ImportChatScreen::~ImportChatScreen()
{
    if (m_importer) {
        disconnect(m_importer, nullptr, this, nullptr);
        m_importer->cancel();
    }
}

// The chat's name as seen by the chosen author. It can change with pickMe(), and with it the
// title, the order of people() and the name of a new group. While no author is chosen, an empty
// one is passed.
QString ImportChatScreen::name() const
{
    return m_share->chatExport().nameFor(m_me.value_or(QString()));
}

// The private chats an export could go into, best name match first; notes, bots and chats without
// a peer are left out. The comparison ignores case. If the export's name is "Ann Lee", a chat
// called "ann lee" scores 0, one called "Ann" scores 1 and one called "Bob" scores 2.
QList<ChatPtr> ImportChatScreen::people() const
{
    QList<std::pair<int, ChatPtr>> scored;
    const QString wanted = name().toLower();
    for (const ChatPtr &chat : m_services.store().chats()) {
        if (chat->type != QLatin1String("private") || chat->notes || !chat->peer || chat->peer->isBot)
            continue;
        const QString shown = chat->displayName().toLower();
        int score = 2;
        // An empty name would count as contained in every other one, so it is kept out of the
        // comparison and the score stays 2.
        if (!wanted.isEmpty() && !shown.isEmpty()) {
            if (shown == wanted)
                score = 0;
            else if (shown.contains(wanted) || wanted.contains(shown))
                score = 1;
        }
        scored.append({score, chat});
    }
    // The sort must be stable, so that chats with the same score keep the order in which the store
    // lists them.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ChatPtr> out;
    for (const auto &entry : scored)
        out.append(entry.second);
    return out;
}

// Picks a first destination so that the user can often start at once. An existing chat is taken
// only for an export between two people and only when its name is the same apart from case; a
// partial match isn't enough, and the new group is picked instead. A choice made before this runs
// is kept.
void ImportChatScreen::suggest()
{
    if (m_chatId)
        return;
    if (m_share->chatExport().twoPeople()) {
        const QString wanted = name().toLower();
        for (const ChatPtr &chat : people())
            if (chat->displayName().toLower() == wanted) {
                pick(chat->id);
                return;
            }
    }
    pick(0);
}

// Ignored once there is an importer, because the importer was given the author when it was made.
// The destination stays as it was, even though the name may now be another.
void ImportChatScreen::pickMe(const QString &author)
{
    if (m_importer)
        return;
    m_me = author;
    rebuild();
}

// Sets the destination, 0 meaning a new group. The verdict on the previous choice is dropped
// first, so it can't block this one. A group has nothing to ask the service about and is ready at
// once; a chat shows as being checked until check() answers. Ignored once there is an importer.
void ImportChatScreen::pick(qint64 chatId)
{
    if (m_importer)
        return;
    m_chatId = chatId;
    m_problem.reset();
    m_checking = chatId != 0;
    rebuild();
    if (chatId != 0)
        startDetached(check(QPointer<ImportChatScreen>(this), chatId), kPlace);
}

// Asks the service whether the chat can take the import and stores the reason if it can't. When
// the request fails, the answer stays empty, no problem is recorded and the user may start.
QCoro::Task<> ImportChatScreen::check(QPointer<ImportChatScreen> self, qint64 chatId)
{
    ApiClient &api = self->m_services.api();
    std::optional<ImportCheck> answer;
    try {
        answer = co_await api.canImportInto(chatId);
    } catch (const ApiException &) {
        // The service's answer to the import itself decides then.
    }
    // An answer for a chat that is no longer the chosen one is dropped. If the user picks chat 5
    // and then chat 8, the late answer for 5 must not end the checking state of 8 or put its
    // reason there.
    if (!self || self->m_chatId != chatId)
        co_return;
    self->m_checking = false;
    if (answer && !answer->ok)
        self->m_problem = answer->reason.isEmpty() ? QStringLiteral("This chat can't take it") : answer->reason;
    self->rebuild();
}

// Serves both the first start and "Try again". It needs an author and a destination and ignores
// repeated calls while a group is being made or a run is on. It doesn't look at m_checking or
// m_problem; the review page's button, disabled in those states, holds the user back.
void ImportChatScreen::start()
{
    if (!m_me || !m_chatId || m_starting || (m_importer && m_importer->running()))
        return;
    // Made once and kept for later attempts, so a retry goes on with the same importer and its
    // counts. From here on pick(), pickMe() and choosePerson() do nothing, which keeps the author
    // and destination fixed. The page is its parent and owns it.
    if (!m_importer) {
        m_importer = new ChatImporter(m_services.api(), *m_me, m_share, this);
        connect(m_importer, &ChatImporter::changed, this, &ImportChatScreen::rebuild);
    }
    startDetached(runImport(QPointer<ImportChatScreen>(this)), kPlace);
}

// Settles the target chat, making the group first if one was asked for, then runs the importer and
// has the chat's room load what came in.
QCoro::Task<> ImportChatScreen::runImport(QPointer<ImportChatScreen> self)
{
    // The target is remembered after the first attempt, so trying again continues in the same chat
    // and doesn't make a second group.
    if (!self->m_target) {
        if (*self->m_chatId != 0) {
            self->m_target = *self->m_chatId;
        } else {
            // Set for as long as the group is being made. The importer isn't running yet at that
            // point, so this flag is what stops start() from being entered twice and making two
            // groups.
            self->m_starting = true;
            self->rebuild();
            ChatStore &store = self->m_services.store();
            const QString title = self->name() + QStringLiteral(" (WhatsApp)");
            ChatPtr group;
            try {
                group = co_await store.createGroup(title, QList<qint64>());
            } catch (const std::exception &) {
                // A failure is handled below as a missing group, after the test that the page
                // still exists.
                group.reset();
            }
            if (!self)
                co_return;
            self->m_starting = false;
            if (!group) {
                notice(self, unreachedFailureText(QStringLiteral("make the group")));
                self->rebuild();
                co_return;
            }
            self->m_target = group->id;
        }
    }
    const qint64 target = *self->m_target;
    QPointer<ChatImporter> importer(self->m_importer);
    co_await importer->run(target);
    if (!self)
        co_return;
    // Done after a run that stopped with an error too, since part of the messages may be in and
    // "Open what is in so far" leads to the same chat.
    ChatStore &store = self->m_services.store();
    startDetached(store.room(target)->refresh(), kPlace);
    startDetached(store.room(target)->loadMessages(), kPlace);
}

// Without a target there is nothing to open, nor when no page comes back for it. With a navigator
// and no opening host, the chat takes this page's place, so going back from it doesn't return to
// the finished import.
void ImportChatScreen::openResult()
{
    if (!m_target)
        return;
    QWidget *chat = m_services.chats().chatPage(*m_target);
    if (!chat)
        return;
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (openingHost() || !navigator) {
        // The desktop: the chat opens in the pane and this page closes.
        openChat(this, chat);
        leave();
        return;
    }
    navigator->pushReplacement(chat);
}

// Closes the page through its own route; outside a navigator it does nothing.
void ImportChatScreen::leave()
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop();
}

// Used by the bar's arrow and by the progress page's "Stop" button. The question is asked only
// during a run; at any other time the page simply closes.
void ImportChatScreen::back()
{
    if (m_importer && m_importer->running()) {
        startDetached(askToStop(QPointer<ImportChatScreen>(this)), kPlace);
        return;
    }
    leave();
}

// Needs an existing importer, as the message quotes its count; the callers come here because a run
// is on. The run goes on behind the dialog, so the number shown is the one from the moment of
// asking.
QCoro::Task<> ImportChatScreen::askToStop(QPointer<ImportChatScreen> self)
{
    ui::Navigator *navigator = ui::Navigator::of(self);
    if (!navigator)
        co_return;
    const qint64 total = self->m_share->chatExport().messages().size();
    ui::AlertOptions alert;
    alert.title = QStringLiteral("Stop bringing the chat in?");
    alert.message = number(self->m_importer->sent()) + QStringLiteral(" of ") + number(total) +
                    QStringLiteral(" messages are in. You can bring in the rest later; nothing comes in twice.");
    ui::DialogAction keep;
    keep.label = QStringLiteral("Keep going");
    keep.value = false;
    ui::DialogAction stop;
    stop.label = QStringLiteral("Stop");
    stop.value = true;
    stop.destructive = true;
    alert.actions = {keep, stop};
    ui::RouteResult asked = ui::showAlert(*navigator, std::move(alert));
    const std::optional<QVariant> answer = co_await asked;
    // Closing the dialog without an answer counts the same as "Keep going": just an explicit
    // "Stop" cancels.
    if (!self || !answer || !answer->toBool())
        co_return;
    if (self->m_importer)
        self->m_importer->cancel();
    self->leave();
}

// The guard is set here and not in the constructor, because the page has no route until it has
// been put into a navigator. If no route is found, m_guarded stays false and the next show tries
// again; once set, it isn't set twice.
void ImportChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_guarded)
        return;
    ui::Navigator *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    if (!route)
        return;
    m_guarded = true;
    // The route keeps these callbacks, so they hold a QPointer instead of the bare page. A page
    // that is gone, or one without a running importer, lets the pop through.
    QPointer<ImportChatScreen> self(this);
    // The navigator's own back (Escape, a swipe) asks like the back button while a run is on.
    route->setPopGuard([self] { return !self || !self->m_importer || !self->m_importer->running(); },
                       [self](bool popped) {
                           if (!popped && self)
                               startDetached(askToStop(self), kPlace);
                       });
}

// Builds the whole body anew from the fields, so code that changes one of them calls this
// afterwards. It also runs on each change the importer reports.
void ImportChatScreen::rebuild()
{
    // The old button goes with the old body. The review page sets the pointer again; the progress
    // page has no start button and leaves it null.
    m_startButton = nullptr;
    replaceBody(this, m_body, m_importer ? progressView() : reviewView());
    Q_EMIT rebuilt();
}

// Builds the page on which the user checks the export and answers the two questions. The start
// button sits in a footer outside the scrolling part, so it stays in view however many authors
// there are.
QWidget *ImportChatScreen::reviewView()
{
    const WaExport &chat = m_share->chatExport();
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(0, 8, 0, 16));
    column->addWidget(page, 1);

    auto *title = new ui::Text(name(), ui::Text::Role::headlineSmall);
    title->setMaxLines(2);
    page->addSection(padded(title));

    const qint64 total = chat.messages().size();
    QStringList summary{plural(total, QStringLiteral("message"), QStringLiteral("messages"))};
    // Files the export names but doesn't contain are taken off here and counted as left out
    // further down. With 10 messages with files, 2 of those missing and 3 omitted, the summary
    // says 8 and the warning says 5.
    const qint64 held = chat.withFiles() - m_share->missingFiles();
    if (held > 0)
        summary.append(plural(held, QStringLiteral("photo, video or file"), QStringLiteral("photos, videos and files")));
    // The first and last message exist only in an export that isn't empty. The range relies on the
    // messages' order in the list, and a chat within one day shows a single date.
    if (total > 0) {
        const QDateTime first = chat.messages().front().at.dateTime(), last = chat.messages().back().at.dateTime();
        summary.append(first.date() == last.date() ? shortDate(first)
                                                   : shortDate(first) + QStringLiteral(" to ") + shortDate(last));
    }
    auto *counts = new ui::Text(summary.join(QStringLiteral(" · ")), ui::Text::Role::bodyMedium);
    counts->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    counts->setMaxLines(0);
    page->addSection(padded(counts), {}, ui::Gap::tight);

    const qint64 left = chat.omitted() + m_share->missingFiles();
    if (left >= 1) {
        auto *warning = paragraph(
            number(left) + u' ' +
            (left == 1 ? QStringLiteral("photo, video or file wasn't") : QStringLiteral("photos, videos and files weren't")) +
            QStringLiteral(" in the export and will be left out. To bring ") +
            (left == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
            QStringLiteral(", export the chat from WhatsApp again and choose \"Include media\"."));
        warning->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        page->addSection(padded(warning));
    }

    page->addSection(heading(QStringLiteral("Which one is you?")));
    auto *authors = new QWidget;
    auto *authorColumn = new QVBoxLayout(authors);
    authorColumn->setContentsMargins(0, 0, 0, 0);
    authorColumn->setSpacing(0);
    for (const QString &author : chat.authors().mid(0, kAuthorsShown)) {
        auto *row = new PickRow(new widgets::Avatar(author, std::nullopt, 20), author, QString(), m_me == author);
        connect(row, &ui::Control::clicked, this, [this, author] { pickMe(author); });
        authorColumn->addWidget(row);
    }
    page->addSection(authors, {}, ui::Gap::tight);

    page->addSection(heading(QStringLiteral("Where should it go?")));
    auto *places = new QWidget;
    auto *placeColumn = new QVBoxLayout(places);
    placeColumn->setContentsMargins(0, 0, 0, 0);
    placeColumn->setSpacing(0);
    // Stays null when nothing is picked, when the new group is picked, and when the store has no
    // chat with that id. In each case the chosen-chat row is left out.
    const ChatPtr chosen = m_chatId && *m_chatId != 0 ? m_services.store().chat(*m_chatId) : ChatPtr();
    if (chosen) {
        const QString line = m_checking ? QStringLiteral("Checking…")
                                        : m_problem.value_or(QStringLiteral("You both see it there"));
        placeColumn->addWidget(new PickRow(new widgets::Avatar(chosen->displayName(), chosen->avatarUrl(), 20),
                                           QStringLiteral("Your chat with ") + chosen->displayName(), line, true,
                                           !m_checking && m_problem.has_value()));
    }
    if (chat.twoPeople()) {
        const QList<ChatPtr> list = people();
        // Offers the front of people(), the closest name match, unless it is already shown as the
        // chosen chat. It may have the lowest score, so its name need not resemble the export's.
        if (!list.isEmpty() && (!chosen || list.front()->id != chosen->id)) {
            const ChatPtr other = list.front();
            auto *row = new PickRow(new widgets::Avatar(other->displayName(), other->avatarUrl(), 20),
                                    QStringLiteral("Your chat with ") + other->displayName(),
                                    QStringLiteral("You both see it there"), false);
            const qint64 id = other->id;
            connect(row, &ui::Control::clicked, this, [this, id] { pick(id); });
            placeColumn->addWidget(row);
        }
    }
    auto *someone = new PickRow(roundIcon(QStringLiteral("person_search")),
                                chosen ? QStringLiteral("Someone else…") : QStringLiteral("A chat with someone on Quillmar…"),
                                QString(), std::nullopt);
    connect(someone, &ui::Control::clicked, this, &ImportChatScreen::choosePerson);
    placeColumn->addWidget(someone);
    // An empty m_chatId doesn't compare equal to 0, so the group isn't marked before suggest() has
    // made its choice.
    auto *group = new PickRow(roundIcon(QStringLiteral("inventory_2")), QStringLiteral("A new group just for this chat"),
                              QStringLiteral("Only you see it. You can add people later."), m_chatId == 0);
    connect(group, &ui::Control::clicked, this, [this] { pick(0); });
    placeColumn->addWidget(group);
    page->addSection(places, {}, ui::Gap::tight);

    m_startButton = new ui::Button(ui::Button::Kind::Filled,
                                   QStringLiteral("Bring in ") +
                                       plural(total, QStringLiteral("message"), QStringLiteral("messages")));
    // This tests whether m_chatId holds a value, not whether the value is other than zero: 0, the
    // new group, counts as a destination.
    m_startButton->setEnabled(m_me && m_chatId && !m_checking && !m_problem);
    connect(m_startButton, &ui::Control::clicked, this, &ImportChatScreen::start);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addWidget(m_startButton, 1);
    column->addLayout(footer);
    return view;
}

// Needs an importer, which rebuild() makes sure of. The import is shown as finished, under way or
// stopped by an error, tested in that order, so a finished one shows as finished even if an error
// is set.
QWidget *ImportChatScreen::progressView()
{
    const ChatImporter &importer = *m_importer;
    const qint64 total = m_share->chatExport().messages().size();
    auto *page = new ui::ScrollPage;
    page->setCentred(true);
    page->setPageMargins(QMarginsF(24, 24, 24, 24));
    const auto centred = [](ui::Text *text) {
        text->setAlignment(Qt::AlignHCenter);
        return text;
    };
    QString icon, title;
    QStringList lines;
    if (importer.done()) {
        icon = QStringLiteral("check_circle");
        title = QStringLiteral("The chat is in");
        // Counts the messages that were new to the chat. With 100 in the export and 40 added, the
        // line says that 40 were brought in and the rest were already here; with none added it
        // says that everything was.
        const qint64 added = importer.added();
        if (added > 0)
            lines.append(number(added) + u' ' +
                         (added == 1 ? QStringLiteral("message was") : QStringLiteral("messages were")) +
                         QStringLiteral(" brought in") +
                         (added < total ? QStringLiteral(" (the rest were already here)") : QString()) + u'.');
        else
            lines.append(QStringLiteral("Everything in this export was already here."));
    } else if (!importer.error()) {
        icon = QStringLiteral("move_to_inbox");
        title = QStringLiteral("Bringing the chat in…");
        lines.append(number(importer.sent()) + QStringLiteral(" of ") + number(total) +
                     QStringLiteral(" messages. Keep Quillmar open until it finishes."));
    } else {
        icon = QStringLiteral("error");
        title = QStringLiteral("It stopped part-way");
        lines.append(*importer.error() + u'\n' + number(importer.sent()) + QStringLiteral(" of ") + number(total) +
                     QStringLiteral(" messages are in. Try again to bring in the rest: nothing comes in twice."));
    }
    // Added in all three states, so failed uploads show up while the run is still on.
    if (importer.failedFiles() > 0) {
        const qint64 k = importer.failedFiles();
        lines.append(number(k) + u' ' + (k == 1 ? QStringLiteral("file couldn't") : QStringLiteral("files couldn't")) +
                     QStringLiteral(" be uploaded; its name is shown in its place."));
    }
    auto *mark = new ui::Icon(icon, 56);
    mark->setColorRole(importer.error() && !importer.done() ? &theme::ColorScheme::error : &theme::ColorScheme::primary);
    page->addSection(mark, Qt::AlignHCenter);
    page->addSection(centred(new ui::Text(title, ui::Text::Role::titleLarge)));
    for (const QString &line : lines) {
        ui::Text *text = centred(paragraph(line));
        text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        page->addSection(text, {}, ui::Gap::tight);
    }
    if (!importer.done()) {
        auto *bar = new ui::Progress(ui::Progress::Shape::Linear);
        // The bar gets a value only when there is something to divide by and a run is on or has
        // sent something: 250 of 1000 sets 0.25. Otherwise it is left without one.
        if (total > 0 && (importer.running() || importer.sent() > 0))
            bar->setValue(double(importer.sent()) / double(total));
        page->addSection(bar);
    }
    // Adds a button to the page; the action is called in the context of this screen, so the
    // connection ends with it.
    const auto button = [this, page](ui::Button::Kind kind, const QString &label, auto action) {
        auto *b = new ui::Button(kind, label);
        connect(b, &ui::Control::clicked, this, action);
        page->addSection(b, Qt::AlignHCenter);
    };
    if (importer.done()) {
        button(ui::Button::Kind::Filled, QStringLiteral("Open the chat"), [this] { openResult(); });
    } else if (!importer.error()) {
        // Goes through back(), so the user is asked before the run is cancelled.
        button(ui::Button::Kind::Outlined, QStringLiteral("Stop"), [this] { back(); });
    } else {
        button(ui::Button::Kind::Filled, QStringLiteral("Try again"), [this] { start(); });
        if (importer.sent() > 0)
            button(ui::Button::Kind::Text, QStringLiteral("Open what is in so far"), [this] { openResult(); });
    }
    return page;
}

void ImportChatScreen::choosePerson()
{
    if (m_importer)
        return;
    startDetached(personSheet(QPointer<ImportChatScreen>(this)), kPlace);
}

// The person sheet: the people list, then the synced contacts who are not among it, searchable.
// Closes with the chosen chat's id, or a map holding the chosen contact's "user" id.
QCoro::Task<> ImportChatScreen::personSheet(QPointer<ImportChatScreen> self)
{
    ui::Navigator *navigator = ui::Navigator::of(self);
    if (!navigator)
        co_return;
    // The list is taken once, when the sheet opens. The ids of its peers then keep a contact who
    // already has a private chat from appearing a second time below.
    const QList<ChatPtr> chats = self->people();
    QSet<qint64> peers;
    for (const ChatPtr &chat : chats)
        if (chat->peer)
            peers.insert(chat->peer->id);
    QList<std::pair<QString, PublicUser>> others; // a contact's name and user
    for (const SyncedContact &contact : self->m_services.contacts().contacts()) {
        if (contact.user.isBot || peers.contains(contact.user.id))
            continue;
        // The name saved with the contact comes first, then the one known for this user's id, and
        // last the name of their account.
        QString name = contact.name;
        if (name.isEmpty())
            name = PeopleNames::of(contact.user.id).value_or(contact.user.name);
        others.append({name, contact.user});
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("person-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    auto *search = new ui::TextField;
    search->setLabel(QStringLiteral("Search people"));
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 8);
    searchRow->addWidget(search);
    column->addLayout(searchRow);
    auto *scroll = new ui::ScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's own colour shows through, and the kit's scroll bars (not the platform's).
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    ui::enableBounce(scroll);
    column->addWidget(scroll, 1);
    const QPointer<QWidget> sheet(content);
    // Builds the list for the typed text from scratch. The people are captured by value, since
    // this is called again at each change of the text; the scroll area belongs to the sheet's
    // content, which is also the context of that connection. Case and spaces at either end of the
    // query don't matter.
    auto fill = [chats, others, scroll, sheet](const QString &typed) {
        const QString query = typed.trimmed().toLower();
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        int shown = 0;
        for (const ChatPtr &chat : chats) {
            const QString name = chat->notes ? QStringLiteral("My Notes") : chat->displayName();
            if (!query.isEmpty() && !name.toLower().contains(query))
                continue;
            auto *row = new PickRow(new widgets::Avatar(name, chat->avatarUrl(), 20), name, QString(), std::nullopt);
            // Copied out so that the click handler holds a plain id and not the chat itself.
            const qint64 id = chat->id;
            QObject::connect(row, &ui::Control::clicked, row, [sheet, id] {
                if (ui::Navigator *nav = sheet ? ui::Navigator::of(sheet) : nullptr)
                    if (ui::Route *route = nav->routeOf(sheet))
                        route->pop(QVariant(id));
            });
            rows->addWidget(row);
            ++shown;
        }
        for (const auto &[name, user] : others) {
            if (!query.isEmpty() && !name.toLower().contains(query))
                continue;
            auto *row = new PickRow(new widgets::Avatar(name, user.photoUrl, 20), name, QString(), std::nullopt);
            const qint64 id = user.id;
            // A contact listed here has no chat among the people above, so the sheet closes with a
            // user id. The map around it keeps it from being taken for a chat id, which is
            // returned as a bare number.
            QObject::connect(row, &ui::Control::clicked, row, [sheet, id] {
                if (ui::Navigator *nav = sheet ? ui::Navigator::of(sheet) : nullptr)
                    if (ui::Route *route = nav->routeOf(sheet))
                        route->pop(QVariantMap{{QStringLiteral("user"), id}});
            });
            rows->addWidget(row);
            ++shown;
        }
        if (shown == 0) {
            auto *empty = paragraph(query.isEmpty() ? QStringLiteral("Nobody you chat with on Quillmar yet. Invite them, or "
                                                                     "keep the chat in a group of your own.")
                                                    : QStringLiteral("No one found"));
            empty->setAlignment(Qt::AlignHCenter);
            empty->setContentsMargins(24, 24, 24, 24);
            rows->addWidget(empty);
        }
        rows->addStretch(1);
        // Comes after the rows are in place, because a scroll area wants the widget's layout set
        // before it is handed over. It also deletes the previous list, so earlier rows don't pile
        // up.
        scroll->setWidget(list);
        list->setAutoFillBackground(false); // set after setWidget, which turns it on
    };
    fill(QString());
    QObject::connect(search->lineEdit(), &QLineEdit::textChanged, content, fill);
    ui::SheetOptions options;
    options.maxHeightFraction = 0.72;
    ui::RouteResult closed = ui::showBottomSheet(*navigator, content, options);
    const std::optional<QVariant> chosen = co_await closed;
    // Nothing changes when the sheet is closed without a choice.
    if (!self || !chosen)
        co_return;
    if (chosen->typeId() != QMetaType::QVariantMap) {
        self->pick(chosen->toLongLong());
        co_return;
    }
    const qint64 userId = chosen->toMap().value(QStringLiteral("user")).toLongLong();
    std::optional<PublicUser> user;
    // Opening a chat takes the whole user, while the sheet returns only the id, so the user is
    // looked up in the list made before the sheet opened.
    for (const auto &[name, other] : others)
        if (other.id == userId)
            user = other;
    if (!user)
        co_return;
    ChatPtr chat;
    try {
        // An exception leaves the chat null, which is reported below together with an empty
        // result.
        chat = co_await self->m_services.store().openPrivateChat(*user);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!chat) {
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(self))
            host->show(ui::SnackBarRequest{.text = QStringLiteral("Couldn't open that chat")});
        co_return;
    }
    // The opened chat goes through pick() like any other, so it is checked with the service before
    // the import can start.
    self->pick(chat->id);
}

// Lists the texts first and the button labels after them, so the order isn't that of the screen.
// Visibility is judged relative to this page, which lets it work even while the page itself isn't
// shown.
QStringList ImportChatScreen::shownTexts() const
{
    QStringList texts;
    for (const ui::Text *text : findChildren<ui::Text *>())
        if (text->isVisibleTo(this) && !text->text().isEmpty())
            texts.append(text->text());
    for (const ui::Button *button : findChildren<ui::Button *>())
        if (button->isVisibleTo(this))
            texts.append(button->label());
    return texts;
}

// Buttons are matched by label before rows are matched by object name, so a button wins if both
// carry the same text. Gives null when nothing visible matches.
QWidget *ImportChatScreen::findByText(const QString &text) const
{
    for (ui::Button *button : findChildren<ui::Button *>())
        if (button->isVisibleTo(this) && button->label() == text)
            return button;
    for (QWidget *row : findChildren<ui::Control *>())
        if (row->isVisibleTo(this) && row->objectName() == text)
            return row;
    return nullptr;
}

void ImportChatScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the page with the theme's surface colour, read at each paint, so a change of theme
    // shows at the next one.
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
