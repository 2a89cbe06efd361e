/*
 * Lists the chat store's sticker packs as rows of one card and starts the making or opening of a
 * pack from taps. Taps run create() or open() as detached coroutines; create() asks for a name,
 * makes the pack through the API and goes on into open(), which waits for the pack's screen to
 * close. reload() only asks the store to load: the rows change when the store's stickerSetsChanged
 * signal runs rebuild(), which reads the packs afresh. The screen therefore has no list of its own
 * to keep in step.
 */
#include "screens/stickers/StickersScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "screens/chat/parts/StickerView.h"
#include "screens/stickers/StickerSetScreen.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "util/Detached.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("sticker packs");

// A round tinted badge with an icon, where a pack has no sticker to show or for "New pack".
class Badge : public QWidget {
public:
    // The icon is asked for at half the badge's size, 22 for a badge of 44, and is then centred by
    // its own size hint rather than by the size asked for.
    Badge(QString icon, int size, QWidget *parent = nullptr) : QWidget(parent), m_icon(new ui::Icon(std::move(icon), size / 2, this))
    {
        setFixedSize(size, size);
        m_icon->setColorRole(&theme::ColorScheme::onPrimaryContainer);
        m_icon->move((size - m_icon->sizeHint().width()) / 2, (size - m_icon->sizeHint().height()) / 2);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is read from the scheme at each paint, so none is stored here that a change
        // of theme could leave stale.
        painter.setBrush(ui::schemeOf(this).primaryContainer);
        painter.drawEllipse(rect());
    }

private:
    ui::Icon *m_icon;
};

// One row of the card: the picture, the title over its subtitle, and a chevron; a tap runs it.
class PackRow : public widgets::CardRow {
public:
    PackRow(QWidget *picture, const QString &title, const QString &subtitle, bool chevron, QWidget *parent = nullptr)
        : widgets::CardRow(parent)
    {
        setAccessibleName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 12, 10);
        row->setSpacing(12);
        // The picture arrives without a parent; from here the row owns it and deletes it.
        picture->setParent(this);
        // Mouse events pass through the picture to the row; otherwise a press on the picture would
        // reach that widget first and not the row.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(picture, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ui::Text(title, ui::Text::Role::titleMedium, this);
        name->setObjectName(QStringLiteral("pack-title"));
        texts->addWidget(name);
        if (!subtitle.isEmpty()) {
            auto *below = new ui::Text(subtitle, ui::Text::Role::bodySmall, this);
            below->setObjectName(QStringLiteral("pack-subtitle"));
            below->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            texts->addWidget(below);
        }
        row->addLayout(texts, 1);
        if (chevron)
            row->addWidget(new ui::Icon(QStringLiteral("chevron_right"), 24, this), 0, Qt::AlignVCenter);
    }

};

} // namespace

QString StickersScreen::headerFor(int packs)
{
    if (packs == 0)
        return {};
    return packs == 1 ? QStringLiteral("1 pack") : QString::number(packs) + QStringLiteral(" packs");
}

QString StickersScreen::subtitleFor(const StickerSetInfo &pack)
{
    QString text = QString::number(pack.stickers.size()) + QStringLiteral(" stickers");
    // The branches exclude each other and ownership is tested first, so a pack with both flags set
    // reads as "yours".
    if (pack.mine)
        text += QStringLiteral("  ·  yours");
    else if (pack.builtin)
        text += QStringLiteral("  ·  built in");
    return text;
}

