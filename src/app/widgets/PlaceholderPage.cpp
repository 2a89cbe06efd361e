/*
 * Builds two full-page messages on one column: a stretch above, the items, and a second stretch
 * that each constructor adds last, so that the block sits centred in height. centredColumn starts
 * the column, words makes the texts and addCentred places the badge and the buttons. LoadFailed
 * paints its badge circle itself, beneath the icon, and button clicks go to the retry callback or
 * to the session's sign-out.
 */
#include "widgets/PlaceholderPage.h"

#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Text.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar {

namespace {

using widgets::addCentred;
using widgets::centredColumn;
using widgets::Say;
using widgets::words;

const QString kPlace = QStringLiteral("placeholder page");

void signOut(SessionController &session)
{
    startDetached(session.signOut(), kPlace);
}

} // namespace

// ---- The centred column

QVBoxLayout *widgets::centredColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    return column;
}

void widgets::addCentred(QVBoxLayout *column, QWidget *item)
{
    // The alignment keeps the item at its own width; without it the layout would stretch a button
    // across the column.
    column->addWidget(item, 0, Qt::AlignHCenter);
}

ui::Text *widgets::words(QString text, Say say, bool muted)
{
    auto *shown = new ui::Text(std::move(text), say == Say::title ? ui::Text::Role::titleLarge
                                                : say == Say::name ? ui::Text::Role::titleMedium
                                                                   : ui::Text::Role::bodyMedium);
    if (say == Say::name)
        shown->setWeight(700);
    shown->setMaxLines(0);
    shown->setPreferredWidth(420);
    // The pages add these texts without a layout alignment, so the widget may be wider than its
    // lines and has to centre them itself.
    shown->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (muted)
        shown->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    return shown;
}

// ---- LoadFailed

LoadFailed::LoadFailed(QString message, std::function<void()> retry, QWidget *parent)
    : QWidget(parent), m_badge(new QWidget)
{
    QVBoxLayout *column = centredColumn(this);
    m_badge->setFixedSize(64, 64);
    auto *icon = new ui::Icon(QStringLiteral("cloud_off"), 30, m_badge);
    // Centres the icon in the badge: (64 - 30) / 2 = 17.
    icon->move(17, 17);
    addCentred(column, m_badge);
    column->addSpacing(16);
    column->addWidget(words(kTitle, Say::title));
    column->addSpacing(6);
    column->addWidget(words(std::move(message), Say::body, true));
    if (retry) {
        column->addSpacing(18);
        auto *button = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Try again"));
        button->setMinimumSize(160, 46);
        // The lambda keeps its own copy of the callback, and the connection ends with the page.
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
    // The badge is a direct child, so its geometry is already in the page's coordinates.
    painter.drawEllipse(QRectF(m_badge->geometry()));
}

// ---- PlaceholderPage

PlaceholderPage::PlaceholderPage(QString title, QString detail, SessionController *signOutFrom, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(title);
    QVBoxLayout *column = centredColumn(this);
    // Moved only now, after m_title and the object name have taken their copies.
    column->addWidget(words(std::move(title), Say::title));
    if (!detail.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(words(std::move(detail), Say::body, true));
    }
    if (signOutFrom) {
        column->addSpacing(24);
        auto *out = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign out"));
        // Only the pointer is held: the session must outlive the page.
        connect(out, &ui::Button::clicked, this, [signOutFrom] { signOut(*signOutFrom); });
        addCentred(column, out);
    }
    column->addStretch(1);
}

} // namespace quillmar
