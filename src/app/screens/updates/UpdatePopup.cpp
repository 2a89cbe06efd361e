/*
 * Offers a new version of the app in a dialog, starts the update and tells the user how to finish
 * it. UpdatePopupHost listens to AppUpdates and, once the popup is due, schedules
 * showUpdatePopup() on the next turn of the event loop. UpdatePopup redraws its whole body from
 * AppUpdates and its own started and failed flags, after each change signal and after each attempt
 * that leaves it open. openUpdate() does the same job without the dialog, reporting by notices.
 * The waits can outlast the widgets, so the coroutines hold weak pointers and check them before
 * touching a widget again.
 */
#include "screens/updates/UpdatePopup.h"

#include "platform/Platform.h"
#include "state/AppUpdates.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::updates {

namespace {

const QString kPlace = QStringLiteral("UpdatePopup");
const QString kStoreFailed = QStringLiteral("Couldn't open Google Play. Search for Quillmar there.");

// The logo at 68 × 68 with corners of 18.
class Logo : public QWidget {
public:
    Logo()
    {
        // The picture is painted, not a label, so the name is what a screen reader has to go by.
        setFixedSize(68, 68);
        setAccessibleName(QStringLiteral("Quillmar"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Loaded at the first paint and then shared by later logos; a QPixmap can't be made before
        // the GUI application exists.
        static const QPixmap picture(QStringLiteral(":/assets/brand/logo.png"));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        painter.setClipPath(shape);
        // If the resource can't be loaded, the same rounded shape is filled with the primary
        // colour, so the layout stays as it is.
        if (picture.isNull())
            painter.fillPath(shape, ui::schemeOf(this).primary);
        else
            painter.drawPixmap(QRectF(rect()), picture, QRectF(picture.rect()));
    }
};

// A number in a small tinted circle.
class StepNumber : public QWidget {
public:
    explicit StepNumber(int number) : m_number(number) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::ColorScheme &scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primaryContainer);
        painter.drawEllipse(QRectF(rect()));
        ui::drawText(painter, QRectF(rect()), ui::lookOf(this).textTheme.labelMedium.withColor(scheme.onPrimaryContainer),
                     QString::number(m_number), Qt::AlignCenter);
    }

private:
    int m_number;
};

// Comes back without a parent; the layout it is added to gives it one.
ui::Text *centred(const QString &text, ui::Text::Role role)
{
    auto *label = new ui::Text(text, role);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setMaxLines(0);
    return label;
}

ui::Text *heading(const QString &text)
{
    // Section headings are small, in the primary colour.
    auto *label = new ui::Text(text, ui::Text::Role::titleSmall);
    label->setWeight(600);
    label->setColorRole(&theme::ColorScheme::primary);
    return label;
}

// Takes over `lead`, an icon or a step number, and pins it to the top so that it stays beside the
// first line when the words wrap. The words get all the remaining width.
QWidget *pointRow(QWidget *lead, const QString &text, int maxLines)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(lead, 0, Qt::AlignTop);
    auto *words = new ui::Text(text, ui::Text::Role::bodyMedium);
    words->setMaxLines(maxLines);
    words->setObjectName(QStringLiteral("update-point"));
    layout->addWidget(words, 1);
    return row;
}

QWidget *iconRow(const QString &icon, const QString &text, int maxLines)
{
    auto *mark = new ui::Icon(icon, 22);
    mark->setColorRole(&theme::ColorScheme::primary);
    return pointRow(mark, text, maxLines);
}

} // namespace

// Starts the update and reports in `place`'s notice host. A failure is told for 4 seconds and a
// download begun off the desktop for 8; a store page that opened needs no words. With a null
// `place`, or one destroyed during the wait, the update is still opened but nothing is said.
QCoro::Task<> openUpdate(QWidget *place, AppUpdates &updates)
{
    QPointer<QWidget> where(place);
    // Read before the wait, so that the message fits the way the update was actually opened.
    const bool viaStore = updates.viaStore();
    const bool opened = co_await updates.open();
    if (!where)
        co_return;
    if (!opened)
        widgets::say(where, viaStore ? kStoreFailed : QStringLiteral("Couldn't start the download."), std::chrono::seconds(4));
    else if (!viaStore && !isDesktop())
        // On the desktop the browser shows the download page: nothing more to say.
        widgets::say(where, QStringLiteral("Downloading the new version. Open the downloaded file to install it; your chats stay."),
                     std::chrono::seconds(8));
}

