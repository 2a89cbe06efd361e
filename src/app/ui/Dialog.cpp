/*
 * Builds modal dialogs as popups on a navigator and hands their outcome back as a route result.
 * The show functions wrap a content widget in a DialogCard and push it, and the alert and prompt
 * contents close themselves by finding their route and popping it with a value. Sizes flow upward
 * from text and buttons to content to card, and placeDialog turns the card's hint into a centred
 * rectangle. Heights depend on width throughout, so the measuring methods and the painting and
 * layout methods have to use the same gaps.
 */
#include "ui/Dialog.h"

#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/TextField.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

namespace {
constexpr int kCardPadding = 24;
constexpr int kCardRadius = 28;
constexpr int kMaxCardWidth = 560;
constexpr int kMinCardWidth = 280;

// Used both when the popup is first placed and when the card's content changes size, so the two
// agree.
QRect placeDialog(const QRect &area, QWidget *card)
{
    // The 48 leaves 24 pixels free on each side. Both bounds are cut to the area, which keeps the
    // lower one from passing the upper, as std::clamp requires. In an area 300 wide both become
    // 252; in one 1000 wide the range is 280 to 560.
    const int width = std::clamp(card->sizeHint().width(), std::min(kMinCardWidth, area.width() - 48),
                                 std::min(kMaxCardWidth, area.width() - 48));
    // The width has to be settled first, since wrapped text sets the height.
    int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    height = std::min(height, area.height() - 48);
    // An area smaller than the margins gives negative sizes: 40 wide makes -8, which becomes 0
    // here.
    QRect rect(0, 0, std::max(0, width), std::max(0, height));
    rect.moveCenter(area.center());
    return rect;
}
} // namespace

DialogCard::DialogCard(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    // The card takes ownership, so the content is deleted with it.
    content->setParent(this);
    followTheme(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(content->hasHeightForWidth());
    setSizePolicy(policy);
}

QSize DialogCard::sizeHint() const
{
    return m_content->sizeHint() + QSize(2 * kCardPadding, 2 * kCardPadding);
}

int DialogCard::heightForWidth(int width) const
{
    // The content is asked about the width it will really get. For a card 560 wide that is 512,
    // and the padding is added back to the height.
    if (m_content->hasHeightForWidth())
        return m_content->heightForWidth(width - 2 * kCardPadding) + 2 * kCardPadding;
    return sizeHint().height();
}

bool DialogCard::event(QEvent *event)
{
    // Only a card on screen is moved here; the first placement comes from the place callback set
    // in showDialog.
    if (event->type() == QEvent::LayoutRequest && parentWidget() && isVisible()) {
        const QRect placed = placeDialog(parentWidget()->rect(), this);
        if (placed != geometry())
            setGeometry(placed);
    }
    return QWidget::event(event);
}

void DialogCard::resizeEvent(QResizeEvent *)
{
    m_content->setGeometry(rect().adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding));
}

void DialogCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(QRectF(rect()), kCardRadius), schemeOf(this).surfaceContainerHigh);
}

