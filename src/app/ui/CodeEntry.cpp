/*
 * Builds a code page where digits are typed on a pad of keys, drawn one per box and handed to a
 * caller's coroutine. A pad key calls a handler, the handler changes the page's code, error or
 * busy state, and render then copies that state to the boxes, the notes, the resend button and the
 * pad. A sixth digit or a successful paste submits at once; success pops the page with true, while
 * a failure leaves it open for another try. Submitting and resending are coroutines that can
 * outlast the page, so both check a guarded pointer after waiting. A timer counts down to the
 * moment when resending is offered.
 */
#include "ui/CodeEntry.h"

#include "util/Refusal.h"
#include "platform/Haptics.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScreenSize.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanKit.h"
#include "widgets/TopNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::ui {

// Shared by all code pages and read when a countdown starts, so a change takes effect at the next
// start and not on a running timer.
std::chrono::milliseconds CodePage::tick{1000};

namespace {

// The boxes' accessible value is their digits.
class CodeBoxesAccessible : public QAccessibleWidget {
public:
    explicit CodeBoxesAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}
    QString text(QAccessible::Text kind) const override
    {
        // The cast relies on codeBoxesFactory, which creates this object only for widgets of that
        // class name. Other kinds of text, such as the name, come from the base class.
        if (kind == QAccessible::Value)
            return static_cast<const CodeBoxes *>(widget())->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *codeBoxesFactory(const QString &className, QObject *object)
{
    // Qt passes the class name as text, so a rename or a move to another namespace must be
    // repeated here by hand; otherwise the row falls back to a general interface without the
    // digits. Returning null leaves the object to other factories.
    if (className == QLatin1String("quillmar::ui::CodeBoxes") && object && object->isWidgetType())
        return new CodeBoxesAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// One key of the pad.
class PadKey : public ui::Control {
public:
    PadKey(QString digit, QString icon, QString label, std::function<void()> onTap, std::function<void()> onLong,
           QWidget *parent)
        : ui::Control(parent), m_digit(std::move(digit)), m_icon(std::move(icon)), m_label(std::move(label)),
          m_onTap(std::move(onTap)), m_onLong(std::move(onLong))
    {
        // A digit key is named by its digit ("code-key-5"), the others by their label
        // ("code-key-Delete"). CodePad::key searches for these names, so changing a label also
        // changes the name to look up.
        setObjectName(QStringLiteral("code-key-") + (m_digit.isEmpty() ? m_label : m_digit));
        setAccessibleName(m_digit.isEmpty() ? m_label : m_digit);
        setFixedHeight(50);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Tapping a key must not move the keyboard focus to it; the page also drops focus inside
        // itself when it opens.
        setFocusPolicy(Qt::NoFocus);
        m_long.setSingleShot(true);
        m_long.setInterval(CodePad::kLongPressMs);
        // The flag is set before the handler runs, so that the activation that ends the same press
        // can be told apart from a tap. The enabled check covers a key that was disabled while it
        // was held down.
        QObject::connect(&m_long, &QTimer::timeout, this, [this] {
            m_longFired = true;
            if (m_onLong && isEnabled())
                m_onLong();
        });
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Cleared on each press, so a flag left by a long press that never reached activate can't
        // swallow this tap.
        m_longFired = false;
        if (m_onLong)
            m_long.start();
        ui::Control::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Stopped before the base class handles the release: a press shorter than 500 ms must not
        // turn into a long press afterwards.
        m_long.stop();
        ui::Control::mouseReleaseEvent(event);
    }
    void activate() override
    {
        // The activation after a long press is dropped once. Holding Delete therefore clears the
        // code without also running the backspace handler.
        if (m_longFired) {
            m_longFired = false;
            return;
        }
        if (m_onTap)
            m_onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const theme::TextTheme &type = ui::lookOf(this).textTheme;
        const QPainterPath shape = ui::roundedRect(QRectF(rect()), 16);
        // Only digit keys get a resting fill. Below, the content is picked in the order digit,
        // icon, label, so Delete, which has both an icon and a label, shows the icon and uses the
        // label for its names.
        if (!m_digit.isEmpty())
            painter.fillPath(shape, ui::withOpacity(scheme.onSurface, 0.06));
        if (overlayOpacity() > 0)
            painter.fillPath(shape, ui::withOpacity(scheme.onSurface, overlayOpacity()));
        ink().paint(painter, shape, scheme.onSurface, 0.12);
        const double fade = isEnabled() ? 1 : 0.5;
        if (!m_digit.isEmpty())
            ui::drawText(painter, QRectF(rect()), type.titleLarge.withSize(23).withWeight(500), m_digit, Qt::AlignCenter,
                         1, ui::withOpacity(scheme.onSurface, fade));
        else if (!m_icon.isEmpty())
            ui::drawIcon(painter, QRectF(rect()), m_icon, ui::withOpacity(scheme.onSurfaceVariant, fade), 24);
        else
            ui::drawText(painter, QRectF(rect()), type.labelLarge.withSize(14.5).withWeight(600), m_label, Qt::AlignCenter,
                         1, ui::withOpacity(scheme.primary, fade));
    }

private:
    QString m_digit, m_icon, m_label;
    std::function<void()> m_onTap, m_onLong;
    QTimer m_long;
    bool m_longFired = false;
};

// The code page's top bar: no title, on the code page's own colour.
class CodeBar : public ui::AppBar {
public:
    explicit CodeBar(QWidget *parent) : ui::AppBar(QString(), parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), codePageBackground(this));
    }
};

// A circle of primary at 16 % with the icon at 32 in primary.
class IconCircle : public QWidget {
public:
    IconCircle(QString icon, QWidget *parent) : QWidget(parent), m_icon(std::move(icon))
    {
        ui::followTheme(this);
        setFixedSize(68, 68);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ui::drawIconDisc(painter, QRectF(rect()), m_icon, ui::schemeOf(this).primary, 0.16, 32);
    }

private:
    QString m_icon;
};

} // namespace

