/*
 * Builds the menu panel and runs what its rows start. showDesktopMenu pushes a MenuPanel as a
 * popup route and waits until that route closes. The panel reads the session and the accounts
 * store, rebuilds its account rows when the store reports a change, and keeps the night switch in
 * step with the theme. Rows that lead elsewhere close the menu first and then open their page on
 * the root navigator or in the current pane. One process-wide flag holds the fold; the header's
 * arrow and the height of the accounts list both follow it.
 */
#include "desktop/DesktopMenu.h"

#include "desktop/DesktopColors.h"
#include "desktop/DesktopPane.h"
#include "desktop/DesktopShell.h"
#include "desktop/ShortcutsScreen.h"
#include "media/PhotoLoader.h"
#include "screens/calls/CallsTab.h"
#include "screens/chat/ChatScreen.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "screens/groups/MyBotsScreen.h"
#include "screens/groups/NewChannelScreen.h"
#include "screens/groups/NewGroupScreen.h"
#include "screens/settings/EditProfileScreen.h"
#include "screens/settings/SettingsScreen.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "state/SessionController.h"
#include "state/Appearance.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/ScrollBars.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/AccountSwitch.h"
#include "widgets/Avatar.h"
#include "widgets/Opening.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillmar::desktop {

using namespace std::chrono_literals;

// Handed out by reference so that the header's click can flip it in place. AccountHeader::follow
// and MenuPanel::foldAccounts read it afresh, so it has to change before either is called.
bool &menuAccountsShown()
{
    static bool shown = false;
    return shown;
}

namespace {

const QString kPlace = QStringLiteral("desktop menu");
// Used for the popup's placement and for the panel's size hint, so the panel is 300 wide whatever
// the window's width.
constexpr int kPanelWidth = 300;

// Reads the brightness now in effect, not the mode held by Appearance, so the switch shows what is
// on the screen.
bool themeIsDark()
{
    return theme::CurrentTheme::instance().brightness() == Brightness::Dark;
}

theme::TextStyle rowLabel(const QWidget *widget)
{
    return theme::TextRoles::entry(ui::lookOf(widget).textTheme).withWeight(500);
}

// A line in the divider colour.
class MenuDivider : public QWidget {
public:
    MenuDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), DesktopColors::of(this).divider); }
};

// A row's hover, focus and press state over its whole width.
void paintState(QPainter &painter, const ui::Control &row)
{
    // An idle row has no overlay and paints no background, so the surface behind it shows through.
    if (row.overlayOpacity() > 0)
        painter.fillRect(row.rect(), ui::withOpacity(ui::schemeOf(&row).onSurface, row.overlayOpacity()));
}

// The panel's surface colour under what scrolls.
class PanelSurface : public QWidget {
public:
    PanelSurface() { ui::followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), DesktopColors::of(this).surface); }
};

// One clickable entry: a 22 icon in the muted colour and its label; a widget may sit at its end.
class EntryRow : public ui::Control {
public:
    EntryRow(QString icon, QString label, int height = 46) : m_icon(std::move(icon)), m_label(std::move(label))
    {
        setFixedHeight(height);
        // The label is painted and not held by a child widget, so without this name a screen
        // reader would find nothing to read.
        setAccessibleName(m_label);
        setCursor(Qt::PointingHandCursor);
    }
    // The row becomes the widget's parent and so its owner. It is placed at once, because no
    // resize need follow. Meant for one call per row: a second widget would take over the place,
    // but the first would stay as a child.
    void setTrailing(QWidget *widget)
    {
        m_trailing = widget;
        widget->setParent(this);
        placeTrailing();
    }
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto scheme = ui::schemeOf(this);
        paintState(painter, *this);
        ui::drawIcon(painter, QRectF(20, (height() - 22) / 2.0, 22, 22), m_icon, DesktopColors::of(this).muted, 22);
        // The label ends 8 before the trailing widget, or 16 before the row's edge when there is
        // none.
        const double end = m_trailing ? m_trailing->x() - 8 : width() - 16;
        ui::drawText(painter, QRectF(64, 0, end - 64, height()), rowLabel(this).withColor(scheme.onSurface), m_label);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        ui::Control::resizeEvent(event);
        placeTrailing();
    }

