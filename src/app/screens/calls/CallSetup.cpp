/*
 * Reads which call permissions the phone has granted and shows them as a checklist sheet with a
 * button for each one missing. `offer` awaits a reading and passes it on to `showCallSetupSheet`,
 * which puts the sheet on the root navigator and completes once it closes. The keys in `kItems`
 * tie the parts together: the same string finds the flag, names the widgets and tells the phone
 * which settings page to open. Tapping "Allow" changes nothing in the sheet itself; its rows
 * change when the app resumes and a new reading arrives.
 */
#include "screens/calls/CallSetup.h"

#include "platform/HostChannel.h"
#include "theme/Palettes.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmar {

namespace {

CallSetup::Reader &reader()
{
    // One function for the whole process, made at first use. While it is empty, `read` falls back
    // to the platform.
    static CallSetup::Reader current;
    return current;
}

QCoro::Task<std::optional<CallSetup>> platformReading()
{
    if (!CallSetup::onAndroid())
        co_return std::nullopt;
    // The phone's side answers a map of the four flags.
    try {
        const QVariant answer = co_await HostChannel::invoke(QStringLiteral("quillmar/notifications"),
                                                             QStringLiteral("callSetup"));
        const QVariantMap flags = answer.toMap();
        // An answer that is not a map also converts to an empty one. Both count as no reading,
        // since four false flags would make `offer` open the checklist without cause.
        if (flags.isEmpty())
            co_return std::nullopt;
        CallSetup setup;
        // A key absent from a non-empty answer reads as false, so that item shows as not granted.
        setup.notifications = flags.value(QStringLiteral("notifications")).toBool();
        setup.fullScreen = flags.value(QStringLiteral("fullScreen")).toBool();
        setup.popUp = flags.value(QStringLiteral("popUp")).toBool();
        setup.battery = flags.value(QStringLiteral("battery")).toBool();
        co_return setup;
    } catch (...) {
        // A failed channel call looks the same to callers as a phone that gave no answer.
        co_return std::nullopt;
    }
}

// One checklist entry. `key` and `icon` are read as Latin-1, `title` and `text` as UTF-8, so text
// beyond ASCII belongs in the last two. `optional` only changes the row's wording; which flags are
// required is written separately in `missingRequired`.
struct Item {
    const char *key;
    const char *icon;
    const char *title;
    const char *text;
    bool optional;
};

// The order here is the order of the rows, and `showSetup` pairs them by index. A new key also
// needs a branch in `granted`, or its row stays at "Allow" for good.
const Item kItems[] = {
    {"notifications", "notifications_active", "Notifications", "Quillmar can tell you about calls and messages.",
     false},
    {"fullScreen", "phone_in_talk", "Ringing screen on a locked phone",
     "Lets a call fill the screen when your phone is locked (\"full-screen notifications\").", false},
    {"popUp", "picture_in_picture", "Incoming calls pop up",
     "Turn on pop-up (and lock screen) for the \"Incoming calls\" notifications.", false},
    {"battery", "battery_charging_full", "No battery limits",
     "Some phones stop apps in the background. Set Quillmar to \"Don't optimise\" or \"Unrestricted\".", true},
};

// The icon in a small square tinted with its accent: green when granted, else the primary colour.
class ItemBadge : public QWidget {
public:
    ItemBadge(QString icon, QWidget *parent) : QWidget(parent), m_icon(std::move(icon)) { setFixedSize(40, 40); }
    void setGranted(bool granted)
    {
        m_granted = granted;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Looked up at each paint, so a repaint is enough to follow a change of theme or of the
        // granted state.
        const QColor accent =
            m_granted ? theme::ChatListColors::of(this).granted : ui::schemeOf(this).primary;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::roundedRect(QRectF(rect()), 10), ui::withOpacity(accent, 0.14));
        // The 24-pixel icon sits 8 pixels in on each side of the 40-pixel badge.
        ui::drawIcon(painter, QRectF(8, 8, 24, 24), m_icon, accent, 24);
    }

private:
    QString m_icon;
    bool m_granted = false;
};