// ---- CodeHead

CodeHead::CodeHead(QString icon, QString title, QWidget *body, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *circleRow = new QWidget(this);
    auto *circleColumn = new QVBoxLayout(circleRow);
    // The gap of 14 belongs to the row and not to the column, so hiding the row on a low screen
    // removes the gap along with the circle.
    circleColumn->setContentsMargins(0, 0, 0, 14);
    circleColumn->addWidget(new IconCircle(std::move(icon), circleRow), 0, Qt::AlignHCenter);
    m_circle = circleRow;
    column->addWidget(m_circle);
    m_title = new ui::Text(std::move(title), ui::Text::Role::titleLarge, this);
    m_title->setWeight(600);
    m_title->setMaxLines(0);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_title);
    column->addSpacing(8);
    if (body) {
        body->setParent(this);
        // A text body gets the muted, centred look of the kit; a body of another type keeps its
        // own style and receives only the side margins.
        if (auto *text = qobject_cast<ui::Text *>(body)) {
            text->setStyle(cleanLabelStyle(this).withSize(14).withLineHeight(1.45));
            text->setColorRole(&theme::ColorScheme::onSurfaceVariant);
            text->setMaxLines(0);
            text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
        body->setContentsMargins(8, 0, 8, 0);
        column->addWidget(body);
    }
    follow();
}

bool CodeHead::showsIcon() const
{
    // The limit is inclusive: a height of 720 shows the icon, 719 hides it.
    return ui::screenSizeOf(this).height() >= kIconFromHeight;
}

void CodeHead::follow()
{
    // Run at construction and again on show and resize, because the screen size that decides this
    // can change during the head's life.
    m_circle->setVisible(showsIcon());
}

void CodeHead::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void CodeHead::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    follow();
}

// ---- CodeBoxes

