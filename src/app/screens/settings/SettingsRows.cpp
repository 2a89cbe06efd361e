/*
 * Builds settings rows that keep themselves up to date: a shared store or state object is read
 * when the row is made or shortly after, and a signal or the end of a tap's work brings the new
 * value in. The theme and quick reaction rows rewrite one control in place, while the call and
 * update rows drop their inner row and build another. Taps that open a sheet or start a check run
 * as detached coroutines; the quick video one goes on after its wait, so it holds its widgets
 * through weak pointers.
 */
#include "screens/settings/SettingsRows.h"

#include "media/QuickVideoCamera.h"
#include "platform/AppLifecycle.h"
#include "platform/Haptics.h"
#include "screens/chat/composer/QuickVideoCameraSheet.h"
#include "screens/chat/menu/QuickReactionSheet.h"
#include "screens/updates/UpdatePopup.h"
#include "state/AppUpdates.h"
#include "state/Appearance.h"
#include "state/QuickReaction.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Choice.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Route.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/SettingsRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace quillmar::settings {

namespace {

const QString kPlace = QStringLiteral("SettingsScreen");

// The tile of a settings row without its action: the coloured square with the white icon.
class Tile : public QWidget {
public:
    Tile(const QString &icon, QColor colour) : m_colour(colour), m_icon(new ui::Icon(icon, 18, this))
    {
        setFixedSize(32, 32);
        m_icon->setColor(Qt::white);
        // Centred by the icon's own size hint: a hint of 18 by 18 leaves (32 - 18) / 2 = 7 pixels
        // on each side.
        m_icon->move((32 - m_icon->sizeHint().width()) / 2, (32 - m_icon->sizeHint().height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(rect(), 9, 9);
    }

private:
    QColor m_colour;
    ui::Icon *m_icon;
};

// Gives the segment for a mode in the order of the labels and icons in themeRow(): 0 for Auto, 1
// for Light, 2 for anything else. The handler there holds the reverse mapping, so a new or moved
// segment has to be changed in all of these places.
int segmentOf(ThemeMode mode)
{
    return mode == ThemeMode::System ? 0 : mode == ThemeMode::Light ? 1 : 2;
}

} // namespace

QWidget *themeRow(Appearance *appearance)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("settings-theme"));
    // Without an appearance the caller still gets a widget, hidden and empty, which it can put in
    // a list without a check.
    if (!appearance) {
        box->hide();
        return box;
    }
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new Tile(QStringLiteral("palette"), QColor::fromRgba(0xFF0B8FD9)));
    header->addWidget(new ui::Text(QStringLiteral("Theme"), ui::Text::Role::bodyLarge), 1);
    column->addLayout(header);
    auto *choice = new ui::SegmentedChoice({QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")});
    choice->setObjectName(QStringLiteral("settings-theme-choice"));
    choice->setAccessibleName(QStringLiteral("Theme"));
    // Selected before the handler below is connected, so setting up the control neither writes a
    // mode back nor gives haptic feedback.
    choice->setSelected(segmentOf(appearance->mode()));
    choice->setRaised({QStringLiteral("brightness_auto"), QStringLiteral("light_mode"), QStringLiteral("dark_mode")});
    column->addWidget(choice);
    // The handlers live as long as the control, which may outlast the appearance, so they reach it
    // through a weak pointer.
    QPointer<Appearance> held(appearance);
    QObject::connect(choice, &ui::SegmentedChoice::selectedChanged, choice, [held](int index) {
        haptics().selectionClick();
        if (held)
            held->set(index == 0 ? ThemeMode::System : index == 1 ? ThemeMode::Light : ThemeMode::Dark);
    });
    // The control follows the appearance, whoever changed it.
    QObject::connect(appearance, &Appearance::modeChanged, choice,
                     [choice, held] { if (held) choice->setSelected(segmentOf(held->mode())); });
    return box;
}

widgets::SettingsRow *quickReactionRow(QWidget *page)
{
    auto *trailing = new QWidget;
    auto *line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *emoji = new ui::Text(QuickReaction::chosen(), ui::Text::Role::bodyLarge, trailing);
    emoji->setObjectName(QStringLiteral("quick-reaction-emoji"));
    emoji->setStyle(theme::TextStyle{.families = theme::fonts::textFamilies(), .size = 21, .lineHeight = 1.0});
    line->addWidget(emoji, 0, Qt::AlignVCenter);
    auto *chevron = new ui::Icon(QStringLiteral("chevron_right"), 20, trailing);
    line->addWidget(chevron, 0, Qt::AlignVCenter);
    auto *row = new widgets::SettingsRow({.icon = QStringLiteral("touch_app"),
                                          .color = QColor::fromRgba(0xFFEC4899),
                                          .title = QStringLiteral("Quick reaction"),
                                          .trailing = trailing,
                                          .onTap = [page] {
                                              startDetached(chat::pickQuickReaction(page),
                                                            QStringLiteral("SettingsScreen.quickReaction"));
                                          },
                                          .key = QStringLiteral("settings-quick-reaction")});
    row->setObjectName(QStringLiteral("settings-quick-reaction"));
    // The colour comes from the scheme found through the row, so this has to wait until the row
    // exists.
    chevron->setColor(ui::withOpacity(ui::schemeOf(row).outline, 0.7));
    // The label is the connection's context: when the row is deleted the connection goes with it,
    // and the shared QuickReaction object does not write to a dead label.
    QObject::connect(&QuickReaction::instance(), &QuickReaction::chosenChanged, emoji,
                     [emoji](const QString &chosen) { emoji->setText(chosen); });
    return row;
}

widgets::SettingsRow *quickVideoCameraRow(QWidget *page)
{
    // The row is made before its tap can name it: the tap reaches it through this pointer.
    auto held = std::make_shared<QPointer<widgets::SettingsRow>>();
    QPointer<QWidget> context(page);
    auto *row = new widgets::SettingsRow(
        {.icon = QStringLiteral("videocam"),
         .color = QColor::fromRgba(0xFF8B5CF6),
         .title = QStringLiteral("Quick video camera"),
         .value = QStringLiteral("…"),
         .onTap =
             [held, context] {
                 // The inner lambda captures nothing and takes its pointers as parameters.
                 // Parameters are copied into the coroutine's frame and last until it ends, while
                 // captures would live in the temporary lambda object, which is gone once this
                 // statement is over, though the coroutine may still be waiting for the sheet.
                 startDetached(
                     [](QPointer<widgets::SettingsRow> row, QPointer<QWidget> where) -> QCoro::Task<> {
                         if (!where)
                             co_return;
                         const std::optional<QString> picked =
                             co_await askQuickVideoCamera(where, QuickVideoCamera::chosen());
                         // An answer of none leaves the stored choice alone; the label below is
                         // set from the store either way.
                         if (picked)
                             QuickVideoCamera::choose(*picked);
                         if (row && row->valueText()) // a result after the row left is dropped
                             row->valueText()->setText(QuickVideoCamera::label());
                     }(*held, context),
                     kPlace);
             },
         .key = QStringLiteral("settings-quick-video")});
    row->setObjectName(QStringLiteral("settings-quick-video"));
    *held = row;
    // Read as the row appears (the store reads its file on the first question).
    QMetaObject::invokeMethod(
        row,
        [held] {
            if (*held && (*held)->valueText())
                (*held)->valueText()->setText(QuickVideoCamera::label());
        },
        Qt::QueuedConnection);
    return row;
}

std::optional<CallSetupState> readCallSetup()
{
    return std::nullopt; // the desktop has no system call screen to set up
}

IncomingCallsRow::IncomingCallsRow(AppLifecycle &lifecycle, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("incoming-calls"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    connect(&lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
        if (state == AppLifecycleState::resumed)
            read();
    });
    read();
}

// Asks for the set-up afresh and builds the row from nothing, counting the read even when it
// yields none. The old row is hidden at once but deleted later, because its own tap calls this
// method: deleting it here would destroy the object that is still handling the tap. Without a
// state the whole widget is hidden and m_row stays null.
void IncomingCallsRow::read()
{
    ++m_reads;
    m_state = readCallSetup();
    if (m_row) {
        m_row->hide();
        m_row->deleteLater();
        m_row = nullptr;
    }
    setVisible(m_state.has_value());
    if (!m_state)
        return;
    m_row = new widgets::SettingsRow({.icon = QStringLiteral("call"),
                                      .color = QColor::fromRgba(0xFF22A06B),
                                      .title = QStringLiteral("Incoming calls"),
                                      .value = QStringLiteral("Ready"),
                                      .onTap = [this] { read(); },
                                      .key = QStringLiteral("incoming-calls")});
    layout()->addWidget(m_row);
}

// The first state that holds wins: a running check hides an offer, an offer hides an error, and an
// error hides the word about the latest version. "Tap to check" is left for when none of them
// holds.
QString UpdateRow::subtitleOf(const AppUpdates &updates)
{
    if (updates.checking())
        return QStringLiteral("Checking…");
    if (updates.offered())
        return updates.newTitle() + (updates.viaStore() ? QStringLiteral(" is on Google Play") : QStringLiteral(" is ready to download"));
    if (updates.error())
        return *updates.error();
    if (updates.thisVersion())
        return QStringLiteral("You have the latest version");
    return QStringLiteral("Tap to check");
}

UpdateRow::UpdateRow(AppUpdates &updates, QWidget *parent) : QWidget(parent), m_updates(updates)
{
    setObjectName(QStringLiteral("settings-update"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    connect(&updates, &AppUpdates::changed, this, &UpdateRow::rebuild);
    rebuild();
}

// Makes a new inner row for the present state and swaps it in, on each changed signal and once
// from the constructor. The old row is hidden at once, so the two never stand together, but
// deleted later, as the signal can arrive while that row or its button is still handling the tap
// that started the work.
void UpdateRow::rebuild()
{
    const bool offered = m_updates.offered();
    widgets::SettingsRowOptions options{.icon = offered ? QStringLiteral("system_update") : QStringLiteral("update"),
                                        .color = offered ? ui::schemeOf(this).primary : QColor::fromRgba(0xFF64748B),
                                        .title = offered ? QStringLiteral("Update Quillmar") : QStringLiteral("Check for updates"),
                                        .subtitle = subtitleOf(m_updates),
                                        .key = QStringLiteral("settings-update")};
    // A running check gives the row a ring and no tap, so neither a second check nor an offered
    // update can be started from here until it ends. The icon and title still follow the offer.
    if (m_updates.checking()) {
        auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
        ring->setFixedSize(20, 20);
        options.trailing = ring;
    } else if (offered) {
        auto *button = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Update"));
        button->setObjectName(QStringLiteral("settings-update-open"));
        connect(button, &ui::Control::clicked, this, [this] { startDetached(updates::openUpdate(this, m_updates), kPlace); });
        options.trailing = button;
        // The row's own tap does the same as the button, so a tap beside the button opens the
        // update too.
        options.onTap = [this] { startDetached(updates::openUpdate(this, m_updates), kPlace); };
    } else {
        options.onTap = [this] { startDetached(m_updates.check(true), kPlace); };
    }
    auto *row = new widgets::SettingsRow(std::move(options));
    row->setObjectName(QStringLiteral("settings-update-row"));
    if (m_row) {
        m_row->hide();
        m_row->deleteLater();
    }
    m_row = row;
    layout()->addWidget(row);
}

} // namespace quillmar::settings
