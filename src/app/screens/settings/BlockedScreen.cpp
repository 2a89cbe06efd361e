/*
 * Draws one of three bodies from m_blocked: a spinner while it has no value, a line of text when
 * it is empty, or a row for each person. load() replaces m_blocked and then calls rebuild(), which
 * makes a whole new body instead of editing the old one. The button on a row starts unblock(),
 * which ends in load() again.
 */
#include "screens/settings/BlockedScreen.h"

#include "api/ApiClient.h"
#include "screens/contacts/PageBody.h"
#include "screens/contacts/PersonRow.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Route.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "util/Detached.h"
#include "widgets/PlaceholderPage.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {
const QString kPlace = QStringLiteral("BlockedScreen");
}

BlockedScreen::BlockedScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_bar(new ui::AppBar(QStringLiteral("Blocked people")))
{
    setObjectName(QStringLiteral("blocked-screen"));
    ui::followTheme(this);
    m_bar->setBackLeaving(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    // Puts up the spinner first, as m_blocked has no value yet; load() then replaces it.
    rebuild();
    startDetached(load(), kPlace);
}

QCoro::Task<> BlockedScreen::load()
{
    QPointer<BlockedScreen> self(this);
    // Collected in a local, so during a reload m_blocked keeps its old value and the old rows stay
    // instead of the spinner.
    QList<PublicUser> list;
    try {
        list = co_await m_services.api().blockedUsers();
    } catch (const std::exception &) {
        list.clear(); // read as nobody blocked
    }
    // The screen may have been closed during the wait; its fields must not be touched then.
    if (!self)
        co_return;
    m_blocked = std::move(list);
    rebuild();
}

// Changes nothing in m_blocked itself. On success the wait includes the reload, so the task ends
// with the new list on show.
QCoro::Task<> BlockedScreen::unblock(qint64 userId)
{
    QPointer<BlockedScreen> self(this);
    try {
        co_await m_services.store().unblock(userId);
    } catch (const std::exception &) {
        co_return; // the list stays as it is
    }
    if (self)
        co_await load();
}

// Call it after every change of m_blocked, since the body does not follow the field by itself.
void BlockedScreen::rebuild()
{
    QWidget *next = nullptr;
    if (!m_blocked) {
        next = new QWidget;
        auto *box = new QVBoxLayout(next);
        box->addWidget(new ui::Progress(ui::Progress::Shape::Circular), 0, Qt::AlignCenter);
    } else if (m_blocked->isEmpty()) {
        next = new QWidget;
        auto *box = new QVBoxLayout(next);
        auto *empty = widgets::words(QStringLiteral("You haven't blocked anyone"), widgets::Say::body, true);
        empty->setObjectName(QStringLiteral("blocked-empty"));
        box->addWidget(empty, 0, Qt::AlignCenter);
    } else {
        auto *page = new ui::ScrollPage;
        page->setPageMargins(QMarginsF(0, 8, 0, 8));
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const PublicUser &user : *m_blocked) {
            auto *unblockButton = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Unblock"));
            unblockButton->setObjectName(QStringLiteral("unblock-%1").arg(user.id));
            // The id is copied for the click: `user` refers into m_blocked, which load() replaces.
            const qint64 id = user.id;
            connect(unblockButton, &ui::Control::clicked, this, [this, id] { startDetached(unblock(id), kPlace); });
            auto *row = new PersonRow(user.displayName(), user.photoUrl, 20,
                                      user.username ? QStringLiteral("@") + *user.username : QString(), unblockButton);
            row->setObjectName(QStringLiteral("blocked-%1").arg(user.id));
            row->setAccessibleName(user.displayName());
            rows->addWidget(row);
        }
        page->addSection(list);
        next = page;
    }
    // The bar stays in place; only the body under it is exchanged. m_body is null on the first
    // call, from the constructor.
    replaceBody(this, m_body, next);
}

} // namespace quillmar
