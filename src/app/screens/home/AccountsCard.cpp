/*
 * Opens a popup card of account rows that is painted by hand, with child widgets just for the
 * avatars. refresh() reads the rows from the session and the accounts, sizes the card and its
 * surrounding layer, and runs again whenever the accounts report a change. Painting and hit
 * testing both repeat the same row arithmetic, so the three must be changed together.
 * showAccountsCard() places the layer by its anchor and waits until the popup has closed.
 */
#include "screens/home/AccountsCard.h"
#include "screens/home/RaisedLayer.h"

#include "media/PhotoLoader.h"
#include "platform/Haptics.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "widgets/AccountSwitch.h"
#include "widgets/Avatar.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillmar::home {

namespace {

// Heights in pixels of an account row and of the "Add account" row. refresh(), paintEvent() and
// mouseReleaseEvent() all compute positions from them.
constexpr int kRow = 56;
constexpr int kAddRow = 48;
constexpr int kShadow = RaisedLayer::kShadow;

class AccountsCard : public QWidget {
public:
    AccountsCard(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
    {
        setObjectName(QStringLiteral("accounts-card"));
        setFixedWidth(272);
        // With the card as the connection's context, the connection ends when the card is
        // destroyed.
        connect(&services.accounts(), &Accounts::changed, this, [this] { refresh(); });
        refresh();
    }

    // Takes a new snapshot of the rows and rebuilds what depends on it: the height, the avatars
    // and the size of the layer around the card.
    void refresh()
    {
        m_rows = accountRows(m_services.session(), m_services.accounts());
        m_canAdd = m_services.accounts().canAdd();
        // There are 8 px above and below the rows, and the add row brings a 1 px divider. Two
        // accounts with the add row give 8 + 112 + 49 + 8 = 177; three without it give 8 + 168 + 8
        // = 184.
        setFixedHeight(8 + int(m_rows.size()) * kRow + (m_canAdd ? 1 + kAddRow : 0) + 8);
        // Each row's avatar: the initial, and the account's photo over it once loaded.
        qDeleteAll(m_avatars);
        m_avatars.clear();
        for (int i = 0; i < m_rows.size(); ++i) {
            const AccountRow &row = m_rows.at(i);
            auto *avatar = new widgets::Avatar(row.name, row.photo, 18, this);
            // Clicks on an avatar must fall through to the card, which finds the row from the
            // position.
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            avatar->setPhotos(&m_services.photos());
            // 10 px above and below the 36 px avatar fill the 56 px row; the second row's avatar
            // starts at 8 + 56 + 10 = 74.
            avatar->setGeometry(14, 8 + i * kRow + 10, 36, 36);
            // A child added to a parent that is already visible stays hidden until it is shown,
            // which matters for a refresh while the card is open.
            avatar->show();
            m_avatars.append(avatar);
        }
        // The layer has to leave room for the shadow on all four sides, so it follows each change
        // of the card's height.
        if (parentWidget())
            parentWidget()->setFixedSize(width() + 2 * kShadow, height() + 2 * kShadow);
        // A new waiting count alone leaves the size as it was, so the repaint has to be requested.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto scheme = ui::schemeOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.surfaceContainerLow);
        painter.drawRoundedRect(rect(), 18, 18);
        QFont name;
        name.setPixelSize(15);
        name.setWeight(QFont::Medium);
        QFont small;
        small.setPixelSize(13);
        for (int i = 0; i < m_rows.size(); ++i) {
            const AccountRow &row = m_rows.at(i);
            const QRect r(0, 8 + i * kRow, width(), kRow);
            painter.setFont(name);
            // With a handle, the name is bottom aligned in the upper 32 px (56 / 2 + 4) and the
            // handle starts right below. Without one, the name is centred in the whole row.
            const QRect text(60, r.top(), width() - 110, row.handle.isEmpty() ? kRow : kRow / 2 + 4);
            painter.setPen(scheme.onSurface);
            painter.drawText(text, Qt::AlignLeft | (row.handle.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom),
                             QFontMetrics(name).elidedText(row.name, Qt::ElideRight, text.width()));
            if (!row.handle.isEmpty()) {
                painter.setFont(small);
                painter.setPen(scheme.onSurfaceVariant);
                painter.drawText(QRect(60, r.top() + kRow / 2 + 4, width() - 110, 20), Qt::AlignLeft | Qt::AlignTop,
                                 QFontMetrics(small).elidedText(row.handle, Qt::ElideRight, width() - 110));
            }
            const QRect end(width() - 48, r.top(), 36, kRow);
            // A row without a slot is the account in use and gets the check mark; the others show
            // their waiting count if its text isn't empty.
            if (!row.slot) {
                ui::drawIcon(painter, end, QStringLiteral("check"), scheme.primary, 20);
            } else if (const QString count = waitingCountText(m_services.accounts().waiting().value(*row.slot)); !count.isEmpty()) {
                QFont badge;
                badge.setPixelSize(12);
                badge.setWeight(QFont::DemiBold);
                // At least as wide as it is high, so a short count gives a circle of 20 px; a
                // longer one widens the pill to the left, its right end staying put.
                const int w = std::max(20, QFontMetrics(badge).horizontalAdvance(count) + 12);
                const QRectF pill(end.right() - w, r.center().y() - 10, w, 20);
                painter.setPen(Qt::NoPen);
                painter.setBrush(scheme.primary);
                painter.drawRoundedRect(pill, 10, 10);
                painter.setFont(badge);
                painter.setPen(scheme.onPrimary);
                painter.drawText(pill, Qt::AlignCenter, count);
            }
        }
        if (m_canAdd) {
            // The divider takes the first pixel below the rows, and the add row begins one pixel
            // further down, matching the 1 + kAddRow in refresh().
            const int top = 8 + int(m_rows.size()) * kRow;
            QColor line = scheme.outline;
            line.setAlphaF(0.5);
            painter.fillRect(QRect(14, top, width() - 28, 1), line);
            const QRect r(0, top + 1, width(), kAddRow);
            ui::drawIcon(painter, QRect(14, r.top(), 36, kAddRow), QStringLiteral("add"), scheme.primary, 22);
            painter.setFont(name);
            painter.setPen(scheme.primary);
            painter.drawText(QRect(60, r.top(), width() - 70, kAddRow), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Add account"));
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const int y = int(event->position().y()) - 8;
        // Integer division rounds towards zero, so a release 3 px above the first row would give
        // index 0 without the test for a negative y. A release at 70 px gives 62 / 56 = 1, the
        // second row.
        const int index = y >= 0 ? y / kRow : -1;
        ui::Navigator *navigator = ui::Navigator::of(this);
        if (index >= 0 && index < m_rows.size()) {
            // A copy, so the slot stays valid in this handler even if a refresh replaces m_rows.
            const AccountRow row = m_rows.at(index);
            if (!row.slot) {
                // Tapping the account already in use just closes the card.
                if (navigator)
                    navigator->pop();
                return;
            }
            startDetached(switchAccount(this, m_services.accounts(), *row.slot), QStringLiteral("accounts card"));
        } else if (m_canAdd && y >= int(m_rows.size()) * kRow) {
            // Everything below the last row counts as the add row, including the divider and the
            // bottom padding.
            startDetached(addAccount(this, m_services.accounts()), QStringLiteral("accounts card"));
        }
    }

private:
    Services &m_services;
    QList<AccountRow> m_rows;
    QList<widgets::Avatar *> m_avatars;
    bool m_canAdd = false;
};

// The popup's content: the card, raised over its shadow.
class AccountsLayer : public RaisedLayer {
public:
    explicit AccountsLayer(Services &services) : RaisedLayer(18)
    {
        // The card's constructor already calls refresh(), which sizes its parent, so this layer
        // has its full size before the popup is placed.
        m_card = new AccountsCard(services, this);
        m_card->move(kShadow, kShadow);
        setRaisedCard(m_card);
    }

    QSize cardSize() const { return m_card->size(); }

private:
    AccountsCard *m_card = nullptr;
};

} // namespace

QCoro::Task<> showAccountsCard(QWidget *context, Services &services, QRect anchor)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    haptics().mediumImpact();
    // The card doesn't wait for this: it opens with the counts at hand and repaints if the
    // accounts report new ones.
    startDetached(services.accounts().refreshWaiting(), QStringLiteral("accounts card"));
    ui::PopupOptions options;
    options.name = QStringLiteral("accounts-card");
    options.barrierOpacity = 0.18;
    options.barrierLabel = QStringLiteral("Close");
    options.duration = std::chrono::milliseconds(180);
    options.reverseDuration = std::chrono::milliseconds(180);
    RaisedLayer::growFromCardCorner(options);
    // The anchor is captured by value because the function is stored in the options. The cast
    // holds because the content pushed below is an AccountsLayer. The rectangle is computed for
    // the card itself, then grown by the shadow margin to fit the layer, then moved to the area's
    // origin.
    options.place = [anchor](const QRect &area, QWidget *content) {
        const QSize card = static_cast<AccountsLayer *>(content)->cardSize();
        return accountsCardRect(area.size(), anchor, card.height(), card.width())
            .adjusted(-kShadow, -kShadow, kShadow, kShadow)
            .translated(area.topLeft());
    };
    ui::RouteResult result = navigator->pushPopup(new AccountsLayer(services), options);
    co_await result;
}

} // namespace quillmar::home
