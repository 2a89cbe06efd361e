/*
 * Shows one sticker pack and runs the changes made to it. The constructor draws a loading body and
 * starts load(); whatever then alters m_pack, m_error or m_busy calls rebuild(), which throws the
 * old body away and makes a new one from those three. Taps, long presses and the title bar's menu
 * start detached coroutines, which hand their request to busyRun() as a function. The screen can
 * be closed during any wait, so the coroutines hold a QPointer to it and test that before touching
 * a member again. What a request needs is copied out beforehand, so it can finish without the
 * screen.
 */
#include "screens/stickers/StickerSetScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaTools.h"
#include "models/MediaInfo.h"
#include "screens/chat/parts/StickerView.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/TopNotice.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace quillmar {

namespace {

using namespace std::chrono_literals;

const QString kPlace = QStringLiteral("sticker pack");

// One cell of the grid: a sticker (a long press or a right click asks for its menu; a plain tap
// does nothing) or the add tile (a tap adds pictures).
class Tile : public ui::Control {
public:
    // Takes ownership of `content` by reparenting it and centres it once by its size hint: a hint
    // of 64 in the 72 cell puts it at offset 4. The content lets mouse events through, because
    // otherwise it would take the presses meant for the tile.
    Tile(QWidget *content, QString name, QWidget *parent = nullptr) : ui::Control(parent)
    {
        setFixedSize(StickerSetScreen::kTile, StickerSetScreen::kTile);
        setAccessibleName(std::move(name));
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->move((width() - content->sizeHint().width()) / 2, (height() - content->sizeHint().height()) / 2);
        m_hold.setSingleShot(true);
        m_hold.setInterval(500ms);
        // Fires only when the button stayed down for the full 500 ms. m_held is set before onMenu
        // runs, so the release that ends this press is recognised even if the callback opens
        // something at once.
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
            m_held = true;
            if (onMenu)
                onMenu();
        });
    }
    std::function<void()> onMenu;
    bool filled = false; // the add tile's soft fill

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Clears a flag left over from a hold whose release never reached this tile; otherwise the
        // next plain tap would be swallowed.
        m_held = false;
        // The add tile has no onMenu, so its timer never starts and a slow press on it still ends
        // as a tap. The right button is left to contextMenuEvent, which keeps it from asking
        // twice.
        if (event->button() == Qt::LeftButton && onMenu)
            m_hold.start();
        ui::Control::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Stopped first, so a release before 500 ms can't be followed by a menu.
        m_hold.stop();
        if (m_held) { // the press became the menu: no tap on top of it
            m_held = false;
            event->accept();
            return;
        }
        ui::Control::mouseReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (onMenu)
            onMenu();
        // Accepted even without a menu, since an ignored context menu event would travel on to the
        // parent widget.
        event->accept();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        // The layers go from the bottom up: this fill, then the state overlay, then the ink, all
        // in the same rounded shape. A disabled add tile fades from 10% to 4%.
        if (filled) {
            QColor fill = scheme.primary;
            fill.setAlphaF(isEnabled() ? 0.10f : 0.04f);
            painter.fillPath(shape, fill);
        }
        QColor overlay = scheme.onSurface;
        overlay.setAlphaF(float(overlayOpacity()));
        painter.fillPath(shape, overlay);
        ink().paint(painter, shape, scheme.onSurface, 0.12);
    }

private:
    QTimer m_hold;
    bool m_held = false;
};

// The emoji question: 16 buttons, a tap answers with its emoji.
class EmojiChoice : public QWidget {
public:
    EmojiChoice()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 16);
        column->setSpacing(16);
        column->addWidget(new ui::Text(QStringLiteral("Which emoji fits?"), ui::Text::Role::headlineSmall, this));
        auto *grid = new QGridLayout;
        grid->setSpacing(4);
        for (int i = 0; i < StickerSetScreen::kEmoji.size(); ++i) {
            const QString emoji = StickerSetScreen::kEmoji[i];
            auto *button = new ui::Button(ui::Button::Kind::Text, emoji, this);
            button->setObjectName(QStringLiteral("emoji-") + QString::number(i));
            // The emoji is captured by value because the loop's variable is gone by the time of a
            // tap. The popped value is what askEmoji() receives from its wait; closing the dialog
            // any other way leaves that answer empty.
            QObject::connect(button, &ui::Control::clicked, this, [this, emoji] {
                if (ui::Navigator *navigator = ui::Navigator::of(this))
                    if (ui::Route *route = navigator->routeOf(this))
                        route->pop(QVariant(emoji));
            });
            // Four to a row: button 5 lands in row 1, column 1.
            grid->addWidget(button, i / 4, i % 4);
        }
        column->addLayout(grid);
    }
};

