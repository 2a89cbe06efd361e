/*
 * Builds the full-window media editor page around an EditorState and turns taps into work on it.
 * Input changes the state, the state's signals call rebuild(), and rebuild() derives the bars, the
 * spinner and the stage's visibility from it before layoutStage() places them. Text entry, sheets,
 * crop, export and posting run as detached coroutines; the page can be deleted while one waits,
 * hence the QPointer tests after co_await. The page ends in finish(), which pops its route with
 * the edited attachment or with nothing, and editMedia() awaits that answer.
 */
#include "screens/media/MediaEditorScreen.h"

#include "api/FailureText.h"
#include "api/ApiException.h"
#include "media/MediaTools.h"
#include "platform/Haptics.h"
#include "screens/emoji/EmojiGrid.h"
#include "screens/emoji/StickerPanel.h"
#include "screens/media/DrawTools.h"
#include "screens/media/EditorKit.h"
#include "screens/media/EditorMusic.h"
#include "screens/media/EditorStage.h"
#include "screens/media/StoryWidgetView.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"
#include "widgets/Motion.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoro/QCoroTimer>

#include <cmath>

namespace quillmar {

namespace {

// The caption limit is compared with QString::size(), which counts UTF-16 units, so many emoji use
// up two or more of the 300.
constexpr int kTopHeight = 58, kBottomHeight = 76, kCaptionLimit = 300;
const QString kHintEmpty = QStringLiteral("Tap the picture to write on it");
const QString kHintItems = QStringLiteral("Pinch to size and turn. Drag to the bin to remove.");

} // namespace

// The white pill of Done and Share: an icon and a label, a progress ring in place of the icon
// while busy (then it does nothing).
class EditorPill : public QWidget {
public:
    EditorPill(QString icon, QString label, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_label(std::move(label)), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("editor-pill"));
        setAccessibleName(m_label);
        ui::setAccessibleRole(this, QAccessible::Button);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_ring = new ui::Progress(ui::Progress::Shape::Circular, this);
        m_ring->setFixedSize(18, 18);
        m_ring->hide();
        setFixedHeight(44);
        const QFontMetricsF metrics(labelStyle().font());
        // Room for the left margin, the icon, a gap, the label and the right margin. The wider of
        // the pill's own label and the busy label "Sharing" counts, so the pill keeps its width
        // when it turns busy: with labels of 40 and 55 it is 16 + 20 + 8 + 55 + 18 = 117 wide.
        setFixedWidth(int(std::ceil(16 + 20 + 8 + std::max(metrics.horizontalAdvance(m_label),
                                                           metrics.horizontalAdvance(QStringLiteral("Sharing"))) + 18)));
    }
    void setBusy(bool busy, std::optional<double> progress, const QString &busyLabel)
    {
        m_busy = busy;
        m_busyLabel = busyLabel;
        m_ring->setVisible(busy);
        // Puts the 18 pixel ring where the icon is drawn otherwise; in a pill 44 high it starts at
        // y = 13.
        m_ring->move(16, (height() - 18) / 2);
        // A value only once past 2 % and before the end; it spins otherwise.
        m_ring->setValue(busy && progress && *progress > 0.02 && *progress < 1 ? progress : std::nullopt);
        update();
    }
    bool busy() const { return m_busy; }
    // An empty busy label keeps the normal one, which is how Done stays "Done" while it works.
    QString label() const { return m_busy && !m_busyLabel.isEmpty() ? m_busyLabel : m_label; }
    void tap()
    {
        // Mouse and keyboard both come through here, so this one test keeps a busy pill from
        // starting its action twice.
        if (!m_busy && m_onTap)
            m_onTap();
    }

protected:
    // Shared by the constructor, which measures the label, and paintEvent(), which draws it; the
    // two must agree or the text would not fit the fixed width. The near-black colour replaces the
    // theme's because the pill is white in any theme.
    static theme::TextStyle labelStyle()
    {
        theme::TextStyle style = theme::CurrentTheme::instance().theme().textTheme.titleSmall;
        style.size = 15;
        style.weight = 700;
        style.color = QColor(0x11, 0x11, 0x11);
        return style;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(ui::roundedRect(QRectF(rect()), height() / 2.0));
        if (!m_busy)
            ui::drawIcon(painter, QRectF(14, (height() - 22) / 2.0, 22, 22), m_icon, QColor(0x11, 0x11, 0x11), 20);
        ui::drawText(painter, QRectF(16 + 20 + 8, 0, width() - 44 - 12, height()), labelStyle(), label());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The button has to be released over the pill, so a press can be called off by dragging
        // away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            tap();
        else
            QWidget::keyPressEvent(event);
    }

private:
    QString m_icon, m_label, m_busyLabel;
    std::function<void()> m_onTap;
    ui::Progress *m_ring;
    bool m_busy = false;
};

