/*
 * Shows the reports of one status as a list and a single report as a screen of its own, where
 * staff can act on it. Free functions turn a report into its title, lines and allowed actions, and
 * the widgets draw what these return. Pressing a row pushes the detail screen, and the list loads
 * again when that screen closes. On the detail screen an action first asks for confirmation with
 * an optional note, then goes to the service, whose answer replaces the report held there.
 * Coroutines check a QPointer after each wait, as their widget may have been deleted meanwhile.
 */
#include "screens/staff/ReportScreens.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "screens/chat/list/MessageRows.h"
#include "screens/groups/AvatarRow.h"
#include "screens/staff/StaffParts.h"
#include "startup/Services.h"
#include "state/MessageLabels.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Layouts.h"
#include "ui/ListRow.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/PullToRefresh.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "util/ListTime.h"
#include "util/SafeId.h"
#include "util/TextUtils.h"
#include "util/UrlParts.h"
#include "widgets/Avatar.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

// Handed to startDetached with each coroutine started here, as the place the work belongs to.
const QString kPlace = QStringLiteral("staff reports");

// Callers leave lines at 0 for texts of free length, such as a comment or a message, and pass 1
// for short labels.
ui::Text *line(const QString &text, ui::Text::Role role = ui::Text::Role::bodyMedium, int lines = 0)
{
    auto *label = new ui::Text(text, role);
    label->setMaxLines(lines);
    return label;
}

// One message as the service kept it: sender, picture or media label, text, "(deleted since)".
QWidget *evidenceCard(PhotoLoader &photos, const QJsonObject &message)
{
    // The message is plain JSON, and a missing key reads as an empty string or false. Each part is
    // therefore added only when it has content, and an empty object gives an empty card.
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("evidence"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    QString sender = message.value(QLatin1String("sender_name")).toString();
    const QString username = message.value(QLatin1String("sender_username")).toString();
    if (!username.isEmpty())
        sender += QStringLiteral(" (@") + username + QStringLiteral(")");
    if (!sender.isEmpty()) {
        ui::Text *name = line(sender, ui::Text::Role::labelLarge, 1);
        name->setWeight(QFont::Bold);
        column->addWidget(name);
    }
    const QString mediaId = message.value(QLatin1String("media_id")).toString();
    if (!mediaId.isEmpty()) {
        // Only photos are loaded and drawn; other media appear as a text label.
        if (message.value(QLatin1String("media_kind")).toString() == QLatin1String("photo"))
            column->addWidget(new StaffImage(photos, mediaId));
        else
            column->addWidget(line(ChatStoreLabels::media(message)));
    }
    const QString text = message.value(QLatin1String("text")).toString();
    if (!text.isEmpty())
        column->addWidget(line(text));
    if (message.value(QLatin1String("deleted")).toBool()) {
        ui::Text *gone = line(QStringLiteral("(deleted since)"), ui::Text::Role::bodySmall, 1);
        // The style is copied, made italic and set back, so the size and weight of the bodySmall
        // role are kept.
        theme::TextStyle style = gone->style();
        style.italic = true;
        gone->setStyle(style);
        gone->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(gone);
    }
    return card;
}

} // namespace

// A code that is not in the table is returned as it is, so a reason this build does not know still
// shows something.
QString reportReasonLabel(const QString &code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("spam"), QStringLiteral("Spam or scam")},
        {QStringLiteral("abuse"), QStringLiteral("Harassment or hate")},
        {QStringLiteral("violence"), QStringLiteral("Violence or threats")},
        {QStringLiteral("child_safety"), QStringLiteral("Child abuse")},
        {QStringLiteral("illegal"), QStringLiteral("Illegal goods or activity")},
        {QStringLiteral("fake"), QStringLiteral("Fake account or impersonation")},
        {QStringLiteral("other"), QStringLiteral("Something else")},
    };
    return labels.value(code, code);
}

// Only a chat report is named after the chat. Message and user reports are both named after the
// person, so a spam report without a known user reads "Spam or scam · Someone".
QString reportRowTitle(const AdminReport &report)
{
    const QString target = report.targetType == QLatin1String("chat")
        ? report.targetChatTitle.value_or(QStringLiteral("Chat"))
        : (report.targetUser ? report.targetUser->displayName() : QStringLiteral("Someone"));
    return reportReasonLabel(report.reason) + QStringLiteral(" · ") + target;
}