class ItemRow : public QWidget {
public:
    ItemRow(const Item &item, QWidget *parent) : QWidget(parent), m_item(item)
    {
        setObjectName(QStringLiteral("call-setup-row-") + QLatin1String(item.key));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        m_badge = new ItemBadge(QLatin1String(item.icon), this);
        row->addWidget(m_badge, 0, Qt::AlignTop);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        auto *title = new ui::Text(QString::fromUtf8(item.title), ui::Text::Role::titleSmall, this);
        title->setMaxLines(2);
        m_text = new ui::Text({}, ui::Text::Role::bodySmall, this);
        m_text->setObjectName(QStringLiteral("call-setup-text-") + QLatin1String(item.key));
        // Zero lifts the line limit, so the explanation wraps as far as the sheet's width
        // requires.
        m_text->setMaxLines(0);
        m_text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        words->addWidget(title);
        words->addWidget(m_text);
        row->addLayout(words, 1);
        m_allow = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Allow"), this);
        m_allow->setObjectName(QStringLiteral("call-setup-") + QLatin1String(item.key));
        m_allow->setMinimumHeight(38);
        // The lambda holds its own copy of the key. The click does not wait for the settings page,
        // and the row keeps its look until the next reading.
        connect(m_allow, &ui::Control::clicked, this,
                [key = QString::fromLatin1(item.key)] { startDetached(CallSetup::open(key), QStringLiteral("call set-up")); });
        row->addWidget(m_allow, 0, Qt::AlignVCenter);
        m_check = new ui::Icon(QStringLiteral("check_circle"), 24, this);
        m_check->setObjectName(QStringLiteral("call-setup-ok-") + QLatin1String(item.key));
        row->addWidget(m_check, 0, Qt::AlignVCenter);
    }

    // Hides `QWidget::show()` for this type, and sets the row's content rather than its own
    // visibility. Either the button or the check mark is visible, never both. The text is rebuilt
    // from the item each time, so going from missing to granted drops " Recommended." and repeated
    // calls do not add it twice.
    void show(bool granted)
    {
        m_badge->setGranted(granted);
        QString text = QString::fromUtf8(m_item.text);
        if (m_item.optional && !granted)
            text += QStringLiteral(" Recommended.");
        m_text->setText(text);
        m_allow->setVisible(!granted);
        m_check->setVisible(granted);
        m_check->setColor(theme::ChatListColors::of(this).granted);
    }

private:
    // A reference, so the item must outlive the row; the entries of `kItems` last as long as the
    // program.
    const Item &m_item;
    ItemBadge *m_badge;
    ui::Text *m_text;
    ui::Button *m_allow;
    ui::Icon *m_check;
};

class CallSetupSheet : public QWidget {
public:
    CallSetupSheet(CallSetup setup, AppLifecycle &lifecycle) : m_setup(setup)
    {
        setObjectName(QStringLiteral("call-setup-sheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(8);
        auto *title = new ui::Text(QStringLiteral("Calls are ready"), ui::Text::Role::titleLarge, this);
        column->addWidget(title);
        auto *lead = new ui::Text(
            QStringLiteral("Incoming calls ring on your screen, even when Quillmar is closed and your phone is locked."),
            ui::Text::Role::bodyMedium, this);
        lead->setMaxLines(0);
        lead->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(lead);
        column->addSpacing(4);
        for (const Item &item : kItems) {
            auto *row = new ItemRow(item, this);
            m_rows.append(row);
            column->addWidget(row);
        }
        auto *phones = new ui::Text(QStringLiteral("On some phones (realme, OPPO, Xiaomi, vivo) also allow \"Show on "
                                                   "lock screen\" and \"Pop-up windows\" for Quillmar in its app settings."),
                                    ui::Text::Role::bodySmall, this);
        phones->setMaxLines(0);
        phones->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addWidget(phones);
        auto *appSettings = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Open app settings"), this);
        appSettings->setObjectName(QStringLiteral("call-setup-app"));
        appSettings->setIcon(QStringLiteral("open_in_new"));
        connect(appSettings, &ui::Control::clicked, this,
                [] { startDetached(CallSetup::open(QStringLiteral("app")), QStringLiteral("call set-up")); });
        column->addWidget(appSettings, 0, Qt::AlignLeft);
        auto *done = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Done"), this);
        done->setObjectName(QStringLiteral("call-setup-done"));
        done->setMinimumHeight(48);
        // The navigator is looked up at the click because the sheet is not on one yet while it is
        // being built. Popping the route is what lets `showCallSetupSheet` complete.
        connect(done, &ui::Control::clicked, this, [this] {
            if (ui::Navigator *navigator = ui::Navigator::of(this))
                if (ui::Route *route = navigator->routeOf(this))
                    route->pop();
        });
        column->addWidget(done);
        showSetup();
        // Back from a settings page that "Allow" opened: read again, keep what was shown on nothing.
        connect(&lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed)
                startDetached(refresh(), QStringLiteral("call set-up"));
        });
    }

