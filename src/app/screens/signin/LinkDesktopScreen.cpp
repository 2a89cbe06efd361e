/*
 * Scans a computer's sign-in code with the camera and lets the user approve that computer. Camera
 * frames go both to the preview and to the scanner, whose results arrive in seen(). The first code
 * that holds a login token sets m_handling, stops the camera and starts handle(), which waits for
 * approveDesktopSignIn() to look up the computer, ask the user and approve. Approval closes the
 * page with true; anything else that returns false clears m_handling and restarts the camera. The
 * show and hide events leave the camera alone while a code is being handled.
 */
#include "screens/signin/LinkDesktopScreen.h"

#include "api/FailureText.h"
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "media/QrScanner.h"
#include "platform/CameraFeed.h"
#include "screens/signin/WrappedHeight.h"
#include "ui/Bars.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "util/DesktopLoginLink.h"
#include "util/Detached.h"
#include "widgets/FrameView.h"
#include "widgets/TopNotice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillmar::signin {

namespace {

// A labelled line of the sheet: the label in a column 92 wide, muted; the value beside it.
QWidget *labelledLine(const QString &label, const QString &value)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *name = new ui::Text(label, ui::Text::Role::bodyMedium, line);
    name->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    name->setFixedWidth(92);
    // Aligned to the top so that the label stays level with the first line of a value that wraps.
    row->addWidget(name, 0, Qt::AlignTop);
    auto *shown = new ui::Text(value, ui::Text::Role::bodyMedium, line);
    shown->setMaxLines(0);
    row->addWidget(shown, 1);
    return line;
}

// Leaves out empty parts together with their separator: "A", "" and "B" give "A · B". When every
// part is empty the result is empty, which approveSheet() uses to drop a line.
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral(" · "));
}

// Pops the route (a sheet) that holds `content` with `result`.
void answer(QWidget *content, bool result)
{
    // Looks up the route by its content instead of popping the top one, so a press closes this
    // sheet and no other page. If the route is not found, nothing happens.
    if (ui::Navigator *navigator = ui::Navigator::of(content))
        if (ui::Route *route = navigator->routeOf(content))
            route->pop(QVariant(result));
}

// The window over the camera: a rounded square (0.68 of the shorter side, radius 22) outlined in
// white, everything around it darkened. It takes no input.
class ScanWindow : public QWidget {
public:
    explicit ScanWindow(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("scan-window"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In an area of 400 by 600 the side is 272, which puts the square's corner at 64 from the
        // left and 164 from the top.
        const double side = 0.68 * std::min(width(), height());
        const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
        QPainterPath hole;
        hole.addRoundedRect(square, 22, 22);
        QPainterPath around;
        around.addRect(QRectF(rect()));
        // Cutting the hole out of the full rectangle leaves the camera picture inside the square
        // at full brightness, under a dark layer of about half opacity elsewhere.
        painter.fillPath(around.subtracted(hole), QColor(0, 0, 0, 128));
        painter.setPen(QPen(Qt::white, 2.5));
        painter.drawPath(hole);
    }
};

} // namespace

