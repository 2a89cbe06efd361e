/*
 * Builds the plain full-page states shown around the main interface: opening an account, a session
 * error, a failed load and a titled placeholder. They share one vertical column whose opening
 * stretch comes from centredColumn and whose closing stretch the constructor adds last, so the
 * content sits in the middle. Text is painted by RootText, which looks up style and colour at
 * paint time instead of storing them. ErrorScreen is the one page here that refills itself,
 * whenever the session reports a change; the others are laid out once in their constructors.
 * Refreshing and signing out run as detached tasks on the session.
 */
#include "screens/root/RootScreens.h"

#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/Motion.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quillmar {

using widgets::RiseIn;
using widgets::RiseInOptions;
using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("root screens");

// A column centred on the page: stretch, the items, stretch.
QVBoxLayout *centredColumn(QWidget *page)
{
    // Constructing the layout with the page installs it there. Only the leading stretch is added,
    // so the caller must finish with addStretch(1) or the items sink to the bottom.
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    return column;
}

// The alignment keeps an item at its own width. Texts that should wrap across the whole column are
// added with plain addWidget instead.
void addCentred(QVBoxLayout *column, QWidget *item)
{
    column->addWidget(item, 0, Qt::AlignHCenter);
}

// A spinner of a given side and stroke.
class Spinner : public QWidget {
public:
    Spinner(int side, QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(side, side);
        auto *progress = new ui::Progress(ui::Progress::Shape::Circular, this);
        // Needs the fixed size set first, since rect() is read once; as the side can't change
        // afterwards, no layout or resize handling is needed.
        progress->setGeometry(rect());
    }
};

// The cloud-off icon painted in a size and colour role.
class Icon : public QWidget {
public:
    Icon(QString name, int size, QWidget *parent = nullptr) : QWidget(parent), m_name(std::move(name)), m_size(size)
    {
        setFixedSize(size, size);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ui::drawIcon(painter, rect(), m_name, ui::schemeOf(this).onSurfaceVariant, m_size);
    }

private:
    QString m_name;
    int m_size;
};

// Returns at once without waiting for the result, so the session has to outlive the task, whereas
// the page whose button was clicked need not.
void signOut(SessionController &session)
{
    startDetached(session.signOut(), kPlace);
}

} // namespace

// ---- RootText

RootText::RootText(QString text, Role role, bool muted, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_role(role), m_muted(muted)
{
    // Painted text is invisible to assistive tools, hence the accessible name. It reads m_text
    // because the parameter has already been moved from.
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui::followTheme(this);
}

void RootText::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout must be told to measure again; update()
    // alone would repaint within the old bounds.
    updateGeometry();
    update();
}

theme::TextStyle RootText::style() const
{
    const theme::TextTheme &text = ui::lookOf(this).textTheme;
    switch (m_role) {
    case Role::Title:
        return text.titleLarge;
    case Role::Name:
        return text.titleMedium.withWeight(700);
    case Role::Body:
        // Body leaves the switch and takes the style after it, the one with the looser line
        // height.
        break;
    }
    return text.bodyMedium.withLineHeight(1.35);
}

QSize RootText::sizeHint() const
{
    // Measured at a width of 420, so long text asks for several lines rather than one very wide
    // one. Rounding up keeps the last fraction from being cut: 130.2 becomes 131.
    const QSizeF size = ui::textSize(style(), m_text, 420, 0);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

int RootText::heightForWidth(int width) const
{
    // Uses the same style() as paintEvent, so the height fits what is drawn at that width.
    return int(std::ceil(ui::textSize(style(), m_text, width, 0).height()));
}

void RootText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    ui::drawText(painter, rect(), style(), m_text, Qt::AlignHCenter | Qt::AlignTop, 0,
                 m_muted ? scheme.onSurfaceVariant : scheme.onSurface);
}

// ---- LoadingScreen

LoadingScreen::LoadingScreen(const std::optional<SavedAccount> &account, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = centredColumn(this);
    // With no account, or one without a user id, there is nobody to show yet and the page is just
    // a spinner.
    if (!account || !account->userId) {
        addCentred(column, new Spinner(36));
        column->addStretch(1);
        return;
    }
    // The avatar in a ring that spins around it.
    auto *box = new QWidget;
    box->setFixedSize(108, 108);
    auto *ring = new ui::Progress(ui::Progress::Shape::Circular, box);
    ring->setGeometry(box->rect());
    auto *avatar = new widgets::Avatar(account->displayName(), account->photoUrl, 46, box);
    avatar->setPhotos(photos);
    // The avatar's radius is 46 in a box of 108, so it starts at 54 - 46 = 8 and spans 92, leaving
    // 8 on every side for the ring.
    avatar->setGeometry(QRect(QPoint(54 - 46, 54 - 46), QSize(92, 92)));
    addCentred(column, new RiseIn(box, RiseInOptions{.duration = 420ms, .offset = {0, 0}, .scale = 0.7}));
    column->addSpacing(20);
    // The delays stagger the entrance: the name runs from 90 to 410 ms and the line below from 150
    // to 470 ms.
    addCentred(column, new RiseIn(new RootText(account->displayName(), RootText::Role::Name),
                                  RiseInOptions{.delay = 90ms, .duration = 320ms}));
    column->addSpacing(4);
    const QString below = account->username ? QStringLiteral("@") + *account->username
                                            : QStringLiteral("Opening your chats…");
    addCentred(column, new RiseIn(new RootText(below, RootText::Role::Body, true),
                                  RiseInOptions{.delay = 150ms, .duration = 320ms}));
    column->addStretch(1);
}