AlertContent::AlertContent(AlertOptions alert, QWidget *parent) : QWidget(parent), m_alert(std::move(alert))
{
    followTheme(this);
    setAccessibleName(m_alert.title);
    setAccessibleDescription(m_alert.message);
    for (const DialogAction &action : m_alert.actions) {
        auto *button = new Button(action.primary ? Button::Kind::Filled : Button::Kind::Text, action.label, this);
        if (action.destructive) {
            // A filled destructive button fills with the error colour; a text one writes in it.
            auto style = button->style();
            const theme::ColorScheme scheme = schemeOf(this);
            if (style.fill) {
                style.fill = scheme.error;
                style.foreground = scheme.onError;
            } else {
                style.foreground = scheme.error;
            }
            button->setStyle(style);
        }
        // Each handler keeps its own copy of the value, as the loop's reference is gone by the
        // time a button is clicked.
        const QVariant value = action.value;
        connect(button, &Control::clicked, this, [this, value] {
            // The route is looked up at the click, since the content isn't on one yet while it is
            // being constructed. Without a navigator or route the click does nothing.
            if (auto *navigator = Navigator::of(this))
                if (Route *route = navigator->routeOf(this))
                    route->pop(value);
        });
        // Kept in the order of the actions; layout and focus both rely on the last one being the
        // main answer.
        m_buttons.push_back(button);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int AlertContent::textHeight(int width) const
{
    const auto &look = lookOf(this);
    int height = 0;
    // The 16 is the gap under the title. paintEvent advances by the same amount, so a change to
    // one needs the other.
    if (!m_alert.title.isEmpty())
        height += int(std::ceil(textSize(look.dialog.title, m_alert.title, width, 0).height())) + 16;
    if (!m_alert.message.isEmpty())
        height += int(std::ceil(textSize(look.dialog.content, m_alert.message, width, 0).height()));
    return height;
}

QSize AlertContent::sizeHint() const
{
    int buttons = 0;
    for (QWidget *button : m_buttons)
        buttons += button->sizeHint().width() + 8;
    // The text column is at least 312 wide and at most 512. Buttons 100 and 120 wide add up to 236
    // with their gaps, so the width is 312 and the card 360.
    const int width = std::clamp(std::max(buttons, 312), kMinCardWidth - 2 * kCardPadding, kMaxCardWidth - 2 * kCardPadding);
    return {width, heightForWidth(width)};
}

int AlertContent::heightForWidth(int width) const
{
    int height = textHeight(width);
    // A gap of 24 above a button row 40 high; layOutButtons puts the row in the bottom 40 pixels.
    if (!m_buttons.empty())
        height += 24 + 40;
    return height;
}

void AlertContent::resizeEvent(QResizeEvent *)
{
    layOutButtons();
}

void AlertContent::layOutButtons()
{
    int x = width();
    const int y = height() - 40;
    // Runs from the last action to the first, from the right edge leftward. At width 312, with
    // buttons 100 and 120 wide, the last sits at 192 and the one before it at 84.
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
        QWidget *button = *it;
        const int w = std::min(button->sizeHint().width(), width());
        x -= w;
        button->setGeometry(x, std::max(0, y), w, 40);
        x -= 8;
    }
}

void AlertContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With this reason Control::focusInEvent doesn't count the focus as coming from the keyboard,
    // so the button has focus without showing the focus level.
    if (!m_buttons.empty())
        m_buttons.back()->setFocus(Qt::OtherFocusReason);
}

void AlertContent::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto scheme = schemeOf(this);
    QPainter painter(this);
    double y = 0;
    if (!m_alert.title.isEmpty()) {
        // Measured at the current width, as in textHeight, so the text fills the space reserved
        // for it.
        const QSizeF size = textSize(look.dialog.title, m_alert.title, width(), 0);
        drawText(painter, QRectF(0, y, width(), size.height()), look.dialog.title, m_alert.title,
                 Qt::AlignLeft | Qt::AlignTop, 0, scheme.onSurface);
        y += size.height() + 16;
    }
    if (!m_alert.message.isEmpty()) {
        const QSizeF size = textSize(look.dialog.content, m_alert.message, width(), 0);
        drawText(painter, QRectF(0, y, width(), size.height()), look.dialog.content, m_alert.message,
                 Qt::AlignLeft | Qt::AlignTop, 0, scheme.onSurfaceVariant);
    }
}

