/*
 * Edits a chat's list of allowed reactions on a local copy and sends it only on Save. The edit is
 * held in m_on and m_chosen and is compared with m_saved, which is set once in the constructor.
 * Each edit changes that state first, then calls rebuildPreview if the chosen list changed, then
 * rebuild, which brings the controls in line with the state. While m_saving is set the edits are
 * refused, so what is being sent cannot shift under the request. The tasks that wait for a picker,
 * the service or an answer hold a QPointer to the screen, because it may be destroyed before they
 * resume.
 */
#include "screens/groups/ReactionsScreen.h"

#include "api/FailureText.h"
#include "api/ApiException.h"
#include "api/ChatChanges.h"
#include "models/Chat.h"
#include "screens/chat/menu/ReactionBar.h"
#include "screens/emoji/PickReaction.h"
#include "screens/groups/ChosenGrid.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/PopGuard.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::groups {

namespace {

const QString kPlace = QStringLiteral("chat reactions");

QString chosenTitle(qsizetype count)
{
    return QStringLiteral("Reactions here \u00B7 %1 of %2").arg(count).arg(ChosenGrid::kLimit);
}

// Under the switch: who may react, or that nobody can.
QString allowFooter(bool on, bool channel)
{
    // The words depend on the switch and on the kind of chat, so rebuild sets this text again
    // whenever either may have changed.
    if (on)
        return (channel ? QStringLiteral("Subscribers") : QStringLiteral("Members")) +
               QStringLiteral(" can react to messages with the emoji below.");
    return QStringLiteral("Nobody can react in this ") + (channel ? QStringLiteral("channel") : QStringLiteral("group")) +
           QStringLiteral(". Reactions already on messages stay.");
}

// A widget padded by fixed insets around one child.
QWidget *padded(QWidget *child, QMargins insets)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(insets);
    column->setSpacing(0);
    column->addWidget(child);
    return box;
}

// The page's top bar, on the settings background like the page under it: the title after the
// leading button, the buttons laid out by the bar's row.
class TitleBar : public QWidget {
public:
    explicit TitleBar(QString title) : m_title(std::move(title))
    {
        setAccessibleName(m_title);
        setFixedHeight(ui::AppBar::barHeight);
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), widgets::settingsBackground(this));
        // The title is painted, not laid out, so its room is fixed: 64 on the left for the back
        // button and 96 on the right for Save or the ring. A bar 400 wide leaves it 240.
        ui::drawText(painter, QRectF(64, 0, width() - 64 - 96, height()), ui::lookOf(this).appBar.title, m_title,
                     Qt::AlignLeft | Qt::AlignVCenter, 1, ui::schemeOf(this).onSurface);
    }

private:
    QString m_title;
};

} // namespace

// Grows from and shrinks to nothing, anchored at the top: its height is the content's times the
// progress, and the content keeps its own height under it.
class Reveal : public QWidget {
public:
    explicit Reveal(QWidget *content) : m_content(content), m_animation(new QVariantAnimation(this))
    {
        // The content is a plain child without a layout above it, so this class must place and
        // size it by hand in fit() and on resize.
        content->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_animation->setDuration(220);
        m_animation->setEasingCurve(theme::motion::easeOutCubic());
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toDouble();
            fit();
        });
        // Closed, it leaves the page's column altogether (no gap stays for it).
        connect(m_animation, &QVariantAnimation::finished, this, [this] { setVisible(m_progress > 0); });
    }
    // Opens or closes the block, with or without motion. It can be called in the middle of a run:
    // the new run starts from the height reached so far, so turning back at 0.4 goes on from 0.4
    // with no jump.
    void setOpen(bool open, bool animate)
    {
        const double target = open ? 1.0 : 0.0;
        m_animation->stop();
        // A closed block is hidden, so it has to be shown before it can grow. When closing, hiding
        // waits for the end of the animation.
        if (open)
            show();
        // Without animation, or when already at the target, the end state is set directly,
        // including the visibility that the finished handler would otherwise set.
        if (!animate || m_progress == target) {
            m_progress = target;
            fit();
            setVisible(open);
            return;
        }
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    // Content 300 tall at progress 0.25 gives this widget a height of 75, while the content keeps
    // its 300 and is cut off at the bottom edge instead of being squeezed.
    void fit()
    {
        const int full = contentHeight();
        setFixedHeight(int(std::round(full * m_progress)));
        m_content->setGeometry(0, 0, width(), full);
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_content->setGeometry(0, 0, width(), contentHeight()); }
    bool event(QEvent *event) override
    {
        // A change in the content's size hint, such as a card gaining a line, arrives here as a
        // layout request, and the height is measured again.
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return QWidget::event(event);
    }

private:
    int contentHeight() const
    {
        // Wrapped text makes the height depend on the width; before there is a width, the
        // content's preferred one stands in.
        const int w = width() > 0 ? width() : m_content->sizeHint().width();
        return m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
    }

    QWidget *m_content;
    QVariantAnimation *m_animation;
    double m_progress = 0;
};