// ---- ErrorScreen

ErrorScreen::ErrorScreen(SessionController &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_message(new RootText({}, RootText::Role::Body)), m_actions(new QWidget)
{
    QVBoxLayout *column = centredColumn(this);
    addCentred(column, new Icon(QStringLiteral("cloud_off"), 56));
    column->addSpacing(16);
    column->addWidget(m_message);
    column->addSpacing(24);
    addCentred(column, m_actions);
    column->addStretch(1);
    // rebuild() casts this layout to QVBoxLayout without checking, so it must exist, with that
    // type, before the first call.
    new QVBoxLayout(m_actions);
    m_actions->layout()->setContentsMargins(0, 0, 0, 0);
    m_actions->layout()->setSpacing(0);
    connect(&session, &SessionController::changed, this, &ErrorScreen::rebuild);
    rebuild();
}

QString ErrorScreen::message() const
{
    return m_message->text();
}

void ErrorScreen::rebuild()
{
    m_message->setText(m_session.errorText().value_or(kFallback));
    auto *actions = static_cast<QVBoxLayout *>(m_actions->layout());
    // takeAt hands over the layout item, which must be deleted here, and returns null once the
    // layout is empty. Spacings have no widget. Widgets go through deleteLater because a rebuild
    // may be running inside the click of one of these very buttons.
    while (QLayoutItem *item = actions->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    SessionController *session = &m_session;
    // Captures the session pointer by value, so the handlers don't depend on this function's
    // locals.
    const auto refresh = [session] { startDetached(session->refresh(), kPlace); };
    // While the session is unreachable a spinner runs above a low-key button; any other error gets
    // a prominent button and no spinner.
    if (m_session.unreachable()) {
        auto *spinner = new Spinner(22);
        actions->addWidget(spinner, 0, Qt::AlignHCenter);
        actions->addSpacing(20);
        auto *now = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Try now"));
        connect(now, &ui::Button::clicked, this, refresh);
        actions->addWidget(now, 0, Qt::AlignHCenter);
    } else {
        auto *again = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Try again"));
        connect(again, &ui::Button::clicked, this, refresh);
        actions->addWidget(again, 0, Qt::AlignHCenter);
    }
    actions->addSpacing(8);
    auto *out = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign out"));
    connect(out, &ui::Button::clicked, this, [session] { signOut(*session); });
    actions->addWidget(out, 0, Qt::AlignHCenter);
}

// ---- LoadFailed

LoadFailed::LoadFailed(QString message, std::function<void()> retry, QWidget *parent)
    : QWidget(parent), m_badge(new QWidget)
{
    QVBoxLayout *column = centredColumn(this);
    m_badge->setFixedSize(64, 64);
    auto *icon = new Icon(QStringLiteral("cloud_off"), 30, m_badge);
    // Centres the icon in the badge: (64 - 30) / 2 = 17.
    icon->move(17, 17);
    addCentred(column, m_badge);
    column->addSpacing(16);
    column->addWidget(new RootText(kTitle, RootText::Role::Title));
    column->addSpacing(6);
    column->addWidget(new RootText(std::move(message), RootText::Role::Body, true));
    // An empty function means no retry is possible, and the button is left out. Otherwise the
    // button keeps its own copy of the function.
    if (retry) {
        column->addSpacing(18);
        auto *button = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Try again"));
        button->setMinimumSize(160, 46);
        connect(button, &ui::Button::clicked, this, [retry] { retry(); });
        addCentred(column, button);
    }
    column->addStretch(1);
    ui::followTheme(this);
}

void LoadFailed::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::withOpacity(ui::schemeOf(this).onSurfaceVariant, 0.10));
    // The circle is painted by the page at the badge's place in page coordinates. Children paint
    // after their parent, so the icon lands on top.
    painter.drawEllipse(QRectF(m_badge->geometry()));
}

// ---- PlaceholderPage

PlaceholderPage::PlaceholderPage(QString title, QString detail, SessionController *signOutFrom, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    // Must precede the move of the title into its RootText below, which leaves the parameter
    // unspecified.
    setObjectName(title);
    QVBoxLayout *column = centredColumn(this);
    column->addWidget(new RootText(std::move(title), RootText::Role::Title));
    if (!detail.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(new RootText(std::move(detail), RootText::Role::Body, true));
    }
    // Null means no sign-out button; otherwise the session must live as long as the button can be
    // clicked.
    if (signOutFrom) {
        column->addSpacing(24);
        auto *out = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign out"));
        connect(out, &ui::Button::clicked, this, [signOutFrom] { signOut(*signOutFrom); });
        addCentred(column, out);
    }
    column->addStretch(1);
}

} // namespace quillmar