// Gives at most three lines: the message, the reporter's comment and the action taken. The list
// row allows three subtitle lines, so a further line here needs a higher limit there.
QStringList reportRowLines(const AdminReport &report)
{
    QStringList lines;
    if (report.targetType == QLatin1String("message")) {
        const QString text = report.evidence.value(QLatin1String("text")).toString();
        // The text wins over the media label, so a photo with a caption shows its caption.
        const QString shown = text.isEmpty() ? ChatStoreLabels::media(report.evidence) : text;
        if (!shown.isEmpty())
            lines << shown;
    }
    if (!report.comment.isEmpty())
        lines << QStringLiteral("\"") + report.comment + QStringLiteral("\"");
    if (report.action)
        lines << QStringLiteral("Action: ") + *report.action;
    return lines;
}

// Returns action codes in the order the buttons appear; act() sends the same codes to the service.
// An open report on a message, with its author not banned and its chat titled and not suspended,
// gives all four. One on a user who is not banned gives dismiss and ban_user.
QStringList reportActions(const AdminReport &report)
{
    // A handled report offers nothing, not even dismiss.
    if (report.status != QLatin1String("open"))
        return {};
    QStringList actions{QStringLiteral("dismiss")};
    if (report.targetType == QLatin1String("message"))
        actions << QStringLiteral("delete_message");
    if (report.targetUserId && !report.targetUserBanned)
        actions << QStringLiteral("ban_user");
    // A user report never offers to suspend a chat, even if it carries a chat id. The title is
    // required too, because the confirmation question quotes it.
    if (report.targetChatId && report.targetType != QLatin1String("user") && !report.targetChatSuspended
        && report.targetChatTitle)
        actions << QStringLiteral("suspend_chat");
    return actions;
}

// An id that fails isSafeId gives no address, and StaffImage then says that the picture is not
// available. The id "abc" becomes /v1/media/abc?variant=preview, made absolute.
std::optional<QString> staffImageAddress(const QString &mediaId)
{
    if (!isSafeId(mediaId))
        return std::nullopt;
    return absoluteUrl(QStringLiteral("/v1/media/") + url::encodeSegment(mediaId) + QStringLiteral("?variant=preview"));
}

// ---- the picture

StaffImage::StaffImage(PhotoLoader &photos, QString mediaId, QWidget *parent)
    : QWidget(parent), m_photos(&photos), m_address(staffImageAddress(mediaId))
{
    setObjectName(QStringLiteral("staff-image"));
    setFixedHeight(200);
    setMinimumWidth(120);
    // Without an address there is no picture to wait for, so nothing is connected.
    if (m_address)
        connect(&photos, &PhotoLoader::loaded, this, [this](const QString &address) {
            // The loader's signal carries the address it concerns, and pictures of other widgets
            // are ignored here. The repaint then fetches the picture through picture().
            if (address == m_address)
                update();
        });
}

// Asks the loader for the picture in device pixels: a widget 300 wide on a screen with ratio 2
// asks for 600 by 400. Returns a null pixmap when there is no loader or no address.
QPixmap StaffImage::picture() const
{
    if (!m_photos || !m_address)
        return {};
    const double ratio = devicePixelRatioF();
    // The 200 here is the fixed height set in the constructor; the two have to change together.
    return m_photos->photo(*m_address, QSize(int(width() * ratio), int(200 * ratio)));
}

// True when there is no address, or when the loader is no longer busy with it and still has no
// picture. During loading it is false, so the box is painted without the text.
bool StaffImage::unavailable() const
{
    return !m_address || (m_photos && !m_photos->loading(*m_address) && picture().isNull());
}