// The page's cards in one column that takes the height its width needs: the cards' footers wrap,
// and the column keeps every card whole whatever the width.
class CardColumn : public QWidget {
public:
    CardColumn()
    {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(ui::gapOf(this, ui::Gap::normal));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void add(QWidget *card) { m_column->addWidget(card); }

protected:
    void resizeEvent(QResizeEvent *) override { fit(); }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return QWidget::event(event);
    }

private:
    void fit()
    {
        // The height follows from the width alone, so the resize that setFixedHeight causes
        // computes the same height again and the exchange settles.
        if (width() > 0)
            setFixedHeight(m_column->totalHeightForWidth(width()));
    }
    QVBoxLayout *m_column;
};

// Builds the page from the chat's record as it is now. Later changes to that record refresh only
// the wording that depends on the chat's type; they don't replace m_saved or the user's edit.
ReactionsScreen::ReactionsScreen(Services &services, qint64 chatId, QWidget *parent)
    : QWidget(parent), m_services(services), m_chatId(chatId)
{
    setObjectName(QStringLiteral("reactions-screen"));
    ui::followTheme(this);
    const ChatPtr chat = services.store().chat(chatId);
    // An empty saved list means reactions are off; a chat that the store doesn't have is treated
    // as having the default set.
    m_saved = chat ? chat->reactions : Chat::defaultReactions();
    m_on = !m_saved.isEmpty();
    // When reactions are off the editor still starts with the defaults, so switching them on
    // offers a filled list. This alone is no change, because wanted() stays empty while m_on is
    // false.
    m_chosen = m_on ? m_saved : Chat::defaultReactions();

    // The bar: back (asking while there are changes), the title, Save or the ring while saving.
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("reactions-back"));
    connect(back, &ui::Control::clicked, this, [this] { startDetached(leave(), kPlace); });
    m_save = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("reactions-save"));
    connect(m_save, &ui::Control::clicked, this, [this] { startDetached(save(), kPlace); });
    m_ring = new ui::Progress(ui::Progress::Shape::Circular);
    m_ring->setFixedSize(20, 20);
    m_ringBox = padded(m_ring, QMargins(16, 16, 16, 16));
    m_ringBox->hide();
    m_bar = new TitleBar(QStringLiteral("Reactions"));
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(0);
    barRow->addWidget(back);
    barRow->addStretch(1);
    barRow->addWidget(m_save);
    barRow->addWidget(m_ringBox);

    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(16, 8, 16, 24));

    m_switch = new ui::Switch;
    m_switch->setObjectName(QStringLiteral("reactions-allow"));
    m_switch->setAccessibleName(QStringLiteral("Allow reactions"));
    m_switch->setChecked(m_on);
    // Also fires when rebuild sets the switch from code; setOn then finds the value equal to m_on
    // and returns, which ends the loop.
    connect(m_switch, &ui::Checkable::toggled, this, [this](bool checked) { setOn(checked); });
    widgets::SettingsRowOptions allow;
    allow.icon = QStringLiteral("add_reaction");
    allow.color = ui::schemeOf(this).primary;
    allow.title = QStringLiteral("Allow reactions");
    allow.trailing = m_switch;
    // Saving disables the switch but not the row around it, so the row's tap has to check m_saving
    // itself. It goes through the switch so that both ways of toggling end in setOn.
    allow.onTap = [this] {
        if (!m_saving)
            m_switch->setChecked(!m_switch->isChecked());
    };
    widgets::SectionCardOptions allowCard;
    allowCard.children = {new widgets::SettingsRow(std::move(allow))};
    allowCard.footer = allowFooter(m_on, chat && chat->isChannel());
    m_allowCard = new widgets::SectionCard(std::move(allowCard));
    auto *cards = new CardColumn;
    cards->add(m_allowCard);

    // The block under the switch: the chosen grid, the preview and the usual nine.
    auto *blockColumn = new QWidget;
    auto *blockLayout = new QVBoxLayout(blockColumn);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(ui::gapOf(this, ui::Gap::normal));

    m_grid = new ChosenGrid;
    connect(m_grid, &ChosenGrid::removeAsked, this, &ReactionsScreen::remove);
    connect(m_grid, &ChosenGrid::moveAsked, this, &ReactionsScreen::move);
    connect(m_grid, &ChosenGrid::addAsked, this, [this] { startDetached(add(), kPlace); });
    widgets::SectionCardOptions chosenCard;
    chosenCard.title = chosenTitle(m_chosen.size());
    chosenCard.children = {padded(m_grid, QMargins(12, 14 - ChosenGrid::kOverhang, 12 - ChosenGrid::kOverhang, 12))};
    chosenCard.footer =
        QStringLiteral("Tap the cross on one to take it out. Hold one and drag it onto another to change the order.");
    m_chosenCard = new widgets::SectionCard(std::move(chosenCard));
    blockLayout->addWidget(m_chosenCard);

    // Holds the hint permanently and the bar only while something is chosen; rebuildPreview swaps
    // between them.
    m_previewBox = new QWidget;
    m_previewBox->setObjectName(QStringLiteral("reactions-preview"));
    auto *previewColumn = new QVBoxLayout(m_previewBox);
    previewColumn->setContentsMargins(0, 12, 0, 12);
    previewColumn->setSpacing(0);
    m_hint = new ui::Text(QStringLiteral("Add at least one reaction"), ui::Text::Role::bodyMedium);
    m_hint->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_hint->setContentsMargins(16, 0, 16, 0);
    previewColumn->addWidget(m_hint);
    widgets::SectionCardOptions previewCard;
    previewCard.title = QStringLiteral("How it looks");
    previewCard.children = {m_previewBox};
    blockLayout->addWidget(new widgets::SectionCard(std::move(previewCard)));

    widgets::SettingsRowOptions usual;
    usual.icon = QStringLiteral("restart_alt");
    usual.color = ui::schemeOf(this).tertiary;
    usual.title = QStringLiteral("Use the usual nine");
    usual.subtitle = Chat::defaultReactions().join(QLatin1Char(' '));
    usual.onTap = [this] { useUsual(); };
    usual.key = QStringLiteral("usual");
    m_usualRow = new widgets::SettingsRow(std::move(usual));
    widgets::SectionCardOptions usualCard;
    usualCard.children = {m_usualRow};
    blockLayout->addWidget(new widgets::SectionCard(std::move(usualCard)));

    m_reveal = new Reveal(blockColumn);
    m_block = m_reveal;
    cards->add(m_reveal);
    page->addSection(cards);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(page, 1);

    // Escape, the mouse's back button and the back gesture leave at once only without changes.
    ui::guardUserPops(this, [this] { return !changed(); }, [this] { startDetached(leave(), kPlace); });
    // The chat's type decides the footer's words: follow its record.
    connect(&services.store(), &ChatStore::chatChanged, this, [this](qint64 id) {
        if (id == m_chatId)
            rebuild();
    });
    // Needs all the widgets above to exist. The contents are filled in first, then the block is
    // set open or closed without animation, so the page appears in its final shape.
    rebuildPreview();
    rebuild();
    m_reveal->setOpen(m_on, false);
}