MediaEditorScreen::MediaEditorScreen(LocalAttachment attachment, std::optional<EditorTool> startWith, bool story,
                                     EditorNeeds needs, QWidget *parent)
    : QWidget(parent), m_state(std::make_unique<EditorState>(std::move(attachment), story)), m_startWith(startWith),
      m_needs(std::move(needs))
{
    setObjectName(QStringLiteral("media-editor"));
    // Promises Qt that the page covers its whole rectangle itself; paintEvent() keeps that promise
    // by filling it with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_state->setApi(m_needs.api);

    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("editor-top"));
    m_area = new QWidget(this);
    m_spinner = new Spinner(32, 3, Qt::white, m_area);
    // The stage keeps working on *m_state, so the state must exist before it and outlive it; the
    // destructor sees to the second part. It stays hidden until an aspect is known.
    m_stage = new EditorStage(*m_state, m_needs.api, m_needs.photos, m_area);
    m_stage->hide();
    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("editor-bottom"));
    auto *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(16, 8, 16, 12);
    bottom->setSpacing(12);
    // A story gets the caption, the Share pill and the music; other media get the hint and the
    // Done pill. m_caption and m_music are therefore null outside a story and m_hint is null
    // inside one, and the methods below test them before use.
    if (story) {
        m_caption = new QPlainTextEdit(m_bottom);
        m_caption->setObjectName(QStringLiteral("editor-caption"));
        m_caption->setPlaceholderText(QStringLiteral("Add a caption"));
        m_caption->setTabChangesFocus(true);
        m_caption->setFixedHeight(44);
        m_caption->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,30); color: white;"
                                                " border: none; border-radius: 22px; padding: 6px 12px; font-size: 15px; }"));
        // At most 300 characters, without a counter.
        connect(m_caption, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = m_caption->toPlainText();
            if (text.size() > kCaptionLimit) {
                // setPlainText() raises textChanged again, which would re-enter this handler. It
                // also puts the cursor at the start, so the cursor is moved back to the end for
                // typing to go on.
                QSignalBlocker quiet(m_caption);
                m_caption->setPlainText(text.left(kCaptionLimit));
                m_caption->moveCursor(QTextCursor::End);
            }
        });
        bottom->addWidget(m_caption, 1, Qt::AlignBottom);
        m_pill = new EditorPill(QStringLiteral("send"), QStringLiteral("Share"), [this] { run(share(), "share"); }, m_bottom);
        m_pill->setObjectName(QStringLiteral("editor-share"));
    } else {
        m_hint = new QLabel(m_bottom);
        m_hint->setObjectName(QStringLiteral("editor-hint"));
        m_hint->setTextFormat(Qt::PlainText);
        m_hint->setWordWrap(true);
        m_hint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180); font-size: 13px;"));
        bottom->addWidget(m_hint, 1, Qt::AlignVCenter);
        m_pill = new EditorPill(QStringLiteral("check"), QStringLiteral("Done"), [this] { run(done(), "done"); }, m_bottom);
        m_pill->setObjectName(QStringLiteral("editor-done"));
    }
    bottom->addWidget(m_pill, 0, Qt::AlignBottom);
    m_drawBar = new DrawBar(*m_state, this);
    m_drawBar->hide();
    if (story) {
        m_music = new EditorMusic(this);
        connect(m_music, &EditorMusic::message, this, &MediaEditorScreen::say);
        connect(m_music, &EditorMusic::changed, this, &MediaEditorScreen::layoutStage);
    }
    m_messages = new ui::SnackBarHost(this);

    // A tap on an emoji or a sticker arrives as `nothing`: it has been selected by then and there
    // is no page to open for it.
    connect(m_stage, &EditorStage::tapped, this, [this](TapOutcome outcome) {
        switch (outcome.what) {
        case TapOutcome::editText: run(addText(outcome.item), "edit text"); break;
        case TapOutcome::newText: run(addText(), "new text"); break;
        case TapOutcome::editLink: run(addLink(outcome.item), "edit link"); break;
        case TapOutcome::editPoll: run(addPoll(outcome.item), "edit poll"); break;
        default: break;
        }
    });
    connect(m_state.get(), &EditorState::rebuildRequested, this, &MediaEditorScreen::rebuild);
    connect(m_state.get(), &EditorState::busyChanged, this, &MediaEditorScreen::rebuild);
    connect(m_state.get(), &EditorState::progressChanged, this, &MediaEditorScreen::rebuild);
    connect(m_state.get(), &EditorState::typingChanged, this, &MediaEditorScreen::rebuild);
    connect(m_state.get(), &EditorState::drawingToolChanged, this, &MediaEditorScreen::rebuild);
    // A tick comes with each kept point of a stroke. A full rebuild would recreate the top bar's
    // buttons that often, so only the hint follows it.
    connect(m_state.get(), &EditorState::strokeTickChanged, this, [this] {
        if (m_hint)
            m_hint->setText(hint());
    });

    // A QCoro task runs at once up to its first real wait, so either call may set the aspect, and
    // with it trigger rebuild(), before returning. That is why the widgets and connections above
    // have to be complete by now.
    if (m_state->isVideo())
        run(openVideo(), "open video");
    else
        run(m_state->readAspect(), "read aspect");
    rebuild();
}