// Ends without showing anything when `place` is null or has no root navigator. Otherwise it waits
// for the dialog's result, which lets showWhenDue() treat the popup as up until this returns.
// `updates` must outlive the popup, which keeps a reference to it.
QCoro::Task<> showUpdatePopup(QWidget *place, AppUpdates &updates)
{
    ui::Navigator *navigator = place ? ui::Navigator::rootOf(place) : nullptr;
    if (!navigator)
        co_return;
    auto *popup = new UpdatePopup(updates);
    ui::RouteResult shown = ui::showDialog(*navigator, popup, false);
    co_await shown;
}

UpdatePopup::UpdatePopup(AppUpdates &updates, QWidget *parent) : QWidget(parent), m_updates(updates)
{
    setObjectName(QStringLiteral("update-popup"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    // The buttons are made once and kept through every rebuild, so their connections hold;
    // rebuild() gives them their labels.
    m_updateNow = new ui::Button(ui::Button::Kind::Filled, QString());
    m_updateNow->setObjectName(QStringLiteral("update-now"));
    m_updateNow->setFixedHeight(50);
    m_later = new ui::Button(ui::Button::Kind::Text, QString());
    m_later->setObjectName(QStringLiteral("update-later"));
    m_later->setFixedHeight(44);
    connect(m_updateNow, &ui::Control::clicked, this, [this] { startDetached(runUpdate(), kPlace); });
    connect(m_later, &ui::Control::clicked, this, &UpdatePopup::close);
    connect(&m_updates, &AppUpdates::changed, this, &UpdatePopup::rebuild);
    // Comes last, because it needs the column and both buttons.
    rebuild();
}

// Replaces the body instead of editing it, so no row of an earlier state can linger. It relies on
// the constructor having installed a QVBoxLayout, which the static_cast takes for granted.
void UpdatePopup::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (m_body) {
        column->removeWidget(m_body);
        // Deleted from the event loop, not on the spot. It has already left the column, and m_body
        // is about to point to the new one, so texts() doesn't see the old labels.
        m_body->deleteLater();
    }
    // Both buttons leave the column so that they can be added again below the new body.
    column->removeWidget(m_updateNow);
    column->removeWidget(m_later);

    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    const QString name = m_updates.newVersion().value_or(QString());
    // Carries its own leading space, so with no version known the sentence still reads "Version is
    // ready" without a double gap.
    const QString spaced = name.isEmpty() ? QString() : QStringLiteral(" ") + name;
    body->addWidget(new Logo, 0, Qt::AlignHCenter);
    body->addSpacing(6);
    ui::Text *title = centred(m_started ? QStringLiteral("Downloading Quillmar") + spaced : QStringLiteral("Update Quillmar"),
                              ui::Text::Role::titleLarge);
    title->setWeight(600);
    title->setObjectName(QStringLiteral("update-popup-title"));
    body->addWidget(title);
    ui::Text *text = centred(m_started ? QStringLiteral("When it has downloaded, tap it (or open it from your notifications) and choose Install.")
                                       : QStringLiteral("Version") + spaced
                                             + QStringLiteral(" is ready. Your chats, settings and login stay as they are."),
                             ui::Text::Role::bodyMedium);
    text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    body->addWidget(text);

    // The list helps with deciding, so it goes once the download has started. Of five entries the
    // first three are shown; mid() copes with fewer.
    if (!m_started && !m_updates.whatsNew().isEmpty()) {
        body->addSpacing(6);
        body->addWidget(heading(QStringLiteral("What's new")));
        for (const QString &entry : m_updates.whatsNew().mid(0, 3))
            body->addWidget(iconRow(QStringLiteral("check_circle"), entry, 3));
    }
    body->addSpacing(6);
    body->addWidget(heading(m_started ? QStringLiteral("To finish") : QStringLiteral("How it works")));
    if (m_updates.viaStore()) {
        body->addWidget(iconRow(QStringLiteral("shop"), QStringLiteral("Google Play downloads it and installs it for you."), 0));
    } else {
        // Counting while adding keeps the numbers unbroken: 1 to 3 before the download, and 1 and
        // 2 afterwards, when the first step is left out.
        int number = 1;
        if (!m_started)
            body->addWidget(pointRow(new StepNumber(number++), QStringLiteral("Tap Update now. The new version downloads."), 0));
        body->addWidget(pointRow(new StepNumber(number++),
                                 QStringLiteral("Open it and tap Install. The first time, Android may ask you to allow your "
                                                "browser: turn on “Allow from this source”, go back, and tap Install."),
                                 0));
        body->addWidget(pointRow(new StepNumber(number++),
                                 QStringLiteral("Quillmar opens again with everything where you left it."), 0));
    }
    if (m_failed) {
        ui::Text *failure = centred(m_updates.viaStore() ? kStoreFailed
                                                         : QStringLiteral("Couldn't start the download. Check your connection and try again."),
                                    ui::Text::Role::bodyMedium);
        failure->setColorRole(&theme::ColorScheme::error);
        failure->setObjectName(QStringLiteral("update-popup-failure"));
        body->addWidget(failure);
    }
    column->addWidget(m_body);
    column->addSpacing(16);
    m_updateNow->setLabel(m_started ? QStringLiteral("Download again") : QStringLiteral("Update now"));
    m_later->setLabel(m_started ? QStringLiteral("Done") : QStringLiteral("Later"));
    column->addWidget(m_updateNow);
    column->addWidget(m_later);
    updateGeometry();
}

// Searches the body at any depth, so words inside the rows are included. Step numbers are not,
// since they are painted rather than held in a ui::Text. The two button labels come last.
QStringList UpdatePopup::texts() const
{
    QStringList shown;
    for (const ui::Text *text : m_body->findChildren<ui::Text *>())
        shown << text->text();
    shown << m_updateNow->label() << m_later->label();
    return shown;
}

// A store page that opened closes the popup, since the store does the rest. A started download
// keeps it open with the steps to finish, and a failure brings back the first wording with an
// error line.
QCoro::Task<> UpdatePopup::runUpdate()
{
    // Ignores further taps while an attempt is still being waited for.
    if (m_running)
        co_return;
    m_running = true;
    QPointer<UpdatePopup> self(this);
    const bool opened = co_await m_updates.open();
    // The popup may have been closed and destroyed during the wait, so this check must come before
    // any member is used.
    if (!self)
        co_return;
    m_running = false;
    if (opened && m_updates.viaStore()) {
        close();
        co_return;
    }
    // One result sets both flags, so after an attempt exactly one of them is true.
    m_started = opened;
    m_failed = !opened;
    rebuild();
}

// Serves both the second button and a successful store opening. Without a navigator or a route for
// this popup it does nothing.
void UpdatePopup::close()
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop();
}