// While reactions are off this is empty even though m_chosen keeps its emoji, as an empty list is
// how "off" is saved.
QStringList ReactionsScreen::wanted() const
{
    return m_on ? m_chosen : QStringList();
}

// The comparison minds the order: swapping two emoji is a change, and swapping them back makes the
// page unchanged again, so leaving no longer asks.
bool ReactionsScreen::changed() const
{
    return wanted() != m_saved;
}

// Looks at the edited list whether reactions are on or off, and the same nine in another order are
// not the usual ones. save() therefore checks m_on as well.
bool ReactionsScreen::usual() const
{
    return m_chosen == Chat::defaultReactions();
}

QWidget *ReactionsScreen::preview() const
{
    return m_preview;
}

// Leaves m_chosen alone, so switching off and on again brings back the list as it was edited.
void ReactionsScreen::setOn(bool on)
{
    if (m_saving || on == m_on)
        return;
    m_on = on;
    m_reveal->setOpen(m_on, true);
    rebuild();
}

// An emoji that isn't in the list changes nothing and causes no rebuild. The last one may be
// removed too; save() is what refuses an empty list.
void ReactionsScreen::remove(const QString &emoji)
{
    if (m_saving || !m_chosen.removeOne(emoji))
        return;
    rebuildPreview();
    rebuild();
}