// Adds the pictures one after another. Each copy is cleaned away once it went up or failed;
// after a failure the rest are cleaned unsent and the failure goes on. `shown` gets each pack the
// service hands back.
QCoro::Task<> addPictures(ApiClient &api, qint64 packId, QList<LocalAttachment> pictures, QString emoji,
                          std::function<void(const StickerSetInfo &)> shown)
{
    // Lives outside the try block because the cleanup after it starts from here. It always means
    // the first picture not yet cleaned once the try block is left.
    int next = 0;
    std::exception_ptr failure;
    try {
        for (; next < pictures.size(); ++next) {
            const LocalAttachment &picture = pictures[next];
            std::optional<MediaInfo> media;
            // C++ forbids co_await inside a catch handler, so the upload's failure is parked here,
            // the copy is cleaned, and only then is the failure thrown again.
            std::exception_ptr step;
            try {
                const std::optional<QString> name = picture.name;
                const std::optional<QString> mime = picture.mime;
                media = co_await api.uploadMedia(QStringLiteral("sticker"), picture.path, name, mime);
            } catch (...) {
                step = std::current_exception();
            }
            const std::optional<QString> done = picture.path;
            co_await cleanOutbox(done);
            if (step)
                std::rethrow_exception(step);
            // The copy is already gone at this point, so a refusal here leaves an uploaded picture
            // outside the pack but nothing in the outbox. `media` holds a value, as a failed
            // upload was rethrown above.
            const StickerSetInfo pack = co_await api.addSticker(packId, media->id, emoji);
            if (shown)
                shown(pack);
        }
    } catch (...) {
        failure = std::current_exception();
        // With five pictures and a failure on the third, next goes from 2 to 3 and the loop below
        // cleans pictures 3 and 4. After full success next equals the size and that loop does
        // nothing.
        ++next; // the one that failed is cleaned already
    }
    for (int i = next; i < pictures.size(); ++i) {
        const std::optional<QString> unsent = pictures[i].path;
        co_await cleanOutbox(unsent);
    }
    // Thrown last, so the unsent copies are gone before the caller hears of the failure.
    if (failure)
        std::rethrow_exception(failure);
}

// Takes the list by value: the coroutine then owns its copy across the waits, whatever the caller
// does with its own.
QCoro::Task<> cleanAll(QList<LocalAttachment> pictures)
{
    for (const LocalAttachment &picture : pictures) {
        const std::optional<QString> path = picture.path;
        co_await cleanOutbox(path);
    }
}

// Swallows standard exceptions because it runs after a change the service has already accepted;
// letting them out would report that change as failed.
QCoro::Task<> reloadPacks(ChatStore &store)
{
    try {
        co_await store.loadStickerSets(true);
    } catch (const std::exception &) {
        // the packs' list stays as it was
    }
}

} // namespace