CodeBoxes::CodeBoxes(QString typed, int length, bool busy, bool hasError, QString label, QWidget *parent)
    : QWidget(parent), m_typed(std::move(typed)), m_length(length), m_busy(busy), m_error(hasError)
{
    // Accessibility factories are registered for the whole process, so the static initialiser does
    // it once, when the first row of boxes is built.
    static const bool installed = [] {
        QAccessible::installFactory(codeBoxesFactory);
        return true;
    }();
    (void)installed;
    ui::followTheme(this);
    setAccessibleName(label);
    setFixedHeight(58);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CodeBoxes::set(QString typed, bool busy, bool hasError)
{
    m_typed = std::move(typed);
    m_busy = busy;
    m_error = hasError;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
}

QString CodeBoxes::accessibleValue() const
{
    // Spaces make a screen reader say single digits and not one number: "482" becomes "4 8 2". An
    // empty code gives an empty string.
    QStringList digits;
    for (const QChar c : m_typed)
        digits << QString(c);
    return digits.join(QLatin1Char(' '));
}

std::pair<QColor, double> CodeBoxes::frameOf(int index) const
{
    const theme::ColorScheme scheme = ui::schemeOf(this);
    // An error wins and frames all boxes. Otherwise the frame marks where the next digit goes:
    // with "482" typed it is index 3, the fourth box. With six digits typed no index matches, and
    // while busy none is marked.
    if (m_error)
        return {scheme.error, 1.5};
    if (!m_busy && index == m_typed.size())
        return {scheme.primary, 2};
    return {QColor(), 0};
}

QSize CodeBoxes::sizeHint() const
{
    return {m_length * 60, 58};
}

QRectF CodeBoxes::boxRect(int index) const
{
    // A slot is at most 60 wide and shrinks when the row is narrow; max(1, …) avoids a division by
    // zero. With six boxes in a width of 400, the slot is 60, the row starts at 20 and the first
    // box spans 25 to 75. In a width of 300 the slot is 50 and a box is 40 wide.
    const double slot = std::min(60.0, double(width()) / std::max(1, m_length));
    const double left = (width() - slot * m_length) / 2;
    return QRectF(left + index * slot + 5, 0, slot - 10, 58);
}

void CodeBoxes::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    const theme::TextStyle digit = ui::lookOf(this).textTheme.bodyLarge.withSize(24).withWeight(600);
    for (int i = 0; i < m_length; ++i) {
        const QRectF box = boxRect(i);
        const QPainterPath shape = ui::roundedRect(box, 14);
        painter.fillPath(shape, scheme.isDark() ? scheme.surfaceContainer : scheme.surface);
        const auto [colour, width] = frameOf(i);
        if (colour.isValid()) {
            painter.setPen(QPen(colour, width));
            painter.setBrush(Qt::NoBrush);
            // A pen is centred on its path, so the path moves in by half the pen width. A frame of
            // 2 is inset by 1 and stays inside the box, which touches the top and bottom edges of
            // the widget.
            painter.drawPath(ui::roundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), 14));
        }
        if (i < m_typed.size())
            ui::drawText(painter, box, digit, QString(m_typed.at(i)), Qt::AlignCenter, 1, scheme.onSurface);
    }
}

// ---- CodePad