// Data members such as m_state are destroyed before ~QWidget() deletes the child widgets. Left to
// that order the stage would outlive the state it refers to, so it is deleted by hand.
MediaEditorScreen::~MediaEditorScreen()
{
    // The stage reads the state while it goes; the player goes after the stage.
    delete m_stage;
    m_stage = nullptr;
}

// `where` names the action in the label given to startDetached(), such as
// "MediaEditorScreen.share".
void MediaEditorScreen::run(QCoro::Task<> task, const char *where)
{
    startDetached(std::move(task), QStringLiteral("MediaEditorScreen.") + QLatin1String(where));
}

QCoro::Task<> MediaEditorScreen::openVideo()
{
    QPointer<MediaEditorScreen> self(this);
    // The needs may bring their own player factory; without one the Qt player is used. A factory
    // that returns null is treated like a video that can't be opened.
    std::unique_ptr<VideoPlayer> player =
        m_needs.videos ? m_needs.videos(m_state->path()) : makeQtVideoPlayer(m_state->path());
    bool ready = false;
    try {
        ready = player && co_await initialiseWithin(*player, std::chrono::seconds(10));
    } catch (...) {
        ready = false;
    }
    if (!self)
        co_return; // the player goes with this frame
    if (!ready) {
        // An aspect has to be set even on failure, since rebuild() shows the spinner in place of
        // the stage for as long as there is none. The value is width ÷ height, here a portrait
        // shape.
        m_state->setAspect(0.5625);
        co_return;
    }
    // Taken before the move below; the object stays at the same address when m_video takes over
    // its ownership. The lambda may hold the plain pointer because the player is also the sender,
    // so the connection ends with it.
    VideoPlayer *video = player.get();
    // Loops, muted.
    connect(video, &VideoPlayer::changed, this, [video] {
        // The duration test keeps a player that doesn't know its length yet, with 0 for both
        // values, from being restarted on each change.
        if (!video->playing() && video->duration() > 0 && video->position() >= video->duration())
            video->play();
    });
    video->setVolume(0);
    video->play();
    m_video = std::move(player);
    m_stage->setVideo(video);
    const QSize size = video->size();
    // Comes last because it triggers the rebuild that shows the stage, which has its video by
    // then. A video of 1920 × 1080 gives 1.78; a size with a zero side falls back to the portrait
    // shape instead of dividing by zero.
    m_state->setAspect(size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 0.5625);
}

ui::Navigator *MediaEditorScreen::navigator() const
{
    return ui::Navigator::of(this);
}