QSize UpdatePopup::sizeHint() const
{
    const int width = kMaxWidth;
    return {width, heightForWidth(width)};
}

// Measures at no more than kMaxWidth: when offered more, the popup reports the height it has at
// that width.
int UpdatePopup::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(std::min(width, kMaxWidth)) : 0;
}

// Takes no room on the screen; it is there as the place in the widget tree from which the dialog's
// navigator is found. It checks once at construction, because an offer may have come in before it
// was connected.
UpdatePopupHost::UpdatePopupHost(AppUpdates &updates, QWidget *parent) : QWidget(parent), m_updates(updates)
{
    setObjectName(QStringLiteral("update-popup-host"));
    setFixedSize(0, 0);
    connect(&m_updates, &AppUpdates::changed, this, &UpdatePopupHost::consider);
    consider();
}

// The build comparison is strict: with a prompt build of 120, build 119 gets the popup and build
// 120 doesn't.
bool UpdatePopupHost::wanted() const
{
    return m_updates.offered() && m_updates.thisBuild() < m_updates.promptBuild() && !m_updates.popupDone();
}

void UpdatePopupHost::consider()
{
    // m_scheduled covers both the wait for the timer and the time the dialog is up, so change
    // signals arriving meanwhile don't open a second popup.
    if (!wanted() || m_scheduled)
        return;
    m_scheduled = true;
    // After the frame: the host must still be in place (a deleted host's timer never fires).
    QTimer::singleShot(0, this, [this] { startDetached(showWhenDue(), kPlace); });
}

QCoro::Task<> UpdatePopupHost::showWhenDue()
{
    QPointer<UpdatePopupHost> self(this);
    // The offer may have changed since the popup was scheduled.
    if (wanted()) {
        // Reported before the dialog goes up, not after it closes, so the call is made even if the
        // host is destroyed while the dialog is open.
        m_updates.popupShown();
        co_await showUpdatePopup(this, m_updates);
    }
    // The host may be gone by now. If it isn't, the flag is cleared even when nothing was shown,
    // so that a later change can schedule the popup again.
    if (self)
        m_scheduled = false;
}

} // namespace quillmar::updates