private:
    void placeTrailing()
    {
        // Resize events also come to rows that have no trailing widget.
        if (!m_trailing)
            return;
        const QSize size = m_trailing->sizeHint();
        // Sits 16 from the right edge and centred in height: a widget of 52 by 32 in a row of 300
        // by 46 goes to (232, 7), and the label then runs from 64 to 224.
        m_trailing->setGeometry(width() - 16 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    }

    QString m_icon;
    QString m_label;
    QWidget *m_trailing = nullptr;
};

// The check mark at the current account's avatar: a 16 circle in the primary colour with a 2
// ring in the surface colour.
class CheckBadge : public QWidget {
public:
    explicit CheckBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(20, 20);
        // Lets the mouse through to the account row underneath, which handles the click.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The larger disc goes first: 20 across, then 16 across set in by 2, and what stays
        // visible of the first is the ring.
        painter.setBrush(DesktopColors::of(this).surface);
        painter.drawEllipse(QRectF(0, 0, 20, 20));
        painter.setBrush(ui::schemeOf(this).primary);
        painter.drawEllipse(QRectF(2, 2, 16, 16));
        ui::drawIcon(painter, QRectF(2, 2, 16, 16), QStringLiteral("check"), Qt::white, 12);
    }
};

// One account of the list: the avatar (with the check mark for the signed-in one), the name, and
// for another account its waiting count when above 0.
class AccountEntry : public ui::Control {
public:
    AccountEntry(const AccountRow &row, qint64 waiting, PhotoLoader *photos) : m_row(row)
    {
        setFixedHeight(48);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(row.name);
        // A row without a slot is the signed-in account. It gets the fixed object name, the check
        // mark and no count, and fillAccounts connects no click to it.
        setObjectName(row.slot ? QStringLiteral("menu-account-") + *row.slot : QStringLiteral("menu-account-current"));
        auto *avatar = new widgets::Avatar(row.name, row.photo, 15, this);
        // The avatar covers part of the row, so it must not take the mouse itself, or a press on
        // the picture would miss the row.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (photos)
            avatar->setPhotos(photos);
        avatar->setGeometry(20, 9, 30, 30);
        // The avatar spans x 20 to 50 and y 9 to 39. The badge starts 14 inside its bottom right
        // corner, at (36, 25), and with its size of 20 reaches 6 beyond that corner.
        if (!row.slot)
            (new CheckBadge(this))->move(20 + 30 - 14, 9 + 30 - 14);
        m_count = row.slot ? waitingCountText(waiting) : QString();
    }
    const AccountRow &row() const { return m_row; }
    // The waiting count as shown; empty when none is.
    QString countText() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto scheme = ui::schemeOf(this);
        paintState(painter, *this);
        double end = width() - 16;
        if (!m_count.isEmpty()) {
            const theme::TextStyle figures = theme::DesktopType::railBadge().withColor(scheme.onPrimary);
            // At least as wide as it is high, so a short count sits in a circle: text 7 wide asks
            // for 19 and gets 20, text 20 wide gets 32. The name then ends 8 before the pill, so
            // the two never overlap.
            const double w = std::max(20.0, ui::textSize(figures, m_count).width() + 12);
            const QRectF pill(end - w, (height() - 20) / 2.0, w, 20);
            painter.fillPath(ui::roundedRect(pill, 10), scheme.primary);
            ui::drawText(painter, pill, figures, m_count, Qt::AlignCenter);
            end = pill.left() - 8;
        }
        ui::drawText(painter, QRectF(64, 0, end - 64, height()), rowLabel(this).withColor(scheme.onSurface), m_row.name);
    }

private:
    AccountRow m_row;
    QString m_count;
};