CodePad::CodePad(CodePadHandlers handlers, QString actionLabel, bool busy, bool danger, QWidget *parent)
    : QWidget(parent), m_handlers(std::move(handlers)), m_busy(busy)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 12);
    column->setSpacing(0);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    // Each key captures its own copy of the digit. The busy state is tested when the key is
    // tapped, in addition to the keys being disabled.
    auto digitKey = [this](int n) {
        const QString digit = QString::number(n);
        auto *key = new PadKey(digit, {}, {}, [this, digit] {
            if (!m_busy && m_handlers.onDigit)
                m_handlers.onDigit(digit);
        }, {}, this);
        m_keys << key;
        return key;
    };
    for (int n = 1; n <= 9; ++n)
        grid->addWidget(digitKey(n), (n - 1) / 3, (n - 1) % 3);
    auto *paste = new PadKey({}, {}, QStringLiteral("Paste"), [this] {
        if (!m_busy && m_handlers.onPaste)
            m_handlers.onPaste();
    }, {}, this);
    // Delete is the one key with a second handler: a tap removes the last digit, a hold clears the
    // whole code.
    auto *remove = new PadKey({}, QStringLiteral("backspace"), QStringLiteral("Delete"), [this] {
        if (!m_busy && m_handlers.onBackspace)
            m_handlers.onBackspace();
    }, [this] {
        if (!m_busy && m_handlers.onClear)
            m_handlers.onClear();
    }, this);
    m_keys << paste << remove;
    grid->addWidget(paste, 3, 0);
    grid->addWidget(digitKey(0), 3, 1);
    grid->addWidget(remove, 3, 2);
    column->addLayout(grid);
    column->addSpacing(8);
    m_main = new CleanButton(std::move(actionLabel), [this] {
        if (!m_busy && m_handlers.onAction)
            m_handlers.onAction();
    }, busy, this);
    m_main->setGeometryLook(54, 18);
    m_main->setDanger(danger);
    m_main->setObjectName(QStringLiteral("code-action"));
    column->addWidget(m_main);
    // Has to come last: it goes through the finished key list and uses the main button, which must
    // exist by then.
    setBusy(busy);
}

void CodePad::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *key : m_keys)
        key->setEnabled(!busy);
    m_main->setBusy(busy);
}

QWidget *CodePad::key(const QString &name) const
{
    // Matches the name given at construction: "7", "Paste" or "Delete", not the icon name
    // "backspace". An unknown name gives null.
    for (QWidget *key : m_keys)
        if (key->objectName() == QStringLiteral("code-key-") + name)
            return key;
    return nullptr;
}

// ---- CodePage

CodePage::CodePage(CodePageOptions options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CodeBar(this);
    auto *backButton = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    // Leaving by the back button pops false, which showCodePage returns to its caller as "not
    // accepted".
    connect(backButton, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop(QVariant(false));
    });
    bar->setLeading(backButton);
    column->addWidget(bar);

    auto *body = new QWidget(this);
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(26, 0, 26, 0);
    rows->setSpacing(0);
    // Created without a parent, because CodeHead takes the body over and styles it.
    auto *text = new ui::Text(m_options.text, ui::Text::Role::bodyMedium);
    m_head = new CodeHead(QStringLiteral("mark_email_unread"), m_options.title, text, body);
    rows->addWidget(m_head);
    rows->addSpacing(20);
    m_boxes = new CodeBoxes({}, kLength, false, false, QStringLiteral("Code from the email"), body);
    rows->addWidget(m_boxes);
    m_note = new CleanNote({}, false, true, body);
    rows->addWidget(m_note);
    m_countdown = new CleanNote({}, false, true, body);
    rows->addWidget(m_countdown);
    auto *resend = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Send the code again"), body);
    resend->setObjectName(QStringLiteral("code-resend"));
    connect(resend, &ui::Control::clicked, this, &CodePage::again);
    m_resend = resend;
    rows->addWidget(m_resend, 0, Qt::AlignHCenter);
    rows->addStretch(1);
    column->addWidget(body, 1);

    CodePadHandlers handlers;
    handlers.onDigit = [this](const QString &d) { digit(d); };
    handlers.onPaste = [this] { paste(); };
    handlers.onBackspace = [this] { back(); };
    handlers.onClear = [this] { clear(); };
    handlers.onAction = [this] { go(); };
    m_pad = new CodePad(std::move(handlers), m_options.action, false, m_options.danger, this);
    column->addWidget(m_pad);
    // Fills in the first state and touches all the child views, so it must follow their creation.
    // The seconds left already start at 45, so the countdown line shows and the resend button is
    // hidden before the timer runs.
    render();
}