void MediaEditorScreen::say(const QString &text)
{
    ui::SnackBarRequest request;
    request.text = text;
    m_messages->show(std::move(request));
}

QString MediaEditorScreen::hint() const
{
    // Link and poll cards count as items here too, so a card alone switches the hint to the
    // gestures.
    return m_state->items().empty() && m_state->strokes().empty() ? kHintEmpty : kHintItems;
}

void MediaEditorScreen::buildTopBar()
{
    // Recreates the bar from the current state instead of updating it. The old layout has to go
    // first, because Qt refuses a second layout on a widget that still has one. Only direct
    // children are listed, as deeper ones are deleted with their parents.
    delete m_top->layout();
    qDeleteAll(m_top->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *row = new QHBoxLayout(m_top);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    EditorState &s = *m_state;
    const bool free = !s.busy();
    auto button = [&](const char *name, const QString &icon, const QString &label, bool enabled, std::function<void()> tap) {
        // A disabled button is given an empty callback, so the action can't be reached through it.
        auto *b = new RoundIconButton(icon, label, enabled ? std::move(tap) : std::function<void()>(), m_top);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // While drawing, the bar holds only Undo, Redo and a Done that leaves the tool, not the page.
    // Undo depends on the strokes and Redo on the undone ones, so both rely on the rebuild that
    // follows each undo, redo and finished stroke.
    if (s.drawingTool()) {
        row->addWidget(button("editor-undo", QStringLiteral("undo"), QStringLiteral("Undo"), !s.strokes().empty(),
                              [this] { m_state->undo(); }));
        row->addWidget(button("editor-redo", QStringLiteral("redo"), QStringLiteral("Redo"), !s.undone().empty(),
                              [this] { m_state->redo(); }));
        row->addStretch(1);
        auto *leave = new EditorPill(QStringLiteral("check"), QStringLiteral("Done"), [this] { m_state->setDrawingTool(false); }, m_top);
        leave->setObjectName(QStringLiteral("editor-draw-done"));
        row->addWidget(leave);
        return;
    }
    row->addWidget(button("editor-close", QStringLiteral("close"), QStringLiteral("Close"), true, [this] { close(); }));
    row->addStretch(1);
    if (!s.isVideo())
        row->addWidget(button("editor-crop", QStringLiteral("crop_rotate"), QStringLiteral("Crop and turn"), free,
                              [this] { run(crop(), "crop"); }));
    if (s.story()) {
        row->addWidget(button("editor-link", QStringLiteral("link"), QStringLiteral("Add a link"), free,
                              [this] { run(addLink(), "add link"); }));
        row->addWidget(button("editor-poll", QStringLiteral("poll"), QStringLiteral("Add a poll"), free,
                              [this] { run(addPoll(), "add poll"); }));
    }
    row->addWidget(button("editor-sticker", QStringLiteral("mood"), QStringLiteral("Stickers and emoji"), free,
                          [this] { run(addSticker(), "sticker"); }));
    row->addWidget(button("editor-text", QStringLiteral("text_fields"), QStringLiteral("Text"), free,
                          [this] { run(addText(), "text"); }));
    row->addWidget(button("editor-draw", QStringLiteral("brush"), QStringLiteral("Draw"), free,
                          [this] { m_state->setDrawingTool(true); }));
}

void MediaEditorScreen::rebuild()
{
    // Once finish() has begun to pop the page, late state signals must not change what is shown
    // while it goes.
    if (m_closing)
        return;
    EditorState &s = *m_state;
    buildTopBar();
    const bool typing = s.typing();
    // The visibility is settled here before layoutStage() runs, because that method reads
    // m_drawBar->isVisible() to choose the height of the bottom area.
    m_top->setVisible(!typing);
    m_drawBar->setVisible(s.drawingTool() && !typing);
    m_bottom->setVisible(!s.drawingTool() && !typing);
    if (m_hint)
        m_hint->setText(hint());
    if (m_caption)
        m_caption->setEnabled(!s.busy());
    m_pill->setBusy(s.busy(), s.progress(), s.story() ? QStringLiteral("Sharing") : QString());
    if (m_music) {
        m_music->setBusy(s.busy());
        m_music->pill()->setVisible(!s.drawingTool() && !typing);
    }
    // The aspect decides between the two: the spinner while it is unknown, the stage from then on.
    m_spinner->setVisible(!s.aspect());
    m_stage->setVisible(bool(s.aspect()));
    layoutStage();
    update();
}

void MediaEditorScreen::layoutStage()
{
    const int w = width(), h = height();
    m_top->setGeometry(0, 0, w, kTopHeight);
    const int bottomHeight = m_drawBar->isVisible() ? std::max(m_drawBar->sizeHint().height(), kBottomHeight) : kBottomHeight;
    m_bottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    m_drawBar->setGeometry(0, h - bottomHeight, w, bottomHeight);
    // The stage's area is what the two bars leave: in a 400 × 800 window without the draw bar it
    // starts at 58 and is 800 - 58 - 76 = 666 high. A window lower than the bars gives a height of
    // 0, not a negative one.
    const QRect area(0, kTopHeight, w, std::max(0, h - kTopHeight - bottomHeight));
    m_area->setGeometry(area);
    if (m_music) {
        // Centred, 10 below the top of the stage's area.
        QWidget *pill = m_music->pill();
        // At most 48 high and 16 clear of the window on each side. The pill is a sibling of the
        // stage's area, not its child, so its position is in page coordinates and it has to be
        // raised above it.
        const QSize size = pill->sizeHint().boundedTo(QSize(std::max(0, w - 32), 48));
        pill->setGeometry((w - size.width()) / 2, area.top() + 10, size.width(), size.height());
        pill->raise();
    }
    m_spinner->move((area.width() - m_spinner->width()) / 2, (area.height() - m_spinner->height()) / 2);
    if (const std::optional<double> aspect = m_state->aspect()) {
        const QSizeF fitted = EditorStage::fit(QSizeF(area.size()), *aspect);
        // Rounded down, so the stage never becomes larger than the size fitted into the area.
        const QSize size(int(std::floor(fitted.width())), int(std::floor(fitted.height())));
        m_stage->setGeometry(QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size));
    }
}

void MediaEditorScreen::resizeEvent(QResizeEvent *)
{
    layoutStage();
}

void MediaEditorScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void MediaEditorScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // A widget can be shown more than once; the flag makes the starting tool open the first time
    // only.
    if (m_started)
        return;
    m_started = true;
    if (!m_startWith)
        return;
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        switch (*m_startWith) {
        case EditorTool::draw: m_state->setDrawingTool(true); break;
        case EditorTool::text: run(addText(), "start text"); break;
        case EditorTool::sticker: run(addSticker(), "start sticker"); break;
        case EditorTool::crop: run(crop(), "start crop"); break;
        }
    });
}

void MediaEditorScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MediaEditorScreen::finish(std::optional<QVariant> result)
{
    // Without a navigator or an active route there is nothing to pop, and the page stays as it is.
    // m_closing is set before the pop, so signals raised during it already find rebuild() switched
    // off.
    ui::Navigator *nav = navigator();
    ui::Route *route = nav ? nav->routeOf(this) : nullptr;
    if (!route || !route->isActive())
        return;
    m_closing = true;
    route->pop(std::move(result));
}

// ---- leaving ----------------------------------------------------------------------------------

void MediaEditorScreen::close()
{
    // During an export or a post the files that leaving cleans up may still be in use, so Close
    // and Escape do nothing until it ends.
    if (m_state->busy())
        return;
    // The first Escape only leaves the drawing tool; the next one asks about leaving the page.
    if (m_state->drawingTool()) {
        m_state->setDrawingTool(false);
        return;
    }
    // Captures nothing and takes the page as a parameter: parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is gone once close()
    // returns.
    auto leave = [](QPointer<MediaEditorScreen> self) -> QCoro::Task<> {
        const bool go = co_await self->mayLeave();
        if (!self || !go)
            co_return;
        EditorState &s = *self->m_state;
        // A working path that differs from the attachment's was made by the editor and is not
        // handed back, so it goes. The file the caller passed in is kept.
        if (s.path() != s.attachment().path)
            co_await cleanOutbox(s.path());
        if (!self)
            co_return;
        for (const QString &path : s.deferredCleanups())
            if (path != s.attachment().path)
                co_await cleanOutbox(path);
        if (!self)
            co_return;
        self->finish(std::nullopt);
    };
    run(leave(this), "close");
}