void StaffImage::paintEvent(QPaintEvent *)
{
    const theme::Theme &look = theme::themeOf(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap shown = picture();
    const QPainterPath shape = ui::roundedRect(QRectF(rect()), 8);
    if (!shown.isNull()) {
        // Clipping to the rounded shape gives the picture the same corners as the placeholder box.
        painter.setClipPath(shape);
        // The picture covers the whole widget and is cropped evenly at the sides that stick out.
        // At ratio 1, a 400 by 400 picture in a 300 by 200 widget scales to a cover of 300 by 300.
        // The source then starts at x 0 and y (300 - 200) / 2 * 400 / 300, about 66.7, and is 400
        // wide and about 266.7 high.
        const QSizeF cover = QSizeF(shown.size()).scaled(QSizeF(size()) * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding);
        const QRectF source((cover.width() - width() * devicePixelRatioF()) / 2 * shown.width() / cover.width(),
                            (cover.height() - height() * devicePixelRatioF()) / 2 * shown.height() / cover.height(),
                            shown.width() * (width() * devicePixelRatioF() / cover.width()),
                            shown.height() * (height() * devicePixelRatioF() / cover.height()));
        painter.drawPixmap(QRectF(rect()), shown, source);
        return;
    }
    // Reached without a picture, whether it is still loading or cannot be had; only the second
    // case adds the text.
    painter.fillPath(shape, scheme.surfaceContainerHighest);
    if (unavailable())
        ui::drawText(painter, QRectF(rect()), look.textTheme.bodySmall, QStringLiteral("(picture not available)"),
                     Qt::AlignCenter, 1, scheme.onSurfaceVariant);
}

// ---- the list

StaffReportList::StaffReportList(Services &services, QString status, QWidget *parent)
    : QWidget(parent), m_services(services), m_status(std::move(status))
{
    // The status parameter was moved into m_status above, so the member has to be used here.
    setObjectName(QStringLiteral("reports-") + m_status);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
    startDetached(load(), kPlace);
}

// Asks for the reports of this list's status and stores either them or a failure text, then
// rebuilds and emits loaded(). An exception other than ApiException passes through without a
// rebuild or the signal.
QCoro::Task<> StaffReportList::load()
{
    QPointer<StaffReportList> self(this);
    std::optional<QList<AdminReport>> list;
    std::optional<QString> failure;
    try {
        list = co_await m_services.api().adminReports(m_status);
    } catch (const ApiException &error) {
        failure = staff::failureOf(error);
    }
    if (!self)
        co_return;
    // The reports read earlier are kept on failure, but rebuild() shows the error page first until
    // retry() clears m_error.
    if (failure)
        m_error = failure;
    else
        m_reports = std::move(list);
    rebuild();
    Q_EMIT loaded();
}

// Clearing the error first lets rebuild() get past the failure page, to the earlier reports or to
// the ring.
void StaffReportList::retry()
{
    m_error.reset();
    rebuild();
    startDetached(load(), kPlace);
}

// Stays suspended for as long as the detail screen is open. The report comes by value, so the
// screen gets its own copy whatever happens to the list behind it.
QCoro::Task<> StaffReportList::open(AdminReport report)
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<StaffReportList> self(this);
    ui::RouteResult shown = navigator->push(new ReportDetailScreen(m_services, std::move(report)),
                                            {.name = QStringLiteral("report"), .popOnEscape = true, .swipeBack = true});
    co_await shown;
    // The report may have been handled on the detail screen and then no longer belongs in this
    // list, so it is read again. This happens after each return, even if nothing was done there.
    if (self)
        co_await load();
}