QString CodePage::noteText() const
{
    if (m_busy)
        return QStringLiteral("Checking…");
    // Reached only when not busy; the progress text takes precedence over an error.
    return m_error.value_or(QString());
}

QString CodePage::countdownText() const
{
    if (m_left <= 0)
        return {};
    // Minutes are plain and seconds are padded to two digits: 45 reads "0:45", 5 reads "0:05" and
    // 65 would read "1:05".
    return QStringLiteral("Didn't get it? Look in spam, or send it again in ") + QString::number(m_left / 60)
        + QLatin1Char(':') + QStringLiteral("%1").arg(m_left % 60, 2, 10, QLatin1Char('0')) + QLatin1Char('.');
}

QWidget *CodePage::resendButton() const
{
    // Null while the countdown runs, so a caller gets the button only when it is on offer.
    return m_left <= 0 ? m_resend : nullptr;
}

void CodePage::render()
{
    // The one place where state reaches the views. Methods that change the code, the error, the
    // flags or the seconds left call this afterwards, or the screen keeps showing the old state.
    m_boxes->set(m_code, m_busy, m_error.has_value());
    const QString note = noteText();
    m_note->text()->setText(note);
    m_note->text()->setColorRole(!m_busy && m_error ? &theme::ColorScheme::error : &theme::ColorScheme::onSurfaceVariant);
    m_note->setVisible(!note.isEmpty());
    m_countdown->text()->setText(countdownText());
    m_countdown->setVisible(m_left > 0);
    auto *resend = static_cast<ui::Button *>(m_resend);
    // The button and the countdown line exclude each other: one shows at zero seconds left, the
    // other above zero.
    resend->setVisible(m_left <= 0);
    resend->setLabel(m_sending ? QStringLiteral("Sending…") : QStringLiteral("Send the code again"));
    resend->setEnabled(!m_sending);
    m_pad->setBusy(m_busy);
}

void CodePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown more than once, for example after being hidden. Only the first time may
    // start the countdown, or each return would make the user wait again.
    if (m_opened)
        return;
    m_opened = true;
    // After the first frame: nothing keeps the focus (the pad types) and the countdown starts.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        count();
    });
}

void CodePage::count()
{
    // Starts the wait afresh, both when the page opens and after a successful resend. The earlier
    // timer, if there is one, is replaced by a new one that reads the current tick.
    m_left = kResendAfter;
    if (m_timer)
        m_timer->deleteLater();
    m_timer = new QTimer(this);
    m_timer->setInterval(tick);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_left > 0)
            --m_left;
        // The 45th step brings the count to zero and stops the timer; the render after it swaps
        // the countdown line for the resend button.
        if (m_left <= 0 && m_timer)
            m_timer->stop();
        render();
    });
    m_timer->start();
    render();
}

void CodePage::digit(const QString &digit)
{
    // Expects a single character: the length counts characters, and the test for a full code below
    // looks for exactly six. Input beyond six, or while a code is being checked, is ignored.
    if (m_busy || m_code.size() >= kLength)
        return;
    haptics().selectionClick();
    m_code += digit;
    m_error.reset();
    render();
    // The sixth digit submits by itself. The render above comes first so that the last digit is
    // already in its box.
    if (m_code.size() == kLength)
        go();
}

void CodePage::back()
{
    if (m_busy || m_code.isEmpty())
        return;
    haptics().selectionClick();
    // Editing also removes the old error, since it referred to the code as it was before.
    m_code.chop(1);
    m_error.reset();
    render();
}

void CodePage::clear()
{
    if (m_busy || m_code.isEmpty())
        return;
    m_code.clear();
    render();
}