StickerSetScreen::StickerSetScreen(Services &services, QString setId, QWidget *parent)
    : QWidget(parent), m_services(services), m_setId(std::move(setId)),
      m_bar(new ui::AppBar(QStringLiteral("Sticker pack"))),
      m_menu(new ui::IconButton(QStringLiteral("more_vert"), QStringLiteral("More")))
{
    setObjectName(QStringLiteral("StickerSetScreen"));
    ui::followTheme(this);
    m_bar->setBackLeaving(this);
    m_bar->addAction(m_menu);
    // Stays hidden until rebuild() sees a pack that is the user's own.
    m_menu->hide();
    connect(m_menu, &ui::Control::clicked, this, [this] {
        ui::Navigator *navigator = ui::Navigator::of(this);
        if (!navigator)
            return;
        const ui::RouteResult chosen = ui::showMenu(
            *navigator, {ui::menuItem(QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("Delete pack"), true)},
            m_menu);
        // The menu's answer may come after the screen has gone, hence the guarded pointer in the
        // callback. A menu closed without a choice gives no value and nothing happens.
        QPointer<StickerSetScreen> self(this);
        chosen.onDone([self](const std::optional<QVariant> &value) {
            if (self && value && value->toString() == QLatin1String("delete"))
                startDetached(self->deletePack(), kPlace);
        });
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    // Must come after the column is set, because rebuild() uses layout() as a QVBoxLayout. With
    // neither pack nor error yet, it shows the circular progress.
    rebuild();
    startDetached(load(), kPlace);
}

void StickerSetScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

// Serves the first fetch and the refresh after a change. Only an ApiException becomes text; other
// exceptions go on to the caller.
QCoro::Task<> StickerSetScreen::load()
{
    QPointer<StickerSetScreen> self(this);
    try {
        StickerSetInfo pack = co_await m_services.api().stickerSet(m_setId);
        if (!self)
            co_return;
        m_pack = std::move(pack);
        m_error.reset();
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // m_pack is kept, so when a refresh fails the last known pack stays on view and this text
        // is not drawn. It appears only if no pack was ever loaded.
        m_error = failureText(error, QStringLiteral("load this pack"));
    }
    rebuild();
}

// Called between uploads while m_busy is still set, so the rebuilt body keeps its thin bar and its
// resting add tile while the new sticker appears.
void StickerSetScreen::showPack(const StickerSetInfo &pack)
{
    m_pack = pack;
    rebuild();
}

void StickerSetScreen::rebuild()
{
    m_bar->setTitle(m_pack ? m_pack->title : QStringLiteral("Sticker pack"));
    m_menu->setVisible(m_pack && m_pack->mine);
    // Deletion is deferred because rebuild() can run inside the click signal of a button in this
    // very body: a tap on the install button reaches here through busyRun() before its first wait.
    // Deleting at once would destroy the sender during its own signal. Hiding takes the old body
    // out of the layout right away.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // These point into the old body, so they are cleared before the new one is made; a part not
    // built this time then reads as null.
    m_busyBar = nullptr;
    m_install = nullptr;
    m_add = nullptr;
    m_message = nullptr;
    m_loading = nullptr;
    m_page = nullptr;
    m_tiles.clear();
    auto *column = static_cast<QVBoxLayout *>(layout());

    if (!m_pack) {
        auto *body = new QWidget;
        auto *centre = new QVBoxLayout(body);
        if (m_error) {
            m_message = new ui::Text(*m_error, ui::Text::Role::bodyLarge);
            m_message->setMaxLines(0);
            m_message->setAlignment(Qt::AlignCenter);
            m_message->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            centre->addWidget(m_message, 0, Qt::AlignCenter);
        } else {
            m_loading = new ui::Progress(ui::Progress::Shape::Circular);
            centre->addWidget(m_loading, 0, Qt::AlignCenter);
        }
        m_body = body;
        column->addWidget(body, 1);
        if (isVisible())
            body->show(); // at once, not at the layout's next turn
        return;
    }

    const StickerSetInfo &pack = *m_pack;
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (m_busy) {
        m_busyBar = new ui::Progress(ui::Progress::Shape::Linear);
        m_busyBar->setFixedHeight(2);
        stack->addWidget(m_busyBar);
    } else {
        // Reserves the bar's two pixels, so the page doesn't jump when a change starts or ends.
        stack->addSpacing(2);
    }
    m_page = new ui::ScrollPage;
    stack->addWidget(m_page, 1);

    auto *grid = new QWidget;
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(8);
    int index = 0;
    for (const StickerInfo &sticker : pack.stickers) {
        auto *tile = new Tile(new chat::StickerView(sticker, kTile - 8, &m_services.api(), &m_services.photos()),
                              sticker.emoji.isEmpty() ? QStringLiteral("Sticker") : sticker.emoji);
        tile->setObjectName(QStringLiteral("sticker-") + QString::number(sticker.id));
        // The id is copied, not the sticker referenced, because m_pack may be replaced while the
        // tile exists.
        const qint64 id = sticker.id;
        // Set for every pack, not just the user's own; for someone else's, confirmOwn() answers
        // false without asking.
        tile->onMenu = [this, id] { startDetached(stickerMenu(id), kPlace); };
        cells->addWidget(tile, index / kColumns, index % kColumns);
        m_tiles << tile;
        ++index;
    }
    // Takes the cell after the last sticker: with six stickers index is 6, so row 1, column 2. In
    // an empty pack it is the first cell.
    if (pack.mine) {
        auto *icon = new ui::Icon(QStringLiteral("add_photo_alternate"), 32);
        icon->setColorRole(&theme::ColorScheme::primary);
        auto *tile = new Tile(icon, QStringLiteral("Add stickers"));
        tile->setObjectName(QStringLiteral("add-stickers"));
        tile->filled = true;
        tile->setEnabled(!m_busy);
        connect(tile, &ui::Control::clicked, this, [this] { startDetached(addStickers(), kPlace); });
        cells->addWidget(tile, index / kColumns, index % kColumns);
        m_add = tile;
    }
    m_page->addSection(grid, Qt::AlignHCenter);

    // The label and the action both follow `installed`: a pack of 12 not yet installed offers "Add
    // 12 stickers", an installed one "Remove pack".
    if (!pack.builtin && !pack.mine) {
        m_install = new ui::Button(pack.installed ? ui::Button::Kind::Outlined : ui::Button::Kind::Filled,
                                   pack.installed ? QStringLiteral("Remove pack")
                                                  : QStringLiteral("Add ") + QString::number(pack.stickers.size()) +
                                                        QStringLiteral(" stickers"));
        m_install->setObjectName(QStringLiteral("install-pack"));
        m_install->setEnabled(!m_busy);
        connect(m_install, &ui::Control::clicked, this, [this] { startDetached(toggleInstalled(), kPlace); });
        m_page->addSection(m_install);
    }
    if (pack.mine) {
        m_message = new ui::Text(kHint, ui::Text::Role::bodyMedium);
        m_message->setMaxLines(0);
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        m_page->addSection(m_message);
    }
    m_body = body;
    column->addWidget(body, 1);
    if (isVisible())
        body->show(); // at once: a press right after a change finds the new controls
}

// Puts the screen in its busy state around `action`. An ApiException ends here as a notice, so a
// caller returns from the wait the same way after success and refusal and needs its own flag to
// tell them apart, as deletePack() does. `action` is held by value, so its captures last until the
// task is done.
QCoro::Task<> StickerSetScreen::busyRun(std::function<QCoro::Task<>()> action)
{
    QPointer<StickerSetScreen> self(this);
    m_busy = true;
    rebuild();
    std::exception_ptr other;
    try {
        co_await action();
    } catch (const ApiException &error) {
        if (self)
            widgets::say(this, error.detail && !error.detail->isEmpty()
                                   ? *error.detail
                                   : QStringLiteral("Something went wrong (") + error.code + QStringLiteral(")"));
    } catch (...) {
        // Kept until the busy state is lifted; thrown straight away, it would leave the controls
        // disabled for good.
        other = std::current_exception();
    }
    if (self) {
        m_busy = false;
        rebuild();
    }
    if (other)
        std::rethrow_exception(other);
}

QCoro::Task<> StickerSetScreen::toggleInstalled()
{
    if (!m_pack || m_busy)
        co_return;
    QPointer<StickerSetScreen> self(this);
    ApiClient *api = &m_services.api();
    ChatStore *store = &m_services.store();
    const qint64 id = m_pack->id;
    // The direction is fixed from the state at the tap, before any wait.
    const bool install = !m_pack->installed;
    std::function<QCoro::Task<>()> action = [api, store, id, install]() -> QCoro::Task<> {
        // The inner lambda captures nothing and gets everything as parameters, which are copied
        // into its coroutine frame. A coroutine lambda with captures would instead read them from
        // the lambda object, which must then outlive it.
        return [](ApiClient *api, ChatStore *store, qint64 id, bool install) -> QCoro::Task<> {
            co_await api->installStickerSet(id, install);
            co_await reloadPacks(*store);
        }(api, store, id, install);
    };
    co_await busyRun(std::move(action));
    // Also runs after a refusal, so the button returns to what the service really holds.
    if (self)
        co_await load();
}

QCoro::Task<bool> StickerSetScreen::confirmOwn(QString title, QString message, QString confirm)
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    // Packs of others, a pack not loaded and a screen outside a navigator count as "no", without a
    // question.
    if (!m_pack || !m_pack->mine || !navigator)
        co_return false;
    QPointer<StickerSetScreen> self(this);
    ui::QuestionOptions question;
    question.title = std::move(title);
    question.message = std::move(message);
    question.confirm = std::move(confirm);
    question.destructive = true;
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    // `self` is tested before m_pack, since m_pack is a member of a screen that may be gone.
    // Callers read m_pack->id after a true answer and rely on this check.
    co_return yes && self && m_pack;
}

// Goes straight to the removal question; there is no menu in between.
QCoro::Task<> StickerSetScreen::stickerMenu(qint64 stickerId)
{
    QPointer<StickerSetScreen> self(this);
    const bool remove =
        co_await confirmOwn(QStringLiteral("Remove this sticker from the pack?"), QString(), QStringLiteral("Remove"));
    if (!remove || !self)
        co_return;
    ApiClient *api = &m_services.api();
    const qint64 packId = m_pack->id;
    std::function<QCoro::Task<>()> action = [api, packId, stickerId]() { return api->removeSticker(packId, stickerId); };
    co_await busyRun(std::move(action));
    // removeSticker's result isn't used to redraw, so the pack is fetched again, after a refusal
    // too.
    if (self)
        co_await load();
}

QCoro::Task<> StickerSetScreen::deletePack()
{
    QPointer<StickerSetScreen> self(this);
    const bool remove = co_await confirmOwn(QStringLiteral("Delete this pack?"),
                                            QStringLiteral("Stickers already sent stay in chats."),
                                            QStringLiteral("Delete"));
    if (!remove || !self)
        co_return;
    ApiClient *api = &m_services.api();
    ChatStore *store = &m_services.store();
    const qint64 id = m_pack->id;
    bool deleted = false;
    // Points into this coroutine's frame, which stays alive because busyRun() is awaited below
    // before the function ends.
    bool *done = &deleted;
    std::function<QCoro::Task<>()> action = [api, store, id, done]() -> QCoro::Task<> {
        return [](ApiClient *api, ChatStore *store, qint64 id, bool *done) -> QCoro::Task<> {
            co_await api->deleteStickerSet(id);
            *done = true;
            co_await reloadPacks(*store);
        }(api, store, id, done);
    };
    co_await busyRun(std::move(action));
    // Leaves the page only after a real delete; a refused one keeps it open under the notice.
    if (deleted && self)
        if (ui::Navigator *nav = ui::Navigator::of(this))
            if (ui::Route *route = nav->routeOf(this))
                route->pop();
}

QCoro::Task<std::optional<QString>> StickerSetScreen::askEmoji()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return std::nullopt;
    ui::RouteResult asked = ui::showDialog(*navigator, new EmojiChoice);
    const std::optional<QVariant> chosen = co_await asked;
    // No value means the dialog was closed without a choice, which addStickers() doesn't treat as
    // a cancel.
    if (!chosen)
        co_return std::nullopt;
    co_return chosen->toString();
}