void ReactionsScreen::move(int from, int to)
{
    if (m_saving)
        return;
    // The grid works out the new order; a move that leaves the list equal ends here without
    // rebuilding the preview.
    const QStringList next = ChosenGrid::moved(m_chosen, from, to);
    if (next == m_chosen)
        return;
    m_chosen = next;
    rebuildPreview();
    rebuild();
}

void ReactionsScreen::useUsual()
{
    if (m_saving || usual())
        return;
    m_chosen = Chat::defaultReactions();
    rebuildPreview();
    rebuild();
}

// Asks for one emoji and appends it at the end of the list. A full list is refused before the
// picker opens, so the user doesn't choose in vain.
QCoro::Task<> ReactionsScreen::add()
{
    if (m_chosen.size() >= ChosenGrid::kLimit) {
        say(QStringLiteral("That is all 9. Take one out to add another."));
        co_return;
    }
    QPointer<ReactionsScreen> self(this);
    const std::optional<QString> picked = co_await emoji::pickReaction(this);
    // `self` must be tested first, because isVisible() would touch a destroyed screen. No pick, or
    // a page that is no longer shown, leaves the list as it was.
    if (!self || !picked || !isVisible())
        co_return;
    // The list holds each emoji once; remove() takes out a single match and relies on that.
    if (m_chosen.contains(*picked)) {
        say(*picked + QStringLiteral(" is already in the list"));
        co_return;
    }
    // The list may have filled while the picker was open (not by this screen's controls, which the
    // sheet covers, but stay within the limit regardless).
    if (m_chosen.size() >= ChosenGrid::kLimit || m_saving)
        co_return;
    m_chosen.append(*picked);
    rebuildPreview();
    rebuild();
}

// Sends the edit and closes the page on success; on failure it unlocks the page with the edit
// intact, so the user can try again.
QCoro::Task<> ReactionsScreen::save()
{
    if (m_saving)
        co_return;
    // An empty list would be sent as "reactions off", which is not what the switch shows, so this
    // case is stopped with a message.
    if (m_on && m_chosen.isEmpty()) {
        say(QStringLiteral("Choose at least one reaction, or turn reactions off"));
        co_return;
    }
    QPointer<ReactionsScreen> self(this);
    // Set before the rebuild, which reads it to show the ring in place of Save and to disable the
    // controls.
    m_saving = true;
    rebuild();
    std::optional<QString> failure;
    try {
        // The reset is used only with reactions on. With them off, m_chosen may still equal the
        // usual nine, and wanted() then supplies the empty list that turns reactions off.
        const GroupChanges changes = m_on && usual() ? GroupChanges().withResetReactions(true)
                                                     : GroupChanges().withReactions(wanted());
        co_await m_services.store().room(m_chatId)->updateGroup(changes);
    } catch (const ApiException &error) {
        failure = quillmar::failureText(error, QStringLiteral("save the reactions"));
    } catch (const std::exception &error) {
        failure = QStringLiteral("Couldn't save the reactions: ") + QString::fromUtf8(error.what());
    }
    // Reached after success and after a caught exception alike. From here on the code uses
    // members, so it must stop if the screen has gone; `failure` is a local and outlives it.
    if (!self)
        co_return;
    // On success m_saving stays set, so the closing page takes no further edits and no second
    // save.
    if (!failure) {
        if (isVisible())
            close();
        co_return;
    }
    m_saving = false;
    rebuild();
    say(*failure);
}