StickersScreen::StickersScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_bar(new ui::AppBar(QStringLiteral("Stickers"))),
      m_new(new ui::IconButton(QStringLiteral("add"), QStringLiteral("New pack"))),
      m_progress(new ui::Progress(ui::Progress::Shape::Circular)), m_page(new ui::ScrollPage)
{
    setObjectName(QStringLiteral("StickersScreen"));
    ui::followTheme(this);
    m_bar->setBackLeaving(this);
    m_bar->addAction(m_new);
    connect(m_new, &ui::Control::clicked, this, [this] { startDetached(create(), kPlace); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    // The indicator and the page share the same stretch, and rebuild() shows just one of them. A
    // hidden widget takes no room in a box layout, so the visible one gets all the space below the
    // bar.
    column->addWidget(m_progress, 1, Qt::AlignCenter);
    column->addWidget(m_page, 1);
    // The card is made anew for each change of the packs, inside one lasting section.
    m_holder = new QWidget;
    auto *holder = new QVBoxLayout(m_holder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_page->addSection(m_holder);
    // Connected before reload() starts, so that the signal of that load finds its slot. rebuild()
    // first shows what the store already holds, then reload() asks for a newer list.
    connect(&services.store(), &ChatStore::stickerSetsChanged, this, &StickersScreen::rebuild);
    rebuild();
    reload();
}

void StickersScreen::reload()
{
    // The lambda captures nothing and takes the store as a parameter. A coroutine's parameters
    // live in its own frame, while captures would die with this temporary lambda at the end of the
    // statement, though the load may still be waiting.
    startDetached(
        [](ChatStore &store) -> QCoro::Task<> {
            try {
                co_await store.loadStickerSets(true);
            } catch (const std::exception &) {
                // the list stays as it was (or the indicator, when none was ever loaded)
            }
        }(m_services.store()),
        kPlace);
}

void StickersScreen::rebuild()
{
    // No value means that nothing was loaded yet and leaves the indicator alone on the page. An
    // empty list is a different case: the card then appears without a title and with "New pack" as
    // its single row.
    const std::optional<QList<StickerSetInfo>> &packs = m_services.store().stickerSets();
    m_progress->setVisible(!packs);
    m_page->setVisible(bool(packs));
    if (!packs)
        return;
    QList<QWidget *> rows;
    for (const StickerSetInfo &pack : *packs) {
        // The cast gives both arms of the conditional a common type, as the two widget classes do
        // not convert to each other.
        QWidget *picture = pack.stickers.isEmpty()
                               ? static_cast<QWidget *>(new Badge(QStringLiteral("sentiment_satisfied"), 44))
                               : new chat::StickerView(pack.stickers.first(), 44, &m_services.api(), &m_services.photos());
        auto *row = new PackRow(picture, pack.title, subtitleFor(pack), true);
        row->setObjectName(QStringLiteral("pack-") + QString::number(pack.id));
        // The id is copied because the click comes long after the loop, when the list that `pack`
        // refers into may have been replaced.
        const qint64 id = pack.id;
        connect(row, &ui::Control::clicked, this, [this, id] { startDetached(open(id), kPlace); });
        rows << row;
    }
    auto *add = new PackRow(new Badge(QStringLiteral("add"), 44), QStringLiteral("New pack"), {}, false);
    add->setObjectName(QStringLiteral("new-pack"));
    connect(add, &ui::Control::clicked, this, [this] { startDetached(create(), kPlace); });
    rows << add;
    auto *card = new widgets::SectionCard({.title = headerFor(int(packs->size())), .children = rows, .footer = kFooter});
    // The old card is hidden first so that it takes no room in the holder while it waits for
    // deletion. deleteLater() puts the deletion off to the event loop, so a row whose click
    // handler is still running is not destroyed under it.
    if (m_card) {
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = card;
    m_holder->layout()->addWidget(card);
    if (m_holder->isVisible())
        card->show(); // at once, not at the layout's next turn
}

void StickersScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

QCoro::Task<> StickersScreen::open(qint64 packId)
{
    QPointer<StickersScreen> self(this);
    ui::RouteResult shown = openCompact(this, new StickerSetScreen(m_services, QString::number(packId)));
    co_await shown;
    // The screen can be destroyed while the pack's screen is open. The QPointer then reads null,
    // and reload() would reach for members that are gone.
    if (!self)
        co_return;
    reload();
}

QCoro::Task<> StickersScreen::create()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<StickersScreen> self(this);
    ui::TextPromptOptions prompt;
    prompt.title = QStringLiteral("New sticker pack");
    prompt.label = QStringLiteral("Pack name");
    prompt.confirm = QStringLiteral("Create");
    auto *content = new ui::TextPromptContent(prompt);
    // The line edit cuts input at 64 characters, and the trimming below can only shorten the name
    // further.
    content->field()->lineEdit()->setMaxLength(64);
    ui::RouteResult asked = ui::showDialog(*navigator, content);
    const std::optional<QVariant> answer = co_await asked;
    // A dismissed dialog gives no answer and becomes an empty name; a name of blanks alone trims
    // to the same. One test below ends both cases without a request.
    const QString name = answer ? answer->toString().trimmed() : QString();
    if (name.isEmpty() || !self)
        co_return;
    try {
        const StickerSetInfo made = co_await m_services.api().createStickerSet(name);
        reload();
        // Waiting here keeps create() running until the new pack's screen closes, after which
        // open() reloads the packs once more.
        if (self)
            co_await open(made.id);
    } catch (const ApiException &error) {
        if (self)
            widgets::say(this, failureText(error, QStringLiteral("create")));
    }
}

} // namespace quillmar
