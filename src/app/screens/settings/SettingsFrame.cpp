/*
 * Holds a settings page's body and builds the rows such pages share. The frame keeps two slots
 * under its bar: a scroll page that lives as long as the frame, and a temporary widget for loading
 * or failure that takes its place. Showing cards swaps the column inside the scroll page and drops
 * the temporary widget; showing loading or failure only hides the scroll page, so the old cards
 * wait beneath. Switch rows report a wanted value through a callback and leave storing it to the
 * page.
 */
#include "screens/settings/SettingsFrame.h"

#include "platform/Platform.h"
#include "ui/Bars.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "widgets/Motion.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/SectionCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// The cards in one column that takes the height its width needs: footers and subtitles wrap, and
// every card stays whole whatever the width.
class CardColumn : public QWidget {
public:
    CardColumn()
    {
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, 0, 24);
        m_rows->setSpacing(0);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QVBoxLayout *rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *) override { fit(); }
    bool event(QEvent *event) override
    {
        // A card can change height while the width stays the same, for example when its text
        // changes. No resize comes then, so the layout request is what triggers a new fit.
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return QWidget::event(event);
    }

private:
    void fit()
    {
        // Before the first layout there is no width to wrap text in, and a height worked out from
        // it would be meaningless.
        if (width() <= 0)
            return;
        setFixedHeight(m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(width())
                                                   : m_rows->totalSizeHint().height());
    }
    QVBoxLayout *m_rows;
};

} // namespace

SettingsFrame::SettingsFrame(QString title, QWidget *parent)
    : QWidget(parent), m_bar(new ui::AppBar(std::move(title))), m_page(new ui::ScrollPage), m_holder(new QWidget)
{
    ui::followTheme(this);
    m_bar->setFillOf(&widgets::settingsBackground);
    m_page->setPageMargins(QMarginsF(0, 0, 0, 0));
    auto *holder = new QVBoxLayout(m_holder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    m_page->addSection(m_holder);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_page, 1);
    // Starts hidden because there are no cards yet; setBody() shows it when the first ones arrive.
    m_page->hide();
}

// A widget becomes the body in place of the scroll page; null removes the temporary widget and
// brings the scroll page back. The frame takes ownership of what is passed.
void SettingsFrame::setBody(QWidget *body)
{
    if (m_other) {
        m_other->hide();
        m_other->deleteLater();
        m_other = nullptr;
    }
    if (body) {
        m_other = body;
        // The cast holds because the constructor installs a QVBoxLayout; replacing that layout
        // type would break it.
        static_cast<QVBoxLayout *>(layout())->addWidget(body, 1);
        body->show();
    }
    m_page->setVisible(!body);
}

void SettingsFrame::showLoading()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    auto *ring = new ui::Progress(ui::Progress::Shape::Circular);
    ring->setObjectName(QStringLiteral("settings-loading"));
    column->addWidget(ring, 0, Qt::AlignCenter);
    m_state = QStringLiteral("loading");
    setBody(box);
}

void SettingsFrame::showFailed(const QString &text, std::function<void()> retry)
{
    auto *failed = new LoadFailed(text, std::move(retry));
    failed->setObjectName(QStringLiteral("settings-failed"));
    m_state = QStringLiteral("failed");
    setBody(failed);
}

void SettingsFrame::showCards(const QList<QWidget *> &cards, bool rise, std::chrono::milliseconds step)
{
    auto *column = new CardColumn;
    QVBoxLayout *rows = column->rows();
    // With three cards and the default step the delays are 0, 45 and 90 ms. Any call sets m_risen,
    // even one with `rise` false, so later rebuilds appear without motion.
    const bool animate = rise && !m_risen;
    int position = 0;
    for (QWidget *card : cards) {
        if (animate)
            rows->addWidget(new widgets::RiseIn(card, {.delay = step * position}));
        else
            rows->addWidget(card);
        ++position;
    }
    m_risen = true;
    if (m_cards) {
        // The rebuild may have been started by a tap on one of these cards, whose handler is still
        // running. deleteLater() lets it finish, and hiding keeps the old column from showing
        // beside the new one until then.
        m_cards->hide();
        m_cards->deleteLater();
    }
    m_cards = column;
    m_holder->layout()->addWidget(column);
    m_state = QStringLiteral("cards");
    setBody(nullptr);
    column->show();
}

void SettingsFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Looked up on showing because the constructor runs before the page is placed in a navigator.
    // m_back starts false, so a first page returns early and leaves the bar untouched.
    ui::Navigator *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    const bool back = route && !route->isFirst();
    if (back == m_back)
        return;
    m_back = back;
    if (back)
        m_bar->setBackLeaving(this);
    else
        m_bar->setLeading(nullptr);
}

void SettingsFrame::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

widgets::SettingsRow *switchRow(widgets::SettingsRowOptions options, bool on, bool held,
                                std::function<void(bool)> flip)
{
    auto *toggle = new ui::Switch;
    toggle->setChecked(on);
    toggle->setAccessibleName(options.title);
    if (!options.key.isEmpty())
        toggle->setObjectName(options.key + QStringLiteral("-switch"));
    // Example: a held switch shows on and the user flips it. `value` is false, the switch goes
    // back to on, and flip(false) asks for the change. Without the blocker, putting it back would
    // emit toggled again and call flip with the old value.
    QObject::connect(toggle, &ui::Checkable::toggled, toggle, [toggle, on, held, flip](bool value) {
        if (held) {
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(on);
        }
        flip(value);
    });
    // `options` is moved into the row at the end, so its title and key have to be read before
    // that.
    options.trailing = toggle;
    options.onTap = [toggle, held, flip] {
        // The row's tap asks for the opposite of what the switch shows: the stored value when the
        // switch is held to it.
        const bool next = !toggle->isChecked();
        // A switch that isn't held moves with the tap. Its signal is blocked so that flip runs
        // once, from the call below, and not a second time through toggled.
        if (!held) {
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(next);
        }
        flip(next);
    };
    return new widgets::SettingsRow(std::move(options));
}

OptionRow::OptionRow(const QString &title, const QString &subtitle, bool selected, QWidget *parent)
    : widgets::CardRow(parent), m_radio(new ui::Radio)
{
    setAccessibleName(title);
    m_radio->setChecked(selected);
    // The radio only displays the state: mouse events pass through it to the row and it takes no
    // keyboard focus, so the whole row acts as one control.
    m_radio->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_radio->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 14, 6);
    row->setSpacing(6);
    row->addWidget(m_radio, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new ui::Text(title, ui::Text::Role::bodyLarge);
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto *below = new ui::Text(subtitle, ui::Text::Role::bodySmall);
        below->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        below->setMaxLines(3);
        texts->addWidget(below);
    }
    row->addLayout(texts, 1);
    setMinimumHeight(52);
}

bool OptionRow::isSelected() const
{
    return m_radio->isChecked();
}


ui::Text *mutedLine(const QString &text, QMargins padding)
{
    auto *line = new ui::Text(text, ui::Text::Role::bodyMedium);
    line->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    line->setAlignment(Qt::AlignHCenter);
    line->setMaxLines(0);
    line->setContentsMargins(padding);
    return line;
}

QString thisDevice()
{
    return isDesktop() ? QStringLiteral("this computer") : QStringLiteral("this phone");
}

} // namespace quillmar