QCoro::Task<bool> MediaEditorScreen::mayLeave()
{
    if (!m_state->hasEdits())
        co_return true;
    // With no navigator the question can't be asked, and the page may be left without it.
    ui::Navigator *nav = navigator();
    if (!nav)
        co_return true;
    // Named before the wait: GCC 12 mishandles braced temporaries inside a co_await expression.
    ui::RouteResult asked = ui::showQuestion(*nav, {.title = QStringLiteral("Discard your changes?"),
                                                    .message = QStringLiteral("What you drew and added will be lost."),
                                                    .confirm = QStringLiteral("Discard"),
                                                    .keep = QStringLiteral("Keep editing"),
                                                    .destructive = true,
                                                    .primary = false});
    co_return co_await ui::confirmed(std::move(asked));
}

// ---- Done and Share ---------------------------------------------------------------------------

QCoro::Task<> MediaEditorScreen::done()
{
    QPointer<MediaEditorScreen> self(this);
    if (m_state->busy())
        co_return;
    m_state->select(nullptr);
    // Set before the first wait, so a second tap finds the page busy and returns above. It is
    // taken back on failure only; after a success the page closes while still busy.
    m_state->setBusy(true);
    // The end of the current frame.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    const std::optional<LocalAttachment> result = co_await m_state->result();
    if (!self)
        co_return;
    if (!result) {
        m_state->setBusy(false);
        say(QStringLiteral("Couldn't save your changes. Try again."));
        co_return;
    }
    // The result travels as a QVariant holding a LocalAttachment, which editMedia() checks for and
    // unpacks.
    finish(QVariant::fromValue(*result));
}

QCoro::Task<> MediaEditorScreen::share()
{
    QPointer<MediaEditorScreen> self(this);
    EditorState &s = *m_state;
    if (s.busy() || !s.story())
        co_return;
    // Takes the focus from the caption, so that typing doesn't go on into a text that is about to
    // be read and sent.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    setFocus(Qt::OtherFocusReason);
    s.select(nullptr);
    // Reset before the page turns busy, so the ring doesn't start from the value of an earlier
    // try.
    s.setProgress(0.0);
    s.setBusy(true);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    const std::optional<LocalAttachment> result = co_await s.result();
    if (!self)
        co_return;
    if (!result) {
        s.setBusy(false);
        say(QStringLiteral("Couldn't prepare the story. Try again."));
        co_return;
    }
    QList<QJsonObject> widgets;
    for (const ItemPtr &item : s.items()) {
        // Cards are not painted into the picture, so they are sent as data. Gestures change the
        // item's centre and angle, which are copied into the widget only now; its width needs no
        // copy, as scaleUpdate() writes that straight into the widget.
        if (!item->card() || !item->storyWidget)
            continue;
        item->storyWidget->x = item->centre.x();
        item->storyWidget->y = item->centre.y();
        item->storyWidget->angle = item->angle;
        widgets.append(item->storyWidget->toJson());
    }
    // Files this try exported (not the media it started from) go if the story does not get up.
    QStringList exported;
    if (result->path != s.path() && result->path != s.attachment().path)
        exported.append(result->path);
    if (result->overlayPath && result->overlayPath != s.attachment().overlayPath)
        exported.append(*result->overlayPath);
    const QString caption = m_caption ? m_caption->toPlainText().trimmed() : QString();
    // The files the export replaced, read now: the page (and its state) may close during the post.
    const QStringList replaced = s.deferredCleanups();
    // The failure is kept as text and dealt with after the try block, because C++ doesn't allow
    // co_await inside a catch handler and the cleaning has to wait.
    QString failure;
    try {
        // Lands in the catch-all below, so a page without a store reports a failed share like any
        // other.
        if (!m_needs.store)
            throw std::runtime_error("no store");
        // Holds the guarded pointer, not `this`: the post may go on reporting after the page is
        // gone.
        auto progress = [self](double fraction) {
            if (self)
                self->m_state->setProgress(fraction);
        };
        std::optional<StorySong> song;
        if (m_music) {
            m_music->holdForShare();
            song = m_music->song();
        }
        co_await m_needs.store->postStory(*result, caption, song, progress, widgets);
    } catch (const ApiException &error) {
        if (error.code == ApiException::kNetworkError)
            failure = QStringLiteral("Couldn't share the story. Check your connection.");
        else
            failure = failureText(error, QStringLiteral("share the story"), QStringLiteral("."));
    } catch (...) {
        failure = QStringLiteral("Couldn't share the story. Check your connection.");
    }
    if (!failure.isEmpty()) {
        // Runs before the test of self, since these files are of no use even if the page has
        // closed meanwhile. The working file isn't among them, so Share can be tried again with
        // the edits intact.
        for (const QString &path : exported)
            co_await cleanOutbox(path);
        if (!self)
            co_return;
        m_state->setBusy(false);
        m_state->setProgress(std::nullopt);
        if (m_music)
            m_music->resumeAfterFailedShare();
        say(failure);
        co_return;
    }
    if (self && m_music)
        m_music->handOver(); // postStory deleted the song's copy
    // Up: the files the export replaced are no longer needed by anyone.
    for (const QString &path : replaced)
        co_await cleanOutbox(path);
    if (!self)
        co_return;
    // They have just been cleaned; an empty list keeps them from being handled a second time.
    s.deferredCleanups().clear();
    // Fetched while the page is still in its route. The notice is shown on the navigator because
    // the page's own message host goes away with the page.
    QPointer<QWidget> host = navigator();
    finish(std::nullopt);
    // The local list `widgets` is no obstacle here: a name before :: is looked up among namespaces
    // and types only.
    if (host)
        widgets::say(host, QStringLiteral("Your story is up for 24 hours"));
}