// Builds the sheet's content without a parent, so the caller has to hand it on to something that
// owns it. The buttons do no signing in themselves; they close the sheet with true or false, and
// approveDesktopSignIn() acts on that.
QWidget *approveSheet(const DesktopAsking &asking)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("approve-desktop"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(14);
    auto *title = new ui::Text(QStringLiteral("Sign in on this computer?"), ui::Text::Role::titleLarge, content);
    title->setMaxLines(0);
    keepWrappedHeight(title);
    column->addWidget(title);
    column->addWidget(labelledLine(QStringLiteral("Computer"), joined({asking.device, asking.platform})));
    // The country is optional; without it the line shows the network address alone, and with
    // neither the whole line is left out.
    const QString where = joined({asking.country.value_or(QString()), asking.ip});
    if (!where.isEmpty())
        column->addWidget(labelledLine(QStringLiteral("Where"), where));
    auto *warning = new ui::Text(QStringLiteral("Only do this for a computer in front of you. Whoever signs in there can "
                                                "read and send your messages. If someone asked you to scan this code, "
                                                "cancel."),
                                 ui::Text::Role::bodyMedium, content);
    warning->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    warning->setMaxLines(0);
    keepWrappedHeight(warning);
    column->addWidget(warning);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Cancel"), content);
    auto *signIn = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Sign in"), content);
    QObject::connect(cancel, &ui::Control::clicked, content, [content] { answer(content, false); });
    QObject::connect(signIn, &ui::Control::clicked, content, [content] { answer(content, true); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(signIn, 1);
    column->addLayout(buttons);
    return content;
}

// Looks up who is asking, shows the sheet, and approves only on a yes. The result is true solely
// when the approval request went through; a failed request, a cancel or a vanished navigator all
// give false. The token is taken by value because it is needed again after the sheet has closed.
QCoro::Task<bool> approveDesktopSignIn(ui::Navigator &navigator, ApiClient &api, QString token)
{
    // The navigator can be destroyed during any of the three waits below, so it is reached through
    // this pointer and tested after each.
    QPointer<ui::Navigator> context(&navigator);
    DesktopAsking asking;
    try {
        // Fetching the details comes before the question, so the user sees which computer is
        // asking before deciding. A code the server refuses ends here, and no sheet opens.
        asking = co_await api.desktopQrInfo(token);
    } catch (const ApiException &error) {
        if (context)
            widgets::say(context, failureText(error, QStringLiteral("check that code"), QStringLiteral(".")));
        co_return false;
    }
    if (!context)
        co_return false;
    ui::SheetOptions options;
    options.showHandle = true;
    const std::optional<QVariant> choice = co_await ui::showBottomSheet(*context, approveSheet(asking), options);
    // A sheet dismissed without pressing a button has no value and is treated as Cancel.
    if (!context || !choice || !choice->toBool())
        co_return false;
    try {
        co_await api.approveDesktopQr(token);
    } catch (const ApiException &error) {
        if (context)
            widgets::say(context, failureText(error, QStringLiteral("sign it in"), QStringLiteral(".")));
        co_return false;
    }
    // Just the notice depends on the navigator. The computer has been approved by now, so the
    // result is true even if there is nowhere left to show it.
    if (context)
        widgets::say(context, QStringLiteral("Signed in on ") + asking.device);
    co_return true;
}

// ---- LinkDesktopScreen

LinkDesktopScreen::LinkDesktopScreen(ApiClient &api, std::unique_ptr<CameraFeed> camera, QWidget *parent)
    : QWidget(parent), m_api(api), m_camera(std::move(camera))
{
    // A black page with white text in either theme: the viewer's dark colours.
    theme::setThemeOverride(this, &theme::viewerTheme());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(QStringLiteral("Link a computer"), this);
    bar->setObjectName(QStringLiteral("link-desktop-bar"));
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    back->setIconColour(Qt::white);
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop(QVariant(false));
    });
    bar->setLeading(back);
    column->addWidget(bar);

    auto *stage = new QWidget(this);
    auto *stageLayout = new QGridLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new widgets::FrameView(stage);
    m_view->setCover(true);
    // The preview and the scanner created further down read the same frame source, which belongs
    // to the camera.
    m_view->setSink(&m_camera->frames());
    stageLayout->addWidget(m_view, 0, 0);
    // Shares grid cell 0,0 with the preview and is created after it, so it lies on top.
    stageLayout->addWidget(new ScanWindow(stage), 0, 0);
    column->addWidget(stage, 1);

    auto *under = new QWidget(this);
    auto *lines = new QVBoxLayout(under);
    lines->setContentsMargins(24, 18, 24, 24);
    lines->setSpacing(8);
    m_line = new ui::Text(QString(), ui::Text::Role::bodyLarge, under);
    m_line->setObjectName(QStringLiteral("link-desktop-message"));
    m_line->setColor(QColor(Qt::white));
    m_line->setMaxLines(0);
    m_line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lines->addWidget(m_line);
    auto *download = new ui::Text(QStringLiteral("Get Quillmar for Windows at ") + webDomain() + QStringLiteral("/desktop"),
                                  ui::Text::Role::bodyMedium, under);
    download->setColor(QColor(255, 255, 255, 178));
    download->setMaxLines(0);
    download->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lines->addWidget(download);
    column->addWidget(under);

    // The scanner is tied to the camera's frame source and must therefore go before the camera
    // does; the destructor sees to that.
    m_scanner = std::make_unique<QrScanner>(m_camera->frames());
    connect(m_scanner.get(), &QrScanner::seen, this, &LinkDesktopScreen::seen);
    connect(m_camera.get(), &CameraFeed::failed, this, [this](const QString &reason) {
        // The camera's own reason takes the place of the instruction under the picture.
        m_message = reason;
        render();
    });
    if (!m_camera->available())
        m_message = kNoCamera;
    // Also needed when no message is set, as the text line was created empty.
    render();
}