// The signed-in account: avatar, name, handle, and the arrow that folds the accounts list.
class AccountHeader : public ui::Control {
public:
    AccountHeader(const AccountRow &me, PhotoLoader *photos) : m_me(me)
    {
        setObjectName(QStringLiteral("menu-header"));
        setFixedHeight(146);
        setCursor(Qt::PointingHandCursor);
        auto *avatar = new widgets::Avatar(me.name, me.photo, 30, this);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (photos)
            avatar->setPhotos(photos);
        avatar->setGeometry(20, 20, 60, 60);
        m_turn = new QVariantAnimation(this);
        m_turn->setDuration(200);
        m_turn->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_angle = value.toDouble();
            update();
        });
        m_angle = menuAccountsShown() ? 180 : 0;
        // Sets the tip, the name and the angle without a turn, so a menu opened with the list
        // unfolded starts with its arrow already at 180.
        follow(false);
    }
    // Turns the arrow to the fold's state.
    void follow(bool animated)
    {
        // The tip and the accessible name tell what the next click does, so both are replaced
        // whenever the fold changes.
        const bool shown = menuAccountsShown();
        const QString tip = shown ? QStringLiteral("Hide accounts") : QStringLiteral("Show accounts");
        ui::Tooltip::attach(this, tip);
        setAccessibleName(m_me.name + QStringLiteral(", ") + tip);
        const double target = shown ? 180 : 0;
        // Stopped before a new start so that the turn goes on from the angle reached: a click at
        // 120 degrees on the way to 180 turns the arrow back from 120 to 0. While the header is
        // hidden the arrow takes its end angle directly.
        m_turn->stop();
        if (animated && isVisible()) {
            m_turn->setStartValue(m_angle);
            m_turn->setEndValue(target);
            m_turn->start();
        } else {
            m_angle = target;
            update();
        }
    }
    double arrowAngle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto scheme = ui::schemeOf(this);
        const DesktopColors &colours = DesktopColors::of(this);
        paintState(painter, *this);
        const theme::TextStyle base = ui::lookOf(this).textTheme.bodyLarge;
        // In a header 300 wide, name and handle end at x 244, which is 8 before the arrow's box at
        // 252.
        ui::drawText(painter, QRectF(20, 92, width() - 76, 22), base.withWeight(600).withColor(scheme.onSurface),
                     m_me.name);
        if (!m_me.handle.isEmpty())
            ui::drawText(painter, QRectF(20, 114, width() - 76, 18), theme::TextRoles::caption(ui::lookOf(this).textTheme).withColor(colours.muted), m_me.handle);
        const QRectF arrow(width() - 48, 96, 28, 28);
        painter.save();
        // Moving the origin to the arrow's centre, turning, and moving back makes the icon turn on
        // the spot. A rotation alone would swing it around the header's top left corner.
        painter.translate(arrow.center());
        painter.rotate(m_angle);
        painter.translate(-arrow.center());
        ui::drawIcon(painter, arrow, QStringLiteral("expand_more"), colours.muted, 24);
        painter.restore();
    }

private:
    AccountRow m_me;
    QVariantAnimation *m_turn;
    double m_angle = 0;
};

// "Quillmar for Linux" and, when known, the version under it.
class MenuFooter : public QWidget {
public:
    explicit MenuFooter(QString text) : m_text(std::move(text))
    {
        setObjectName(QStringLiteral("menu-footer"));
        setAccessibleName(m_text);
        // 16 above the text, 19 for each line and 20 below: 55 for a single line, 74 when a line
        // break brings the version line.
        setFixedHeight(m_text.contains(u'\n') ? 20 + 2 * 19 + 16 : 20 + 19 + 16);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const theme::TextStyle style =
            theme::TextRoles::hint(ui::lookOf(this).textTheme).withLineHeight(1.5).withColor(
                DesktopColors::of(this).muted);
        ui::drawText(painter, QRectF(20, 16, width() - 40, height() - 32), style, m_text, Qt::AlignLeft | Qt::AlignTop, 2);
    }

private:
    QString m_text;
};