QCoro::Task<> StickerSetScreen::addStickers()
{
    if (!m_pack || !m_pack->mine || m_busy)
        co_return;
    QPointer<StickerSetScreen> self(this);
    QList<LocalAttachment> picked = co_await pickStickerImages();
    if (picked.isEmpty())
        co_return;
    // Only the first 20 go up; the rest are copies nobody will send.
    const QList<LocalAttachment> extra = picked.mid(kMaxPictures);
    picked = picked.mid(0, kMaxPictures);
    // Done before the screen is checked, so these copies go whether or not it is still open.
    co_await cleanAll(extra);
    if (!self) {
        co_await cleanAll(picked);
        co_return;
    }
    const std::optional<QString> chosen = co_await askEmoji();
    // From the pick until busyRun() takes over, every early exit has to clean `picked` itself;
    // after that addPictures() does it.
    if (!self || !m_pack) {
        co_await cleanAll(picked);
        co_return;
    }
    ApiClient *api = &m_services.api();
    const qint64 packId = m_pack->id;
    // Closing the emoji question doesn't stop the upload: the fallback emoji is used.
    const QString emoji = chosen.value_or(kFallbackEmoji);
    // The screen shows each pack as it comes back while it is open; the uploads go on without it.
    std::function<void(const StickerSetInfo &)> shown = [self](const StickerSetInfo &pack) {
        if (self)
            self->showPack(pack);
    };
    // Captures copies and the client's address but not the screen, so the uploads can outlive it.
    // The client itself must last until they end.
    std::function<QCoro::Task<>()> action = [api, packId, picked, emoji, shown]() {
        return addPictures(*api, packId, picked, emoji, shown);
    };
    // No load() follows, as each added sticker already brought back the current pack through
    // `shown`.
    co_await busyRun(std::move(action));
}

} // namespace quillmar