void StaffReportList::rebuild()
{
    ui::clearLayout(layout(), ui::Dropped::hiddenLater);
    QPointer<StaffReportList> self(this);
    if (m_error) {
        layout()->addWidget(new LoadFailed(*m_error, [self] {
            if (self)
                self->retry();
        }));
        return;
    }
    // An unset m_reports means that nothing has been read yet and shows the ring; a list that was
    // read and is empty shows the sentence below instead.
    if (!m_reports) {
        static_cast<QVBoxLayout *>(layout())->addWidget(new ui::Progress(ui::Progress::Shape::Circular), 0, Qt::AlignCenter);
        return;
    }
    auto *page = new ui::ScrollPage;
    if (m_reports->isEmpty()) {
        auto *none = line(m_status == QLatin1String("open") ? QStringLiteral("No open reports 🎉") : QStringLiteral("Nothing handled yet"),
                          ui::Text::Role::bodyLarge, 1);
        none->setObjectName(QStringLiteral("reports-none"));
        none->setAlignment(Qt::AlignCenter);
        page->setCentred(true);
        page->addSection(none);
    }
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < m_reports->size(); ++i) {
        const AdminReport &report = m_reports->at(i);
        // An open report whose target has more than one report shows a red flag with the number in
        // place of the time. With a count of 1 the time stays; with 3 the flag reads 3.
        const bool flagged = report.reportsOnTarget > 1 && report.status == QLatin1String("open");
        const QString icon = report.targetType == QLatin1String("message") ? QStringLiteral("chat_bubble")
                             : report.targetType == QLatin1String("chat")  ? QStringLiteral("group")
                                                                           : QStringLiteral("person");
        auto *row = new ui::ListRow({.title = reportRowTitle(report),
                                     .subtitle = reportRowLines(report).join(QLatin1Char('\n')),
                                     .trailing = flagged ? QString() : listTime(report.createdAt),
                                     .subtitleLines = 3});
        row->setObjectName(QStringLiteral("report-") + QString::number(report.id));
        if (flagged) {
            auto *flag = new QWidget;
            flag->setObjectName(QStringLiteral("report-flag"));
            auto *flagRow = new QHBoxLayout(flag);
            flagRow->setContentsMargins(0, 0, 0, 0);
            flagRow->setSpacing(2);
            auto *mark = new ui::Icon(QStringLiteral("flag"), 20);
            mark->setColorRole(&theme::ColorScheme::error);
            flagRow->addWidget(mark);
            ui::Text *count = line(QString::number(report.reportsOnTarget), ui::Text::Role::labelLarge, 1);
            count->setObjectName(QStringLiteral("report-flag-count"));
            count->setColorRole(&theme::ColorScheme::error);
            flagRow->addWidget(count);
            row->setTrailingWidget(flag);
        }
        // The handler holds a copy of the report, since the next load replaces m_reports and a
        // reference into it would dangle.
        connect(row, &ui::Control::clicked, this, [self, report] {
            if (self)
                startDetached(self->open(report), kPlace);
        });
        // Dividers go between rows only, so there is none above the first.
        if (i > 0)
            column->addWidget(new ui::Divider);
        // The target's kind in a round badge leads the row.
        auto *line = new QWidget;
        // From here to the end of the loop body the name line means this widget and hides the
        // line() helper, so the helper can only be called further up.
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(8, 0, 0, 0);
        lineRow->setSpacing(0);
        // A press on the badge opens the report as one on the row does.
        auto *badgeTap = new ui::Control;
        badgeTap->setObjectName(QStringLiteral("report-badge"));
        // The badge does the same as its row, so it is kept out of the keyboard order and a row is
        // not stopped at twice.
        badgeTap->setFocusPolicy(Qt::NoFocus);
        badgeTap->setFixedSize(40, 40);
        auto *badge = new IconDisc(icon, 40, 22, 0.12, std::nullopt, badgeTap);
        // The disc covers the whole control, so it must let mouse presses through for the control
        // to receive them.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The press is forwarded to the row, so that only the row's handler opens the report.
        connect(badgeTap, &ui::Control::clicked, row, &ui::Control::click);
        lineRow->addWidget(badgeTap, 0, Qt::AlignVCenter);
        lineRow->addWidget(row, 1);
        column->addWidget(line);
    }
    // For an empty list the rows widget was never given a parent, so nothing else would free it.
    if (!m_reports->isEmpty())
        page->addSection(rows);
    else
        delete rows;
    layout()->addWidget(page);
    // As in the overview, the inner coroutine takes its values as parameters, because captures
    // would end with the temporary closure. The callback also runs when the list is already gone.
    new ui::PullToRefresh(page->scrollArea(), [self](std::function<void()> done) {
        startDetached([](QPointer<StaffReportList> list, std::function<void()> finished) -> QCoro::Task<> {
            if (list)
                co_await list->load();
            finished();
        }(self, std::move(done)), kPlace);
    });
}

// ---- one report

ReportDetailScreen::ReportDetailScreen(Services &services, AdminReport report, QWidget *parent)
    : QWidget(parent), m_services(services), m_report(std::move(report))
{
    setObjectName(QStringLiteral("report-detail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(QStringLiteral("Report #") + QString::number(m_report.id), this);
    bar->setBackLeaving(this);
    column->addWidget(bar);
    auto *page = new ui::ScrollPage(this);
    page->setPageMargins(QMarginsF(16, 16, 16, 16));
    // Only the contents of this widget are replaced by rebuild(); the bar and the scroll page
    // around it stay.
    m_body = new QWidget;
    auto *rows = new QVBoxLayout(m_body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    page->addSection(m_body);
    column->addWidget(page, 1);
    rebuild();
}

// Fills the whole area with the surface colour, so that the screen has an opaque ground of its own
// when it lies over the list.
void ReportDetailScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::schemeOf(this).surface);
}

void ReportDetailScreen::notice(const QString &text)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice({.text = text, .duration = 4s, .from = this});
}

