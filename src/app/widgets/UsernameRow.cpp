/*
 * Copies a username to the clipboard and builds the tappable row that offers it. Activating the
 * row copies at once; the share button opens a menu instead, and the id of the picked entry goes
 * to choose(), which runs a callback from the options or copies. The options hold the name without
 * its "@", which is added once for the shown text and again for the clipboard. The menu answers
 * later, so its callback has to check that the row still exists.
 */
#include "widgets/UsernameRow.h"

#include "platform/Haptics.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "widgets/FitText.h"
#include "widgets/TopNotice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::widgets {

using namespace std::chrono_literals;

void copyUsername(QWidget *context, const QString &username)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(QLatin1Char('@') + username);
    haptics().selectionClick();
    // With no notice host around `context` the copy still happens, just without a notice.
    if (TopNoticeMessenger *host = TopNoticeMessenger::maybeOf(context)) {
        host->removeCurrentNotice();
        host->showNotice({.text = QStringLiteral("Username copied"), .duration = 2s});
    }
}

UsernameRow::UsernameRow(UsernameRowOptions options, QWidget *parent) : ui::Control(parent), m_options(std::move(options))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QString shown = QLatin1Char('@') + m_options.username;
    setAccessibleName(shown);
    ui::Tooltip::attach(this, QStringLiteral("Copy ") + shown, 600ms);

    const theme::Theme &look = ui::lookOf(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 4, 8);
    row->setSpacing(0);
    auto *at = new ui::Icon(QStringLiteral("alternate_email"), 24, this);
    at->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    auto *slot = new QWidget(this);
    // The 24 px icon sits at the left of a 40 px slot, which leaves 16 px before the texts; with
    // the left margin of 16 they start at 56.
    slot->setFixedWidth(40);
    auto *slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(at, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(slot);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_name = new FitText(shown, look.textTheme.bodyLarge, this);
    texts->addWidget(m_name);
    texts->addSpacing(2);
    m_label = new ui::Text(m_options.label + QStringLiteral("  \u00B7  tap to copy"), ui::Text::Role::bodySmall, this);
    m_label->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    texts->addWidget(m_label);
    // The stretch of 1 gives the texts the spare width and keeps the share button at the far end.
    row->addLayout(texts, 1);

    m_share = new ui::IconButton(QStringLiteral("share"), QStringLiteral("Share"), this);
    ui::Tooltip::attach(m_share, QStringLiteral("Share"));
    connect(m_share, &ui::Control::clicked, this, &UsernameRow::openMenu);
    row->addWidget(m_share, 0, Qt::AlignVCenter);
}

void UsernameRow::activate()
{
    copyUsername(this, m_options.username);
}

void UsernameRow::choose(const QString &value)
{
    if (value == QLatin1String("link")) {
        if (m_options.onCopyLink)
            m_options.onCopyLink();
    } else if (value == QLatin1String("share")) {
        if (m_options.onShare)
            m_options.onShare();
    } else {
        copyUsername(this, m_options.username);
    }
}

void UsernameRow::openMenu()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        return;
    // The ids must match the strings choose() compares: an unmatched one would copy the name.
    std::vector<ui::MenuItem> items{
        {.id = QStringLiteral("copy"), .label = QStringLiteral("Copy username"), .icon = QStringLiteral("alternate_email")},
        {.id = QStringLiteral("link"), .label = QStringLiteral("Copy link"), .icon = QStringLiteral("link")},
        {.id = QStringLiteral("share"), .label = QStringLiteral("Share"), .icon = QStringLiteral("share")},
    };
    // The row can be destroyed while the menu is open, and the QPointer then turns null. An empty
    // answer means that nothing was picked, so nothing runs.
    QPointer<UsernameRow> self(this);
    ui::showMenu(*navigator, std::move(items), m_share).onDone([self](const std::optional<QVariant> &value) {
        if (self && value)
            self->choose(value->toString());
    });
}

void UsernameRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    const QColor tint = ui::schemeOf(this).onSurface;
    // The tint and the ink lie beneath the icon and texts, since Qt paints child widgets after
    // their parent.
    if (overlayOpacity() > 0)
        painter.fillPath(shape, ui::withOpacity(tint, overlayOpacity()));
    ink().paint(painter, shape, tint, 0.12);
}

} // namespace quillmar::widgets