// ---- adding -----------------------------------------------------------------------------------

QCoro::Task<> MediaEditorScreen::addText(ItemPtr item)
{
    ui::Navigator *nav = navigator();
    if (!nav || m_state->busy())
        co_return;
    // Nothing of the page is used after this wait, so no guard is needed here; the state guards
    // itself.
    co_await m_state->addText(*nav, std::move(item));
}

QCoro::Task<> MediaEditorScreen::addSticker()
{
    QPointer<MediaEditorScreen> self(this);
    ui::Navigator *nav = navigator();
    if (!nav || m_state->busy())
        co_return;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("editor-sticker-sheet"));
    const int height = int(std::round(0.62 * nav->height()));
    // The content asks for 62 % of the navigator's height less 40, but at least 240: a height of
    // 800 gives 496 - 40 = 456, while 300 would give 146 and takes 240.
    sheet->setMinimumHeight(std::max(240, height - 40));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QHBoxLayout;
    tabs->setContentsMargins(12, 0, 12, 0);
    auto *emojiTab = new ui::Button(ui::Button::Kind::Tonal, QStringLiteral("Emoji"), sheet);
    emojiTab->setObjectName(QStringLiteral("editor-tab-emoji"));
    auto *stickerTab = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Stickers"), sheet);
    stickerTab->setObjectName(QStringLiteral("editor-tab-stickers"));
    tabs->addWidget(emojiTab);
    tabs->addWidget(stickerTab);
    tabs->addStretch(1);
    column->addLayout(tabs);
    auto *pages = new QStackedWidget(sheet);
    QPointer<QWidget> sheetGuard(sheet);
    // A picked sticker comes back through this shared slot and not through the route's answer.
    // Shared ownership keeps the slot valid for the panel's callback as well as for this
    // coroutine.
    auto sticker = std::make_shared<std::optional<StickerInfo>>();
    // Closes the sheet with the pick as its answer. The route is looked up from the sheet, so it
    // is the sheet that is popped and not the page below it.
    auto pick = [sheetGuard](QVariant value) {
        if (!sheetGuard)
            return;
        if (ui::Navigator *n = ui::Navigator::of(sheetGuard))
            if (ui::Route *route = n->routeOf(sheetGuard))
                route->pop(std::move(value));
    };
    pages->addWidget(new emoji::EmojiGrid([pick](const QString &emoji) { pick(QVariant(emoji)); }, nullptr, pages));
    if (m_needs.store) {
        auto *stickers = new emoji::StickerPanel(*m_needs.store, m_needs.photos,
                                          [pick, sticker](const StickerInfo &picked) {
                                              *sticker = picked;
                                              pick(QVariant(true));
                                          }, {}, pages);
        stickers->setApi(m_needs.api);
        pages->addWidget(stickers);
    }
    column->addWidget(pages, 1);
    QObject::connect(emojiTab, &ui::Button::clicked, pages, [pages] { pages->setCurrentIndex(0); });
    QObject::connect(stickerTab, &ui::Button::clicked, pages, [pages] {
        // Without a store there is no sticker page, and the tab leaves the emoji grid in place.
        if (pages->count() > 1)
            pages->setCurrentIndex(1);
    });
    ui::SheetOptions options;
    options.maxHeightFraction = 0.62;
    ui::RouteResult shown = ui::showBottomSheet(*nav, sheet, options);
    const std::optional<QVariant> answer = co_await shown;
    if (!self || !answer)
        co_return;
    // The slot is asked first, as a sticker's answer is a plain bool; an emoji's answer is a
    // string, and an empty one adds nothing.
    if (*sticker)
        m_state->addSticker(**sticker);
    else if (answer->typeId() == QMetaType::QString && !answer->toString().isEmpty())
        m_state->addEmoji(answer->toString());
}

