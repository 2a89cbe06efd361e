/*
 * Shows how much room downloaded media take and empties them after a question. The page is drawn
 * from two members, m_size and m_clearing: a change to either is followed by rebuild(), which
 * makes the cards anew and hands them to m_frame. The constructor draws once without a size and
 * then starts measure(); a tap on the row starts clear(), which awaits measure() for the new
 * figure. Both coroutines can outlive the widget, so each takes a QPointer before its first
 * co_await and tests it before touching a member again.
 */
#include "screens/settings/StorageScreen.h"

#include "media/MediaTools.h"
#include "platform/Platform.h"
#include "screens/settings/SettingsFrame.h"
#include "startup/Services.h"
#include "state/StoreSettings.h"
#include "theme/TextRoles.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Route.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("StorageScreen");
constexpr QRgb kTeal = 0xFF0EA5A4;

// The disc is painted by this widget and the icon is its child, so Qt draws the icon on top of it.
class Badge : public QWidget {
public:
    Badge() : m_icon(new ui::Icon(QStringLiteral("sd_storage"), 34, this))
    {
        setFixedSize(76, 76);
        m_icon->setColor(QColor::fromRgba(kTeal));
        // Centred by the icon's own size hint: a hint of 34 gives (76 - 34) / 2 = 21 on both axes.
        m_icon->move((76 - m_icon->sizeHint().width()) / 2, (76 - m_icon->sizeHint().height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(QColor::fromRgba(kTeal), 0.14));
        painter.drawEllipse(rect());
    }

private:
    ui::Icon *m_icon;
};

} // namespace

StorageScreen::StorageScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_frame(new SettingsFrame(QStringLiteral("Data and storage")))
{
    setObjectName(QStringLiteral("storage-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    rebuild();
    // Started after rebuild(), so the page already stands with "Measuring…" while the store is
    // still counting.
    startDetached(measure(), kPlace);
}

QCoro::Task<> StorageScreen::measure()
{
    QPointer<StorageScreen> self(this);
    // If this throws, m_size keeps its earlier value and the page stays as it was drawn.
    const qint64 used = co_await StoreSettings(m_services.store()).storageUsed();
    if (!self)
        co_return;
    m_size = used;
    rebuild();
}

QCoro::Task<> StorageScreen::clear()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    // Without a navigator there is nowhere to ask, so nothing is cleared.
    if (!navigator || m_clearing)
        co_return;
    QPointer<StorageScreen> self(this);
    ui::QuestionOptions question;
    question.title = QStringLiteral("Clear downloaded media?");
    question.message = QStringLiteral("Photos, videos, voice messages and files are removed from ") + thisDevice() +
                       QStringLiteral(". Your chats stay, and recent media downloads again when you open it. Older "
                                      "videos and files are kept only on ") +
                       (isDesktop() ? QStringLiteral("devices") : QStringLiteral("phones")) +
                       QStringLiteral(", not on Quillmar: once cleared here they have to be sent to you again.");
    question.confirm = QStringLiteral("Clear");
    question.primary = false;
    const bool yes = co_await ui::confirmed(ui::showQuestion(*navigator, question));
    // The page can be destroyed while the question is open, so a yes alone is not enough to go on
    // to the members below.
    if (!yes || !self)
        co_return;
    // Set before rebuild(), which reads it to show the busy title and to leave the row without a
    // tap handler.
    m_clearing = true;
    rebuild();
    try {
        // Not stopped by leaving the page: the store does the work.
        co_await StoreSettings(m_services.store()).clearMediaCache();
        // m_clearing is still true here, so the rebuild inside measure() shows the new size while
        // the row stays busy. A failure of that second measuring lands in the same catch as a
        // failed clearing, which frees the row again.
        if (self)
            co_await measure();
    } catch (...) {
        if (self) {
            m_clearing = false;
            rebuild();
        }
        throw; // not shown; the error reporter hears of it
    }
    if (!self)
        co_return;
    m_clearing = false;
    rebuild();
}

// No widget made here is kept in a member, so whatever has to survive a rebuild must live in
// m_size or m_clearing.
void StorageScreen::rebuild()
{
    QList<QWidget *> cards;
    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 16, 24, 12);
    headerColumn->setSpacing(10);
    headerColumn->addWidget(new Badge, 0, Qt::AlignHCenter);
    auto *size = new ui::Text(m_size ? formatBytes(*m_size) : QStringLiteral("Measuring…"), ui::Text::Role::headlineMedium);
    size->setObjectName(QStringLiteral("storage-size"));
    size->setAlignment(Qt::AlignHCenter);
    // Without the style's own colour, so the figure follows a change of theme.
    theme::TextStyle figures = ui::lookOf(this).textTheme.headlineMedium.withColor(QColor());
    figures.tabularFigures = true;
    size->setStyle(figures);
    headerColumn->addWidget(size);
    auto *what = mutedLine(QStringLiteral("Photos, videos and files kept on ") + thisDevice(), QMargins());
    what->setObjectName(QStringLiteral("storage-what"));
    headerColumn->addWidget(what);
    cards << header;

    // Needs a known size above zero: with no size yet, with 0 bytes, or during a clearing the row
    // is faded and inert; with 1 byte and no clearing it can be tapped.
    const bool enabled = !m_clearing && m_size && *m_size > 0;
    widgets::SettingsRowOptions options{.icon = QStringLiteral("cleaning_services"),
                                        .color = QColor::fromRgba(0xFFE5484D),
                                        .title = m_clearing ? QStringLiteral("Clearing…")
                                                            : QStringLiteral("Clear downloaded media"),
                                        .destructive = true,
                                        .key = QStringLiteral("storage-clear")};
    // The opacity effect further down changes only the look; leaving onTap unset is what keeps a
    // disabled row from starting clear().
    if (enabled)
        options.onTap = [this] { startDetached(clear(), kPlace); };
    auto *row = new widgets::SettingsRow(std::move(options));
    row->setObjectName(QStringLiteral("storage-clear"));
    if (!enabled) {
        auto *faded = new QGraphicsOpacityEffect(row);
        faded->setOpacity(0.45);
        row->setGraphicsEffect(faded);
    }
    cards << new widgets::SectionCard(
        {.children = {row},
         .footer = QStringLiteral("Your chats stay. Media downloads again when you open it, except older videos and "
                                  "files: those would have to be sent to you again.")});

    auto *rule = new QWidget;
    auto *line = new QHBoxLayout(rule);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(12);
    auto *info = new ui::Icon(QStringLiteral("info"), 20);
    info->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    line->addWidget(info, 0, Qt::AlignTop);
    auto *text = new ui::Text(QStringLiteral("Photos load small previews automatically. Videos and files download "
                                             "only when you tap them."),
                              ui::Text::Role::bodyMedium);
    text->setMaxLines(0);
    line->addWidget(text, 1);
    cards << new widgets::SectionCard({.title = QStringLiteral("Automatic download"), .children = {rule}});
    m_frame->showCards(cards, false);
}

} // namespace quillmar