    // Sized for the width it will have (the sheet places its content by its size hint): the
    // texts wrap to as many lines as that width needs.
    void setSheetWidth(int width) { m_width = width; }
    // The height follows from the width: at 400 wide, the side margins of 20 leave 360 for the
    // texts to wrap in. Until `setSheetWidth` has given a positive width, the ordinary hint
    // applies.
    QSize sizeHint() const override
    {
        if (m_width <= 0)
            return QWidget::sizeHint();
        return {m_width, layout()->totalHeightForWidth(m_width)};
    }

private:
    QCoro::Task<> refresh()
    {
        // The sheet can be closed while the reading is under way, so after the wait its members
        // are reached only through this pointer.
        QPointer<CallSetupSheet> self(this);
        const std::optional<CallSetup> fresh = co_await CallSetup::read();
        if (!self || !fresh)
            co_return;
        self->m_setup = *fresh;
        self->showSetup();
    }

    // Needs one row per entry of `kItems`, in the same order, as the constructor makes them.
    void showSetup()
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rows[i]->show(m_setup.granted(QLatin1String(kItems[i].key)));
    }

    CallSetup m_setup;
    QList<ItemRow *> m_rows;
    int m_width = 0;
};

} // namespace

bool CallSetup::granted(const QString &key) const
{
    if (key == QLatin1String("notifications"))
        return notifications;
    if (key == QLatin1String("fullScreen"))
        return fullScreen;
    if (key == QLatin1String("popUp"))
        return popUp;
    if (key == QLatin1String("battery"))
        return battery;
    // An unknown key counts as not granted; "app" is a settings page without a flag and ends here
    // too.
    return false;
}

// With only `battery` false this gives false, so the checklist is not offered for that alone.
bool CallSetup::missingRequired() const { return !notifications || !fullScreen || !popUp; }

bool CallSetup::onAndroid()
{
#ifdef Q_OS_ANDROID
    return true;
#else
    return false;
#endif
}

QCoro::Task<std::optional<CallSetup>> CallSetup::read()
{
    // The first pair of brackets fetches the stored function, the second runs it.
    if (reader())
        co_return co_await reader()();
    co_return co_await platformReading();
}

void CallSetup::setReader(Reader next) { reader() = std::move(next); }

QCoro::Task<> CallSetup::offer(QWidget *home, AppLifecycle &lifecycle)
{
    // The home may be destroyed during the reading; the pointer is then null and no sheet opens.
    // `lifecycle` is held by reference across the waits and must outlive them.
    QPointer<QWidget> screen(home);
    const std::optional<CallSetup> setup = co_await read();
    if (!setup || !screen || !setup->missingRequired())
        co_return;
    co_await showCallSetupSheet(screen, *setup, lifecycle);
}

QCoro::Task<> CallSetup::open(QString what)
{
    // Callers start this without waiting for a result, so any failure ends here.
    try {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("what"), what);
        (void)co_await HostChannel::invoke(QStringLiteral("quillmar/notifications"), QStringLiteral("openCallSetting"),
                                           arguments);
    } catch (...) {
        // No such page, or no phone side at all: the person stays where they are.
    }
}

QCoro::Task<> showCallSetupSheet(QWidget *context, CallSetup setup, AppLifecycle &lifecycle)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    // Made only after a navigator is found, so the early return leaves no widget behind.
    auto *content = new CallSetupSheet(setup, lifecycle);
    const ui::SheetOptions options;
    // Set before the sheet is shown, because its size hint depends on it. A window narrower than
    // `maxWidth` gives its own width.
    content->setSheetWidth(std::min(navigator->width(), options.maxWidth));
    ui::RouteResult sheet = ui::showBottomSheet(*navigator, content, options);
    (void)co_await sheet;
}

} // namespace quillmar