// Builds the report from top to bottom: reason, reporter, target and evidence, then the last
// section. That section is the outcome for a handled report, a ring while an action runs, or the
// action buttons, and the first two return early.
void ReportDetailScreen::rebuild()
{
    auto *rows = static_cast<QVBoxLayout *>(m_body->layout());
    ui::clearLayout(rows, ui::Dropped::hiddenLater);
    const AdminReport &r = m_report;
    ui::Text *headline = line(reportReasonLabel(r.reason) + QStringLiteral(" · ") + r.targetType, ui::Text::Role::titleMedium);
    headline->setObjectName(QStringLiteral("report-headline"));
    rows->addWidget(headline);
    if (!r.comment.isEmpty())
        rows->addWidget(line(QStringLiteral("\"") + r.comment + QStringLiteral("\"")));
    QString by = QStringLiteral("Reported by ") + (r.reporter ? r.reporter->displayName() : QStringLiteral("unknown"))
        + QStringLiteral(" · ") + chat::dayLabel(r.createdAt) + QStringLiteral(" ") + clock12(r.createdAt);
    // The number is named from 2 up: 1 would only count this report itself, while 3 adds "3 open
    // reports on this".
    if (r.reportsOnTarget >= 2)
        by += QStringLiteral(" · ") + QString::number(r.reportsOnTarget) + QStringLiteral(" open reports on this");
    ui::Text *reported = line(by, ui::Text::Role::bodySmall);
    reported->setObjectName(QStringLiteral("report-by"));
    reported->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    rows->addWidget(reported);
    rows->addWidget(new ui::Divider);
    // Depends on the user being known and not on the kind of report, so a report on a message
    // shows this row too.
    if (r.targetUser) {
        QStringList parts;
        if (r.targetUser->username && !r.targetUser->username->isEmpty())
            parts << QStringLiteral("@") + *r.targetUser->username;
        parts << QStringLiteral("id ") + QString::number(r.targetUser->id);
        if (r.targetUserBanned)
            parts << QStringLiteral("BANNED");
        // The person's own avatar leads the row.
        auto *personBox = new QWidget;
        auto *personRow = new QHBoxLayout(personBox);
        personRow->setContentsMargins(8, 0, 0, 0);
        personRow->setSpacing(0);
        auto *avatar = new widgets::Avatar(r.targetUser->displayName(), r.targetUser->photoUrl, 20);
        avatar->setObjectName(QStringLiteral("report-user-avatar"));
        avatar->setPhotos(&m_services.photos());
        avatar->setFixedSize(40, 40);
        personRow->addWidget(avatar, 0, Qt::AlignVCenter);
        auto *person = new ui::ListRow({.title = r.targetUser->displayName(), .subtitle = parts.join(QStringLiteral(" · "))});
        person->setObjectName(QStringLiteral("report-user"));
        personRow->addWidget(person, 1);
        rows->addWidget(personBox);
    }
    // The type and username come from the evidence and are left out when missing; the title and
    // the suspended mark come from the report itself.
    if (r.targetChatTitle) {
        QStringList parts;
        const QString type = r.evidence.value(QLatin1String("type")).toString();
        if (!type.isEmpty())
            parts << type;
        const QString username = r.evidence.value(QLatin1String("username")).toString();
        if (!username.isEmpty())
            parts << QStringLiteral("@") + username;
        if (r.targetChatSuspended)
            parts << QStringLiteral("SUSPENDED");
        auto *chat = new ui::ListRow({.icon = QStringLiteral("group"), .title = *r.targetChatTitle,
                                      .subtitle = parts.join(QStringLiteral(" · "))});
        chat->setObjectName(QStringLiteral("report-chat"));
        rows->addWidget(chat);
    }
    // For a message report the evidence object is the message itself, so it goes to the card
    // whole.
    if (r.targetType == QLatin1String("message"))
        rows->addWidget(evidenceCard(m_services.photos(), r.evidence));
    if (r.targetType == QLatin1String("user")) {
        const QString bio = r.evidence.value(QLatin1String("bio")).toString();
        if (!bio.isEmpty())
            rows->addWidget(line(QStringLiteral("Bio: ") + bio));
    }
    // A missing or wrongly typed key reads as an empty array, and the heading is then left out as
    // well.
    const QJsonArray recent = r.evidence.value(QLatin1String("recent_messages")).toArray();
    if (!recent.isEmpty()) {
        rows->addWidget(line(QStringLiteral("Recent messages"), ui::Text::Role::titleSmall, 1));
        for (const QJsonValue &message : recent)
            rows->addWidget(evidenceCard(m_services.photos(), message.toObject()));
    }
    rows->addWidget(new ui::Divider);
    // The action and note come from the stored report, so a report handled earlier and one handled
    // just now on this screen look the same.
    if (r.status != QLatin1String("open")) {
        QString handled = QStringLiteral("Handled: ") + r.action.value_or(QString());
        if (r.note && !r.note->isEmpty())
            handled += QStringLiteral(" — ") + *r.note;
        ui::Text *done = line(handled);
        done->setObjectName(QStringLiteral("report-handled"));
        rows->addWidget(done);
        return;
    }
    // The ring takes the place of the buttons, so no second action can be started from here while
    // one is running.
    if (m_busy) {
        rows->addWidget(new ui::Progress(ui::Progress::Shape::Circular), 0, Qt::AlignCenter);
        return;
    }
    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("report-actions"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPointer<ReportDetailScreen> self(this);
    for (const QString &action : reportActions(r)) {
        // Banning and suspending stand out as filled buttons in the error colour; dismissing and
        // deleting a message stay outlined.
        const bool danger = action == QLatin1String("ban_user") || action == QLatin1String("suspend_chat");
        // The last branch stands for suspend_chat. A new code in reportActions() needs its own
        // label here and its own question in act(), or it would be shown as suspending a chat.
        const QString label = action == QLatin1String("dismiss")          ? QStringLiteral("Dismiss")
                              : action == QLatin1String("delete_message") ? QStringLiteral("Delete message")
                              : action == QLatin1String("ban_user")       ? QStringLiteral("Ban user")
                                                                          : QStringLiteral("Suspend chat");
        auto *button = new ui::Button(danger ? ui::Button::Kind::Filled : ui::Button::Kind::Outlined, label);
        button->setObjectName(QStringLiteral("report-") + action);
        button->setMinimumHeight(44);
        if (danger) {
            const theme::ColorScheme scheme = ui::schemeOf(this);
            theme::ButtonStyle style = theme::Buttons::filled(scheme, theme::themeOf(this).textTheme);
            style.fill = scheme.error;
            style.foreground = scheme.onError;
            button->setStyle(style);
        }
        // The action is captured by value because the loop variable is gone by the time of the
        // click.
        connect(button, &ui::Control::clicked, this, [self, action] {
            if (self)
                startDetached(self->act(action), kPlace);
        });
        row->addWidget(button);
    }
    row->addStretch();
    rows->addWidget(buttons);
}

// Runs one action: ask, mark as busy, send, then show the outcome. The code is taken by value
// because the button that started it is dropped by the rebuild() halfway through.
QCoro::Task<> ReportDetailScreen::act(QString action)
{
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator || m_busy)
        co_return;
    // This reference is used only to word the question. Nothing reads it after the first wait,
    // when the screen and its report may be gone.
    const AdminReport &r = m_report;
    ui::TextPromptOptions prompt;
    prompt.title = action == QLatin1String("dismiss")          ? QStringLiteral("Dismiss this report?")
                   : action == QLatin1String("delete_message") ? QStringLiteral("Delete this message for everyone?")
                   : action == QLatin1String("ban_user")
                       ? QStringLiteral("Ban ") + (r.targetUser ? r.targetUser->displayName() : QStringLiteral("this person"))
                             + QStringLiteral("? They are signed out everywhere.")
                       : QStringLiteral("Take down «") + r.targetChatTitle.value_or(QString()) + QStringLiteral("» for everyone?");
    prompt.label = QStringLiteral("Note (optional)");
    prompt.confirm = QStringLiteral("Confirm");
    QPointer<ReportDetailScreen> self(this);
    ui::RouteResult asked = ui::showTextPrompt(*navigator, prompt);
    const std::optional<QVariant> answer = co_await asked;
    // No answer means the question was closed without confirming, and nothing is sent. An empty
    // note is still an answer and goes on.
    if (!self || !answer)
        co_return;
    const QString note = answer->toString().trimmed();
    // Set only after the confirmation, so cancelling leaves the buttons as they were.
    m_busy = true;
    rebuild();
    const qint64 reportId = m_report.id;
    std::optional<AdminReport> resolved;
    std::optional<QString> failure;
    try {
        resolved = co_await m_services.api().resolveReport(reportId, action, note);
    } catch (const ApiException &error) {
        failure = staff::failureOf(error);
    } catch (...) {
        // Other exceptions are passed on, but the busy state has to end first, or the ring would
        // stay in place of the buttons.
        if (self) {
            self->m_busy = false;
            self->rebuild();
        }
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    // The service's version replaces the held report, and once its status is no longer open
    // rebuild() shows the outcome instead of buttons. After a failure the old report stays and its
    // buttons return for another try.
    if (resolved)
        m_report = std::move(*resolved);
    rebuild();
    notice(failure ? *failure : QStringLiteral("Done"));
}

} // namespace quillmar