TextPromptContent::TextPromptContent(TextPromptOptions prompt, QWidget *parent)
    : QWidget(parent), m_prompt(std::move(prompt))
{
    followTheme(this);
    setAccessibleName(m_prompt.title);
    m_field = new TextField(this);
    m_field->setLabel(m_prompt.label);
    m_field->setHint(m_prompt.hint);
    m_field->setText(m_prompt.text);
    m_field->lineEdit()->setInputMethodHints(m_prompt.inputHints);
    m_cancel = new Button(Button::Kind::Text, m_prompt.cancel, this);
    m_confirm = new Button(Button::Kind::Text, m_prompt.confirm, this);
    // Cancelling passes no value at all, which keeps it distinct from confirming an empty field:
    // that passes an empty string.
    connect(m_cancel, &Control::clicked, this, [this] { finish(std::nullopt); });
    connect(m_confirm, &Control::clicked, this, [this] { finish(QVariant(m_field->text())); });
    connect(m_field, &TextField::submitted, this, [this] { finish(QVariant(m_field->text())); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextPromptContent::finish(std::optional<QVariant> value)
{
    if (auto *navigator = Navigator::of(this))
        if (Route *route = navigator->routeOf(this))
            route->pop(std::move(value));
}

int TextPromptContent::titleHeight(int width) const
{
    if (m_prompt.title.isEmpty())
        return 0;
    // Includes the 16 gap below the title, which paintEvent takes off again. Without a title the
    // field starts at the top.
    return int(std::ceil(textSize(lookOf(this).dialog.title, m_prompt.title, width, 0).height())) + 16;
}

QSize TextPromptContent::sizeHint() const
{
    // 560 less 48 of padding and a further 80 gives 432, which makes the card 480 wide.
    const int width = kMaxCardWidth - 2 * kCardPadding - 80;
    return {width, heightForWidth(width)};
}

int TextPromptContent::heightForWidth(int width) const
{
    // Title, field, a gap of 24 and the 40 high button row; resizeEvent places the parts to match.
    return titleHeight(width) + m_field->heightForWidth(width) + 24 + 40;
}

void TextPromptContent::resizeEvent(QResizeEvent *)
{
    const int top = titleHeight(width());
    m_field->setGeometry(0, top, width(), m_field->heightForWidth(width()));
    const int y = height() - 40;
    const int confirmWidth = std::min(m_confirm->sizeHint().width(), width());
    // The confirming button is flush right, with Cancel 8 pixels to its left.
    m_confirm->setGeometry(width() - confirmWidth, y, confirmWidth, 40);
    const int cancelWidth = m_cancel->sizeHint().width();
    m_cancel->setGeometry(width() - confirmWidth - 8 - cancelWidth, y, cancelWidth, 40);
}

void TextPromptContent::showEvent(QShowEvent *)
{
    m_field->lineEdit()->setFocus();
    if (m_prompt.selectText)
        m_field->lineEdit()->selectAll();
    else
        m_field->lineEdit()->end(false);
}

void TextPromptContent::paintEvent(QPaintEvent *)
{
    if (m_prompt.title.isEmpty())
        return;
    QPainter painter(this);
    const auto &look = lookOf(this);
    drawText(painter, QRectF(0, 0, width(), titleHeight(width()) - 16), look.dialog.title, m_prompt.title,
             Qt::AlignLeft | Qt::AlignTop, 0, schemeOf(this).onSurface);
}

RouteResult showDialog(Navigator &navigator, QWidget *content, bool dismissible, QString barrierLabel)
{
    auto *card = new DialogCard(content);
    PopupOptions options;
    options.barrierLabel = std::move(barrierLabel);
    // One flag governs both the barrier and Escape, so a dialog that isn't dismissible closes only
    // when its content pops the route.
    options.barrierDismissible = dismissible;
    options.popOnEscape = dismissible;
    options.motion = PopupMotion::FadeScale;
    options.duration = std::chrono::milliseconds(150);
    options.reverseDuration = std::chrono::milliseconds(150);
    options.place = [](const QRect &area, QWidget *widget) { return placeDialog(area, widget); };
    return navigator.pushPopup(card, std::move(options));
}

RouteResult showQuestion(Navigator &navigator, QuestionOptions question)
{
    AlertOptions alert;
    alert.title = std::move(question.title);
    alert.message = std::move(question.message);
    // The confirming answer goes last, which puts it at the right and gives it the initial focus.
    alert.actions = {DialogAction{std::move(question.keep), false},
                     DialogAction{std::move(question.confirm), true, question.destructive, question.primary}};
    return showAlert(navigator, std::move(alert));
}

QCoro::Task<bool> confirmed(RouteResult asked)
{
    const std::optional<QVariant> answer = co_await asked;
    // Three outcomes become two: closing without an answer and choosing `keep` both give false.
    co_return answer && answer->toBool();
}

RouteResult showAlert(Navigator &navigator, AlertOptions alert)
{
    // Read before the move below. Arguments are evaluated in no fixed order, so taking these from
    // `alert` inside the call could find it already emptied.
    const bool dismissible = alert.dismissible;
    QString label = alert.barrierLabel;
    return showDialog(navigator, new AlertContent(std::move(alert)), dismissible, std::move(label));
}

RouteResult showTextPrompt(Navigator &navigator, TextPromptOptions prompt)
{
    return showDialog(navigator, new TextPromptContent(std::move(prompt)));
}

} // namespace quillmar::ui