// The call history in a page of its own, titled "Calls".
class CallsPage : public QWidget {
public:
    explicit CallsPage(Services &services)
    {
        setObjectName(QStringLiteral("calls-page"));
        ui::followTheme(this);
        auto *bar = new ui::AppBar(QStringLiteral("Calls"));
        bar->setBackLeaving(this);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(bar);
        column->addWidget(new calls::CallsTab(services.api(), services.store(), services.calls(), &services.photos()), 1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ui::schemeOf(this).surface); }
};

// The menu's whole content. The header and the footer sit outside the scroll area, so they stay in
// place when the window is too low for the entries. Services is held by reference and has to
// outlive the panel; the root navigator is held by QPointer, as it may go first.
class MenuPanel : public QWidget {
public:
    MenuPanel(Services &services, QPointer<ui::Navigator> root) : m_services(services), m_root(std::move(root))
    {
        setObjectName(QStringLiteral("desktop-menu"));
        ui::followTheme(this);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        const QList<AccountRow> rows = accountRows(services.session(), services.accounts());
        // The first row is taken as the signed-in account, and first() needs a list that is not
        // empty. Without a user there is no header, so m_header stays null and nothing here
        // toggles the fold.
        if (services.session().user() && !rows.isEmpty()) {
            m_header = new AccountHeader(rows.first(), &services.photos());
            connect(m_header, &ui::Control::clicked, this, [this] {
                menuAccountsShown() = !menuAccountsShown();
                m_header->follow(true);
                foldAccounts(true);
            });
            column->addWidget(m_header);
        }
        column->addWidget(new MenuDivider);

        auto *scroll = new ui::ScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        ui::useKitScrollBars(scroll);
        auto *list = new PanelSurface;
        auto *entries = new QVBoxLayout(list);
        entries->setContentsMargins(0, 0, 0, 0);
        entries->setSpacing(0);
        m_accounts = new QWidget;
        m_accounts->setObjectName(QStringLiteral("menu-accounts"));
        m_accountRows = new QVBoxLayout(m_accounts);
        m_accountRows->setContentsMargins(0, 0, 0, 0);
        m_accountRows->setSpacing(0);
        m_fold = new QVariantAnimation(this);
        m_fold->setDuration(200);
        m_fold->setEasingCurve(QEasingCurve::OutCubic);
        // Every step of the fold fixes a new height, and the layout moves the entries below along
        // with it.
        connect(m_fold, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { m_accounts->setFixedHeight(value.toInt()); });
        entries->addWidget(m_accounts);
        addEntries(*entries);
        // Takes the spare height, so the rows stay together at the top in a tall window.
        entries->addStretch(1);
        scroll->setWidget(list);
        list->setAutoFillBackground(false); // it paints its own surface, which follows the theme
        column->addWidget(scroll, 1);

        QString footer = QStringLiteral("Quillmar for Linux");
        if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
            footer += QStringLiteral("\nVersion ") + version;
        column->addWidget(new MenuFooter(footer));

        // Comes after the list is built, because it fills m_accountRows and then sets the height
        // through foldAccounts, which needs m_fold. Later runs come from the store's signal.
        fillAccounts();
        connect(&services.accounts(), &Accounts::changed, this, &MenuPanel::fillAccounts);
        connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, [this] {
            m_nightSwitch->setChecked(themeIsDark());
            update();
        });
    }

    QSize sizeHint() const override { return {kPanelWidth, 600}; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), DesktopColors::of(this).surface); }