void CodePage::paste()
{
    if (m_busy)
        return;
    // Takes the first run of exactly six digits that is not part of a longer one: "Your code is
    // 482915." gives 482915, while "12345678" and "482 915" give nothing. The 6 in the pattern has
    // to stay equal to kLength, because go turns down a shorter code.
    static const QRegularExpression sixDigits(QStringLiteral("(?<!\\d)\\d{6}(?!\\d)"));
    const QString text = QGuiApplication::clipboard()->text();
    const QRegularExpressionMatch match = sixDigits.match(text);
    if (!match.hasMatch()) {
        // The digits typed so far stay; only a paste that finds a code replaces them.
        m_error = kPasteHint;
        render();
        return;
    }
    m_code = match.captured(0);
    m_error.reset();
    render();
    go();
}

void CodePage::go()
{
    if (m_busy)
        return;
    // Reached with the main button, since typing and pasting call this only with a full code. With
    // four digits typed, the hint appears and nothing is sent.
    if (m_code.size() < kLength) {
        m_error = kAllSix;
        render();
        return;
    }
    // A QCoro task starts running when it is called, so submit has set the busy flag before this
    // line returns, and a second tap is stopped by the check above.
    startDetached(submit(), QStringLiteral("CodePage._go"));
}

QCoro::Task<> CodePage::submit()
{
    // Becomes null when the page is destroyed during the wait. It must be tested after the wait
    // before any member is used.
    QPointer<CodePage> self(this);
    m_busy = true;
    m_error.reset();
    render();
    try {
        co_await m_options.onCode(m_code);
    } catch (const Refusal &error) {
        if (self) {
            m_busy = false;
            m_error = error.userText();
            // A refused code is emptied so that the user can enter another one directly, with the
            // reason shown under the boxes.
            m_code.clear();
            render();
        }
        co_return;
    } catch (...) {
        // Not a refusal of the service: the page is usable again and the error is reported.
        if (self) {
            m_busy = false;
            // Unlike after a refusal, the digits stay, so the main button can send the same code
            // again. An empty onCode also ends here, as calling it throws.
            m_error = kOtherFailure;
            render();
        }
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    render();
    // Sent before the pop, so listeners hear of it while the page is still open. The true popped
    // below becomes the result of showCodePage.
    Q_EMIT accepted();
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->pop(QVariant(true));
}

void CodePage::again()
{
    // The flag is set as soon as resend starts, so a second tap while a request is under way does
    // not send another.
    if (m_sending)
        return;
    startDetached(resend(), QStringLiteral("CodePage._again"));
}

QCoro::Task<> CodePage::resend()
{
    QPointer<CodePage> self(this);
    // Separate from the busy flag: the pad stays usable while a new code is requested, and only
    // the resend button is disabled.
    m_sending = true;
    m_error.reset();
    render();
    try {
        co_await m_options.onResend();
        if (self) {
            // Digits typed for the earlier code are dropped, and count hides the resend button for
            // another 45 steps.
            m_code.clear();
            count();
            if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this)) {
                widgets::NoticeRequest request;
                request.text = QStringLiteral("A new code is on its way");
                host->showNotice(std::move(request));
            }
        }
    } catch (const Refusal &error) {
        // The countdown is not restarted after a refusal, so the button remains and the user can
        // try again right away.
        if (self)
            m_error = error.userText();
    } catch (...) {
        if (self) {
            // Needed on this path too, because the throw skips the reset at the end and the button
            // would stay disabled with "Sending…".
            m_sending = false;
            render();
        }
        throw;
    }
    if (self) {
        m_sending = false;
        render();
    }
}

void CodePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), codePageBackground(this));
}

QCoro::Task<bool> showCodePage(ui::Navigator &navigator, CodePageOptions options)
{
    auto *page = new CodePage(std::move(options));
    ui::PageOptions route;
    route.name = QStringLiteral("code-page");
    route.popOnEscape = true;
    const std::optional<QVariant> result = co_await navigator.push(page, route);
    // A page closed without a result gives an empty optional, which counts as false just like the
    // back button. Only the pop after an accepted code gives true.
    co_return result && result->toBool();
}

} // namespace quillmar::ui