// The scanner goes first, while the frames it was given still exist, and then the camera is
// stopped.
LinkDesktopScreen::~LinkDesktopScreen()
{
    m_scanner.reset();
    m_camera->stop();
}

// With no message set, the instruction shows; resetting m_message is thus enough to bring it back
// at the next render().
QString LinkDesktopScreen::shownText() const
{
    return m_message.value_or(kInstruction);
}

void LinkDesktopScreen::render()
{
    m_line->setText(shownText());
}

void LinkDesktopScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While a code is being handled the camera stays off even if the page is shown again; handle()
    // restarts it when the user is to scan once more.
    if (!m_handling && m_camera->available())
        m_camera->start();
}

void LinkDesktopScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // During handling the camera has already been stopped by seen().
    if (!m_handling)
        m_camera->stop();
}

// Receives the codes found by the scanner. An empty list leaves the current message as it is, and
// results that arrive while a code is being handled are dropped.
void LinkDesktopScreen::seen(const QList<std::optional<QString>> &codes)
{
    if (m_handling || codes.isEmpty())
        return;
    for (const std::optional<QString> &code : codes) {
        // An entry can lack text; it is skipped, and the rest of the list is still searched.
        if (!code)
            continue;
        if (std::optional<QString> token = desktopLoginToken(*code)) {
            // Set before the camera stops and the coroutine starts, so a further result for the
            // same code cannot open a second sheet.
            m_handling = true;
            m_camera->stop();
            startDetached(handle(*token), QStringLiteral("LinkDesktopScreen._seen"));
            return;
        }
    }
    // Reached when something was found but none of it held a login token. The camera keeps
    // running, so the user can simply point it at another code.
    m_message = kNotOurs;
    render();
}

// Having no navigator counts as not approved. The page may be closed while the sheet or a request
// is pending, so it is tested before any member is used again.
QCoro::Task<> LinkDesktopScreen::handle(QString token)
{
    QPointer<LinkDesktopScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    bool approved = false;
    if (navigator)
        approved = co_await approveDesktopSignIn(*navigator, m_api, token);
    if (!self)
        co_return;
    if (approved) {
        // Closes this page's own route, found by the widget, so another route on top would not be
        // popped in its place.
        if (ui::Navigator *own = ui::Navigator::of(this))
            if (ui::Route *route = own->routeOf(this))
                route->pop(QVariant(true));
        co_return;
    }
    // Lowered before the camera starts, because seen() ignores results while it is set. The old
    // message goes as well, so the next scan begins with the instruction.
    m_handling = false;
    m_message.reset();
    render();
    // The page is open for another scan, whether the user cancelled or a request failed; the
    // notice for a failure has already been given by approveDesktopSignIn().
    if (m_camera->available())
        m_camera->start();
}

void LinkDesktopScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

} // namespace quillmar::signin