private:
    // Closes the menu; what runs next runs after the menu's route is gone from the top.
    void close()
    {
        // A panel that is on no navigator or no route has nothing to pop, and then this does
        // nothing.
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
    }

    // Closes the menu, then opens `screen` as a compact page of the default width over the shell.
    void go(QWidget *screen)
    {
        // Copied out first, so that nothing after close() touches a member of a panel that is on
        // its way out. The screen was made before this call and has no parent yet, so it is
        // deleted here when no navigator is left to take it.
        QPointer<ui::Navigator> root = m_root;
        close();
        if (!root) {
            delete screen;
            return;
        }
        openCompact(root, screen);
    }

    // Makes a row, connects its click and appends it, so the order of the calls is the order on
    // the screen. The object name is built from `name`, as in "menu-profile". The panel is the
    // connection's context, which ends the connection with the panel. The row is returned so that
    // a caller can add to it, as the night entry does.
    EntryRow *entry(QVBoxLayout &entries, const QString &name, const QString &icon, const QString &label,
                    std::function<void()> action)
    {
        auto *row = new EntryRow(icon, label);
        row->setObjectName(QStringLiteral("menu-") + name);
        connect(row, &ui::Control::clicked, this, std::move(action));
        entries.addWidget(row);
        return row;
    }

    // The screens are made inside the click handlers, so opening the menu builds none of them.
    void addEntries(QVBoxLayout &entries)
    {
        Services &services = m_services;
        entry(entries, QStringLiteral("profile"), QStringLiteral("account_circle"), QStringLiteral("My profile"),
              [this, &services] { go(new EditProfileScreen(services)); });
        entry(entries, QStringLiteral("new-group"), QStringLiteral("group_add"), QStringLiteral("New group"), [this] {
            QPointer<ui::Navigator> root = m_root;
            close();
            if (root)
                startDetached(startNewGroup(root, m_services), kPlace);
        });
        entry(entries, QStringLiteral("new-channel"), QStringLiteral("campaign"), QStringLiteral("New channel"),
              [this] { go(new NewChannelScreen(m_services)); });
        entry(entries, QStringLiteral("find-people"), QStringLiteral("person_search"), QStringLiteral("Find people"),
              [this, &services] { go(new FindPeopleScreen(services)); });
        entry(entries, QStringLiteral("calls"), QStringLiteral("call"), QStringLiteral("Calls"),
              [this, &services] { go(new CallsPage(services)); });
        entry(entries, QStringLiteral("notes"), QStringLiteral("bookmark"), QStringLiteral("My Notes"), [this, &services] {
            close();
            // The notes chat goes into the pane and not into a compact page. With no pane, or no
            // chat marked as notes, the click just closes the menu; with several marked, the first
            // one is shown.
            DesktopPane *pane = currentPane();
            if (!pane)
                return;
            for (const ChatPtr &chat : services.store().chats())
                if (chat->notes) {
                    pane->show(new ChatScreen(services, chat->id));
                    return;
                }
        });
        entry(entries, QStringLiteral("bots"), QStringLiteral("smart_toy"), QStringLiteral("My bots"),
              [this, &services] { go(new MyBotsScreen(services)); });
        entry(entries, QStringLiteral("settings"), QStringLiteral("settings"), QStringLiteral("Settings"),
              [this, &services] { go(new SettingsScreen(services)); });
        entry(entries, QStringLiteral("shortcuts"), QStringLiteral("keyboard"), QStringLiteral("Keyboard shortcuts"),
              [this] { go(new ShortcutsScreen); });
        // The row and the switch on it are two ways to the same change: the row calls
        // toggleNightMode, the switch reports through toggled. Neither closes the menu.
        EntryRow *night = entry(entries, QStringLiteral("night"), QStringLiteral("dark_mode"), QStringLiteral("Night mode"),
                                [&services] { toggleNightMode(services.appearance()); });
        m_nightSwitch = new ui::Switch;
        m_nightSwitch->setObjectName(QStringLiteral("menu-night-switch"));
        m_nightSwitch->setAccessibleName(QStringLiteral("Night mode"));
        m_nightSwitch->setChecked(themeIsDark());
        connect(m_nightSwitch, &ui::Checkable::toggled, this, [&services](bool on) {
            // The theme handler in the constructor also moves the switch. By then switch and theme
            // agree, so the mode is not set a second time; a flip by the user differs from the
            // theme and goes through.
            if (on != themeIsDark())
                services.appearance().set(on ? ThemeMode::Dark : ThemeMode::Light);
        });
        night->setTrailing(m_nightSwitch);
    }

    // The accounts list afresh from the accounts store.
    void fillAccounts()
    {
        ui::clearLayout(m_accountRows, ui::Dropped::now);
        Accounts &accounts = m_services.accounts();
        for (const AccountRow &row : accountRows(m_services.session(), accounts)) {
            // value() gives 0 for a slot with no count, and the signed-in account has no slot to
            // look up.
            auto *account = new AccountEntry(row, row.slot ? accounts.waiting().value(*row.slot) : 0, &m_services.photos());
            if (row.slot) {
                // Copied for the handler, since the loop's row is gone by the time of a click.
                const QString slot = *row.slot;
                connect(account, &ui::Control::clicked, this, [this, slot] {
                    startDetached(switchAccount(this, m_services.accounts(), slot), kPlace);
                });
            }
            m_accountRows->addWidget(account);
        }
        // When the store takes no more accounts the row is left out, not greyed. Its height is 48,
        // as for the account rows, in place of the usual 46.
        if (accounts.canAdd()) {
            auto *add = new EntryRow(QStringLiteral("add"), QStringLiteral("Add account"), 48);
            add->setObjectName(QStringLiteral("menu-add-account"));
            connect(add, &ui::Control::clicked, this,
                    [this] { startDetached(addAccount(this, m_services.accounts()), kPlace); });
            m_accountRows->addWidget(add);
        }
        m_accountRows->addWidget(new MenuDivider);
        // Rows made while the menu shows stay hidden (and take no room) until shown.
        for (int i = 0; i < m_accountRows->count(); ++i)
            if (QWidget *row = m_accountRows->itemAt(i)->widget())
                row->show();
        // Has to follow the show() calls: a layout gives hidden rows no room, so the height would
        // come out too small. A fold under way is cut short, and the list jumps to its final
        // height.
        foldAccounts(false);
    }

    void foldAccounts(bool animated)
    {
        // The rows have fixed heights and no spacing, so this is their plain sum: two accounts,
        // the add row and the divider make 48 + 48 + 48 + 1 = 145.
        const int full = m_accountRows->sizeHint().height();
        const int target = menuAccountsShown() ? full : 0;
        m_fold->stop();
        if (animated && isVisible()) {
            // Starts from the height now shown, so a click in the middle of a fold turns it round
            // without a jump.
            m_fold->setStartValue(m_accounts->height());
            m_fold->setEndValue(target);
            m_fold->start();
        } else {
            m_accounts->setFixedHeight(target);
        }
    }

    Services &m_services;
    QPointer<ui::Navigator> m_root;
    AccountHeader *m_header = nullptr;
    QWidget *m_accounts = nullptr;
    QVBoxLayout *m_accountRows = nullptr;
    QVariantAnimation *m_fold = nullptr;
    ui::Switch *m_nightSwitch = nullptr;
};

} // namespace