// Shared by the back button and the guard on the user's other ways back, so both ask the same
// question under the same condition.
QCoro::Task<> ReactionsScreen::leave()
{
    if (!changed()) {
        close();
        co_return;
    }
    // Back may be pressed again while the question is open; the flag keeps a second one from being
    // stacked on it.
    if (m_asking)
        co_return;
    // The question is shown on the root navigator. Without one nothing can be asked, so the page
    // stays open and the changes are kept.
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator)
        co_return;
    QPointer<ReactionsScreen> self(this);
    m_asking = true;
    ui::RouteResult asked = ui::showQuestion(*navigator, {.title = QStringLiteral("Leave without saving?"),
                                                          .message = QStringLiteral("Your changes to the reactions will be lost."),
                                                          .confirm = QStringLiteral("Leave"),
                                                          .keep = QStringLiteral("Keep editing"),
                                                          .destructive = true});
    const bool sure = co_await ui::confirmed(std::move(asked));
    if (!self)
        co_return;
    // Cleared whatever the answer, so that after "Keep editing" the next attempt to leave asks
    // again.
    m_asking = false;
    if (sure && isVisible())
        close();
}

// Does nothing without a navigator or when the page's route is not active, so callers need not
// check for either.
void ReactionsScreen::close()
{
    // The route's own pop: the guard asks only the user's ways back.
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this); route && route->isActive())
            route->pop();
}

void ReactionsScreen::say(const QString &text)
{
    widgets::say(this, text);
}

// Replaces the bar with a new one, as the emoji are handed over when it is constructed. Call it
// after each change to m_chosen and before rebuild, which then measures the block with the new bar
// in it.
void ReactionsScreen::rebuildPreview()
{
    if (m_preview) {
        // deleteLater waits for the event loop, so the old bar is hidden now; otherwise it would
        // take up room beside its replacement until then.
        m_preview->hide();
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    m_hint->setVisible(m_chosen.isEmpty());
    if (m_chosen.isEmpty())
        return;
    chat::ReactionBar::Options options;
    options.emojis = m_chosen;
    options.insets = QMargins(12, 0, 12, 0);
    options.expand = true;
    auto *bar = new chat::ReactionBar(std::move(options));
    bar->setObjectName(QStringLiteral("reactions-preview-bar"));
    // The bar is for looking at only: clicks pass through it and pick no reaction.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    static_cast<QVBoxLayout *>(m_previewBox->layout())->addWidget(bar);
    m_preview = bar;
}

// Brings the controls in line with the state and can be called at any time after construction. It
// does not touch the preview bar, so changes to m_chosen need rebuildPreview as well.
void ReactionsScreen::rebuild()
{
    const ChatPtr chat = m_services.store().chat(m_chatId);
    const bool channel = chat && chat->isChannel();
    m_allowCard->footerText()->setText(allowFooter(m_on, channel));
    // Needed when m_on was changed through setOn from code and not by the switch itself.
    if (m_switch->isChecked() != m_on)
        m_switch->setChecked(m_on);
    m_switch->setEnabled(!m_saving);
    m_chosenCard->titleText()->setText(chosenTitle(m_chosen.size()));
    m_grid->setChosen(m_chosen);
    m_grid->setEnabled(!m_saving);
    m_usualRow->setEnabled(!usual() && !m_saving);
    m_save->setVisible(!m_saving);
    // Save is offered only for a real difference. If reactions were off, switching them on and
    // removing every emoji makes wanted() equal to the saved empty list, and the button is
    // disabled again.
    m_save->setEnabled(changed());
    m_ringBox->setVisible(m_saving);
    // Comes last because the texts set above can change how tall the block is; it keeps the
    // current progress, so a running animation goes on undisturbed.
    m_reveal->fit();
}

void ReactionsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

} // namespace quillmar::groups