QCoro::Task<> MediaEditorScreen::addLink(ItemPtr card)
{
    QPointer<MediaEditorScreen> self(this);
    ui::Navigator *nav = navigator();
    if (!nav || !m_state->story())
        co_return;
    // An existing card opens with its present content; without one the form starts blank. Backing
    // out returns no widget and leaves the card as it was.
    std::optional<StoryWidget> start;
    if (card && card->storyWidget)
        start = card->storyWidget;
    const std::optional<StoryWidget> widget = co_await askStoryLink(*nav, start);
    if (!self || !widget)
        co_return;
    m_state->putLink(*widget, card);
}

QCoro::Task<> MediaEditorScreen::addPoll(ItemPtr card)
{
    QPointer<MediaEditorScreen> self(this);
    ui::Navigator *nav = navigator();
    if (!nav || !m_state->story())
        co_return;
    // putPoll() would refuse a second poll anyway; asking here spares the user from filling in a
    // form whose result would be dropped. Editing the existing poll passes, since its card is
    // given.
    if (!card && m_state->hasPoll()) {
        say(QStringLiteral("A story can have one poll"));
        co_return;
    }
    std::optional<StoryWidget> start;
    if (card && card->storyWidget)
        start = card->storyWidget;
    const std::optional<StoryWidget> widget = co_await askStoryPoll(*nav, start);
    if (!self || !widget)
        co_return;
    m_state->putPoll(*widget, card);
}

QCoro::Task<> MediaEditorScreen::crop()
{
    ui::Navigator *nav = navigator();
    // The top bar offers no crop for a video, but the page can also be opened with the crop tool,
    // so the test is repeated here.
    if (!nav || m_state->busy() || m_state->isVideo())
        co_return;
    co_await m_state->crop(*nav);
}

QCoro::Task<std::optional<LocalAttachment>> editMedia(QWidget *context, LocalAttachment attachment,
                                                      std::optional<EditorTool> startWith, EditorNeeds needs)
{
    // The context is needed only to find the root navigator, before the first wait, so it may be
    // deleted while the editor is open.
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Opened with story off, so the page ends through Done and hands the attachment back instead
    // of posting it.
    auto *page = new MediaEditorScreen(std::move(attachment), startWith, false, std::move(needs));
    ui::PopupOptions options = wholeWindow(QStringLiteral("media-editor"), ui::PopupMotion::Fade,
                                           std::chrono::milliseconds(220), std::chrono::milliseconds(180));
    options.barrierOpacity = 0; // the page is opaque
    ui::RouteResult shown = navigator->pushPopup(page, options);
    const std::optional<QVariant> answer = co_await shown;
    // Closing the page gives no answer, so the caller gets none and keeps what it had.
    if (!answer || !answer->canConvert<LocalAttachment>())
        co_return std::nullopt;
    co_return answer->value<LocalAttachment>();
}

} // namespace quillmar