QCoro::Task<> showDesktopMenu(QWidget *context, ui::Navigator *root, Services &services)
{
    // A given root wins over the one found from `context`. With neither, the task ends at once and
    // no menu shows.
    QPointer<ui::Navigator> navigator = root ? root : (context ? ui::Navigator::rootOf(context) : nullptr);
    if (!navigator)
        co_return;
    // The counts show when they arrive: the panel follows the accounts store.
    startDetached(services.accounts().refreshWaiting(), kPlace);
    ui::PopupOptions options;
    options.name = QStringLiteral("desktop-menu");
    options.barrierOpacity = 0.32;
    options.barrierLabel = QStringLiteral("Close menu");
    options.motion = ui::PopupMotion::SlideFromLeft;
    options.duration = 220ms;
    options.reverseDuration = 220ms;
    // The second argument, the popup's widget, is not asked for its size: the panel takes the
    // area's full height and its fixed width, flush with the left edge.
    options.place = [](const QRect &area, QWidget *) {
        return QRect(area.left(), area.top(), kPanelWidth, area.height());
    };
    // The panel reads the waiting counts while it is built, so counts that arrived before this
    // point show as well.
    ui::RouteResult closed = navigator->pushPopup(new MenuPanel(services, navigator), options);
    // Keeps the caller's task going until the route is closed, by a row or in another way;
    // `services` is used by reference for that whole time.
    co_await closed;
}

} // namespace quillmar::desktop
