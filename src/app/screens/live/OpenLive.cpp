/*
 * Takes the user from a chat into its live. openLive either asks for a title and kind through the
 * start sheet and starts a live, or asks the service for the running one; every refusal or failure
 * on that way ends in a short snack bar notice. The sheet hands its answer back by popping its own
 * route with a LiveStart in a QVariant, which askLiveStart unpacks. Since the task is suspended at
 * the sheet and at the service call, the calling widget is held in a QPointer and tested again
 * afterwards.
 */
#include "screens/live/OpenLive.h"

#include "api/ApiClient.h"
#include "api/FailureText.h"
#include "screens/live/LiveScreen.h"
#include "startup/Services.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Choice.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::live {

namespace {

const QColor kLiveRed(0xE5, 0x48, 0x4D);

// Shows `text` in the snack bar host found from `context`. Callers reach this after a suspension,
// so a widget destroyed meanwhile, or one without a host, drops the notice quietly.
void notify(const QPointer<QWidget> &context, const QString &text)
{
    if (!context)
        return;
    if (ui::SnackBarHost *host = ui::SnackBarHost::of(context))
        host->show({.text = text});
}

// The sheet's column: headline, what the live is for its kind, the title, the kind, "Go live".
class StartSheet : public QWidget {
public:
    explicit StartSheet(const Chat &chat)
    {
        setObjectName(QStringLiteral("live-start-sheet"));
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(12);

        auto *headline = new ui::Text(QStringLiteral("Go live in ") + chat.displayName(), ui::Text::Role::titleMedium, this);
        headline->setWeight(700);
        headline->setMaxLines(2);
        column->addWidget(headline);
        auto *line = new ui::Text(chat.isChannel()
                                      ? QStringLiteral("Subscribers can watch and listen. Only admins you allowed can be on camera.")
                                      : QStringLiteral("Everyone in the group can join. Members can turn on their microphone and camera too."),
                                  ui::Text::Role::bodyMedium, this);
        line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        line->setMaxLines(0);
        column->addWidget(line);

        m_title = new ui::TextField(this);
        m_title->setObjectName(QStringLiteral("live-title-field"));
        m_title->setLabel(QStringLiteral("What is it about? (optional)"));
        m_title->lineEdit()->setMaxLength(64);
        m_title->lineEdit()->setInputMethodHints(Qt::ImhNone); // sentences capitalised: the default
        column->addWidget(m_title);

        m_kind = new ui::SegmentedChoice({QStringLiteral("With video"), QStringLiteral("Sound only")}, this);
        m_kind->setIcons({QStringLiteral("videocam"), QStringLiteral("mic")});
        m_kind->setObjectName(QStringLiteral("live-kind"));
        column->addWidget(m_kind);

        m_go = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Go live"), this);
        m_go->setObjectName(QStringLiteral("live-go"));
        m_go->setIcon(QStringLiteral("podcasts"));
        // The theme's filled style is the base, and only the fill, the foreground and the minimum
        // width are replaced, so the rest still follows the theme.
        theme::ButtonStyle style = theme::Buttons::filled(theme.scheme, theme.textTheme);
        style.fill = kLiveRed;
        style.foreground = Qt::white;
        style.minimumSize.setWidth(-1);
        m_go->setStyle(style);
        column->addWidget(m_go);
        // The button and submitting the title field share one way out, so both read the title and
        // the kind at that moment.
        connect(m_go, &ui::Control::clicked, this, &StartSheet::finish);
        connect(m_title, &ui::TextField::submitted, this, &StartSheet::finish);
        setFocusProxy(m_title);
    }

    // The height the column needs at the sheet's width (the wrapped lines included).
    QSize sizeHint() const override
    {
        // The width is the navigator's, at most 640, and 480 when there is no navigator: a 1000
        // wide window gives 640, a 390 wide one gives 390. The height is then asked for exactly
        // that width, because the wrapped text grows taller as the sheet narrows.
        const ui::Navigator *navigator = ui::Navigator::of(this);
        const int width = std::min(navigator ? navigator->width() : 480, 640);
        return {width, layout()->heightForWidth(width)};
    }

private:
    // Pops the route that holds this sheet, with the choice as its result. Without a navigator or
    // a route there is nobody to answer, so nothing happens.
    void finish()
    {
        ui::Navigator *navigator = ui::Navigator::of(this);
        ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
        if (!route)
            return;
        // Index 0 is "With video", the first entry given to the SegmentedChoice; reordering those
        // entries would turn the meaning of `video` around.
        const LiveStart chosen{.title = m_title->text().trimmed(), .video = m_kind->selected() == 0};
        route->pop(QVariant::fromValue(chosen));
    }

    ui::TextField *m_title;
    ui::SegmentedChoice *m_kind;
    ui::Button *m_go;
};

} // namespace

QWidget *startSheetContent(const Chat &chat)
{
    return new StartSheet(chat);
}

// Shows the sheet and waits for its route to close. A missing context, navigator or chat gives
// nullopt without showing anything.
QCoro::Task<std::optional<LiveStart>> askLiveStart(QWidget *context, ChatPtr chat)
{
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator || !chat)
        co_return std::nullopt;
    ui::SheetOptions options;
    options.maxHeightFraction = 1.0;
    const std::optional<QVariant> picked = co_await ui::showBottomSheet(*navigator, startSheetContent(*chat), options);
    // A sheet closed without a LiveStart, whether it has no result or one of another type, counts
    // as dismissed.
    if (!picked || !picked->canConvert<LiveStart>())
        co_return std::nullopt;
    co_return picked->value<LiveStart>();
}

QCoro::Task<> openLive(Services &services, QWidget *context, ChatPtr chat, bool start)
{
    if (!context || !chat)
        co_return;
    // `context` may be destroyed during any co_await below, so from here on the guarded pointer is
    // what gets tested and used.
    QPointer<QWidget> place(context);
    std::optional<LiveInfo> info;
    try {
        if (start) {
            const std::optional<LiveStart> chosen = co_await askLiveStart(context, chat);
            // A dismissed sheet ends the task without a notice and before any live is started.
            if (!chosen || !place)
                co_return;
            info = co_await services.api().liveStart(chat->id, chosen->title, chosen->video);
        } else {
            info = co_await services.api().liveState(chat->id);
        }
    } catch (const ApiException &error) {
        // Status 0 is worded as a service that was not reached. The one error code with its own
        // sentence is tested next, and the remaining errors go through failureText.
        if (error.status == 0)
            notify(place, unreachedFailureText(QStringLiteral("open the live")));
        else if (error.code == QLatin1String("live_not_set_up"))
            notify(place, QStringLiteral("Live is not switched on for Quillmar yet."));
        else
            notify(place, failureText(error, QStringLiteral("open the live")));
        co_return;
    } catch (const std::exception &) {
        notify(place, unreachedFailureText(QStringLiteral("open the live")));
        co_return;
    }
    if (!place)
        co_return;
    // A live that ended between the tap and the answer lands here, as does an answer without any
    // live.
    if (!info || !info->joinable()) {
        notify(place, LiveScreen::kEndedText);
        co_return;
    }
    ui::Navigator *root = ui::Navigator::rootOf(place);
    if (!root)
        co_return;
    auto *screen = new LiveScreen(services, chat, *info);
    ui::PageOptions page;
    page.name = QStringLiteral("live");
    page.fullscreenDialog = true;
    page.popOnEscape = true; // Escape leaves as the back action does
    // Waiting on the push keeps this task alive until the live screen's route has closed, so a
    // caller can await the whole visit.
    co_await root->push(screen, page);
}

} // namespace quillmar::live
