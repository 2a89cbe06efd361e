/*
 * Runs the step where a one-time code is typed, pasted or asked for again, and ends by signing in
 * or by adding the phone number to the account, as m_addPhone says. Key presses and the on-screen
 * pad lead to the same methods, which change m_code and m_error and call render to put that state
 * into the widgets. verify and ask check their guards and start runVerify and runAsk as detached
 * coroutines; m_checking turns both away while a check runs, m_asking only a second ask. A new
 * code replaces m_sent, and count restarts the wait from m_until.
 */
#include "screens/signin/CodeScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "platform/Haptics.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "state/SessionController.h"
#include "theme/TextRoles.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::signin {

// Ticking four times a second lets the shown second change about 250 ms late at worst; count
// redraws only when the number has changed.
std::chrono::milliseconds CodeScreen::tickEvery{250};
std::chrono::milliseconds CodeScreen::sentNoteFor{5000};

namespace {

// The top bar on the code page's own colour.
class CodeScreenBar : public ui::AppBar {
public:
    explicit CodeScreenBar(QWidget *parent) : ui::AppBar(QString(), parent) {}

protected:
    // The base painting is not called: the bar is a flat fill in the colour CodeScreen::paintEvent
    // uses, so bar and page look like one surface.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::codePageBackground(this));
    }
};

// Channel names are matched exactly. One that is neither "app" nor "whatsapp" gets the SMS icon
// and wording throughout this screen.
bool isApp(const QString &channel)
{
    return channel == QLatin1String("app");
}
bool isWhatsApp(const QString &channel)
{
    return channel == QLatin1String("whatsapp");
}

} // namespace

// A rounded green pill with a check and the note.
class SentNote : public QWidget {
public:
    explicit SentNote(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("code-sent-note"));
        // Maximum lets the pill shrink but not grow past its size hint, so it hugs the words.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        // The size hint depends on the words, so the layout must be told to ask for it again.
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QColor green() const
    {
        return ui::lookOf(this).isDark() ? QColor(0xFF5BD28A) : QColor(0xFF1E9E55);
    }
    // Padding of 14, an icon of 17, a gap of 8 and padding of 16 add 55 px to the width of the
    // words. The height is that of the words plus 16, but at least 34: words 15 px high give 34,
    // words 20 px high give 36. paintEvent uses the same offsets, so the two must change together.
    QSize sizeHint() const override
    {
        const QSizeF words = ui::textSize(style(), m_text);
        return {int(std::ceil(words.width())) + 14 + 17 + 8 + 16, std::max(34, int(std::ceil(words.height())) + 16)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = green();
        painter.fillPath(ui::roundedRect(QRectF(rect()), 20), ui::withOpacity(colour, ui::lookOf(this).isDark() ? 0.16 : 0.10));
        ui::drawIcon(painter, QRectF(14, 0, 17, height()), QStringLiteral("check_circle"), colour, 17);
        ui::drawText(painter, QRectF(14 + 17 + 8, 0, width() - 14 - 17 - 8 - 16, height()), style(), m_text,
                     Qt::AlignHCenter | Qt::AlignVCenter, 1, colour);
    }

private:
    // Looked up on each call instead of stored, so that measuring and painting both use the
    // current theme.
    theme::TextStyle style() const { return theme::TextRoles::strongCaption(ui::lookOf(this).textTheme); }
    QString m_text;
};

CodeScreen::CodeScreen(ApiClient &api, SessionController &session, CodeSent sent, bool addPhone, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_sent(std::move(sent)), m_addPhone(addPhone)
{
    ui::followTheme(this);
    // Lets the screen itself hold the keyboard focus, which keyPressEvent depends on.
    setFocusPolicy(Qt::StrongFocus);
    // The wait is kept as a deadline on the steady clock, so late ticks don't add up and a change
    // of the system time doesn't move it.
    m_until = std::chrono::steady_clock::now() + std::chrono::seconds(m_sent.resendIn);
    m_left = int(std::max<qint64>(0, m_sent.resendIn));
    // When the answer brings a devCode the boxes start filled, but nothing is submitted until
    // verify is called.
    m_code = m_sent.devCode.value_or(QString());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CodeScreenBar(this);
    auto *backButton = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    connect(backButton, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    bar->setLeading(backButton);
    column->addWidget(bar);

    auto *content = new QWidget(this);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(26, 0, 26, 0);
    rows->setSpacing(0);
    m_body = new QLabel;
    m_body->setObjectName(QStringLiteral("code-body"));
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_body->setTextFormat(Qt::RichText);
    m_body->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link's target is ignored, which works because the text built in refreshHead holds a
    // single link.
    connect(m_body, &QLabel::linkActivated, this, [this](const QString &) { changeNumber(); });
    const QString channel = m_sent.channel;
    const QString icon = isApp(channel) ? QStringLiteral("devices") : isWhatsApp(channel) ? QStringLiteral("chat") : QStringLiteral("sms");
    const QString title = isApp(channel) ? QStringLiteral("Check Quillmar")
                          : isWhatsApp(channel) ? QStringLiteral("Check WhatsApp")
                                                : QStringLiteral("Check your messages");
    m_head = new ui::CodeHead(icon, title, m_body, content);
    ui::followThemeColours(m_body, [this] { refreshHead(); });
    rows->addWidget(m_head);
    rows->addSpacing(20);
    const QString from = isApp(channel) ? QStringLiteral("from Quillmar")
                         : isWhatsApp(channel) ? QStringLiteral("from WhatsApp")
                                               : QStringLiteral("from the message");
    m_boxes = new ui::CodeBoxes(m_code, int(m_sent.codeLength), false, false, QStringLiteral("Code ") + from, content);
    rows->addWidget(m_boxes);
    m_note = new ui::CleanNote({}, false, true, content);
    rows->addWidget(m_note);
    m_waitNote = new ui::CleanNote({}, false, true, content);
    m_waitNote->setObjectName(QStringLiteral("code-wait-note"));
    rows->addWidget(m_waitNote);
    m_sentPill = new SentNote(content);
    m_sentPill->hide();
    rows->addSpacing(14);
    rows->addWidget(m_sentPill, 0, Qt::AlignHCenter);
    m_linkRow = new QWidget(content);
    m_linkLayout = new QHBoxLayout(m_linkRow);
    m_linkLayout->setContentsMargins(0, 8, 0, 0);
    m_linkLayout->setSpacing(18);
    rows->addWidget(m_linkRow, 0, Qt::AlignHCenter);
    rows->addStretch(1);
    column->addWidget(content, 1);

    // The pad calls the same methods as keyPressEvent, so both kinds of input meet the same
    // guards. Clearing the whole code is offered on the pad only.
    ui::CodePadHandlers handlers;
    handlers.onDigit = [this](const QString &d) { digit(d); };
    handlers.onPaste = [this] { paste(); };
    handlers.onBackspace = [this] { back(); };
    handlers.onClear = [this] { clear(); };
    handlers.onAction = [this] { verify(); };
    m_pad = new ui::CodePad(std::move(handlers), QStringLiteral("Continue"), false, false, this);
    column->addWidget(m_pad);
    // count calls render, which walks m_links and uses the boxes, both notes, the pill and the
    // pad, so it must come after all of them exist.
    rebuildLinks();
    count();
}

// Builds the sentence that says where the code went. The theme's colours are written into the
// markup, so the text has to be built again when the theme changes as well as when m_sent does.
void CodeScreen::refreshHead()
{
    const theme::ColorScheme scheme = ui::schemeOf(this);
    const QString channel = m_sent.channel;
    const QString length = QString::number(m_sent.codeLength);
    QString before = QStringLiteral("We sent a ") + length;
    if (isApp(channel))
        before += QStringLiteral("-digit code to the Quillmar app on your other device, signed in as ");
    else if (isWhatsApp(channel))
        before += QStringLiteral("-digit code on WhatsApp to ");
    else
        before += QStringLiteral("-digit code by SMS to ");
    QString pretty = m_sent.phonePretty.isEmpty() ? m_sent.phone : m_sent.phonePretty;
    // Non-breaking spaces keep the number in one piece when the label wraps.
    pretty.replace(QLatin1Char(' '), QChar(0x00A0));
    m_body->setFont(ui::lookOf(this).textTheme.bodyMedium.font());
    // All five values go in through one arg call, so a "%1" inside a value is not replaced in its
    // turn. The sentence and the number are escaped because the label reads its text as HTML.
    m_body->setText(QStringLiteral("<span style=\"color:%1\">%2<span style=\"color:%3\">%4</span>. "
                                   "<a href=\"wrong\" style=\"color:%5; font-weight:600; text-decoration:none\">"
                                   "Wrong number?</a></span>")
                        .arg(ui::cleanMuted(this).name(), before.toHtmlEscaped(), scheme.onSurface.name(),
                             pretty.toHtmlEscaped(), scheme.primary.name()));
    // Assistive tools get the same sentence without the markup.
    m_body->setAccessibleName(before + pretty + QStringLiteral(". Wrong number?"));
}

// Rounds up, so 4001 ms left count as 5 seconds and 1 ms as 1. Zero comes only when the deadline
// is reached, and that is what opens the links.
int CodeScreen::secondsLeft() const
{
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(m_until - steady_clock::now()).count();
    return ms > 0 ? int((ms + 999) / 1000) : 0;
}

// Minutes are not padded and seconds have two digits: 125 gives "2:05".
QString CodeScreen::countdownText() const
{
    return QString::number(m_left / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(m_left % 60, 2, 10, QLatin1Char('0'));
}

QString CodeScreen::waitNoteText() const
{
    if (isApp(m_sent.channel))
        return m_left < 1 ? QStringLiteral("Don't have that device? Get the code:")
                          : QStringLiteral("Don't have that device? Get the code another way in ") + countdownText();
    return m_left < 1 ? QStringLiteral("Didn't get it? Ask again:")
                      : QStringLiteral("Didn't get it? You can ask again in ") + countdownText();
}

// A check or an error hides the note without dropping it. It comes back if both end before the
// timer set in runAsk empties m_sentNote.
bool CodeScreen::showsSentNote() const
{
    return m_sentNote && !m_checking && !m_error;
}

// Starts the countdown afresh from m_until, so callers set m_until first. The old timer is dropped
// so that two never tick for one screen. With no time left it only renders, which opens the links,
// and starts no timer.
void CodeScreen::count()
{
    if (m_countdown)
        m_countdown->deleteLater();
    m_left = secondsLeft();
    render();
    if (m_left <= 0)
        return;
    auto *timer = new QTimer(this);
    m_countdown = timer;
    timer->setInterval(tickEvery);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        const int now = secondsLeft();
        if (now != m_left) {
            m_left = now;
            render();
        }
        if (now <= 0)
            timer->stop();
    });
    timer->start();
}

// Replaces the links with those that fit m_sent. The old buttons are deleted later, but m_links is
// emptied at once, so render no longer touches them. The new ones get their enabled state from the
// next render, which callers must see to.
void CodeScreen::rebuildLinks()
{
    for (ui::Button *link : m_links)
        link->deleteLater();
    m_links.clear();
    auto add = [this](const QString &channel, const QString &icon, const QString &label) {
        auto *link = new ui::Button(ui::Button::Kind::Text, label, m_linkRow);
        link->setIcon(icon);
        link->setObjectName(QStringLiteral("code-ask-") + channel + QLatin1Char('-') + label);
        link->setProperty("quillmarChannel", channel);
        // render puts "Sending…" over the label while a request runs and takes the real one back
        // from here.
        link->setProperty("quillmarLabel", label);
        connect(link, &ui::Control::clicked, this, [this, channel] { ask(channel); });
        m_linkLayout->addWidget(link);
        m_links.append(link);
    };
    const QString channel = m_sent.channel;
    const QString sms = QStringLiteral("sms"), whatsapp = QStringLiteral("whatsapp");
    const QString smsIcon = QStringLiteral("sms"), chatIcon = QStringLiteral("chat"), again = QStringLiteral("refresh");
    // After a code sent to the app the other routes are offered instead of a repeat: with SMS and
    // WhatsApp both available there are two links, and "Resend" appears only when neither is.
    if (isApp(channel)) {
        if (m_sent.smsAvailable)
            add(sms, smsIcon, QStringLiteral("Send by SMS"));
        if (m_sent.whatsappAvailable)
            add(whatsapp, chatIcon, QStringLiteral("Send on WhatsApp"));
        if (!m_sent.smsAvailable && !m_sent.whatsappAvailable)
            add(channel, again, QStringLiteral("Resend"));
    } else if (isWhatsApp(channel)) {
        if (m_sent.smsAvailable)
            add(sms, smsIcon, QStringLiteral("Send by SMS"));
        add(whatsapp, again, QStringLiteral("Resend"));
    } else {
        // Here "Resend" repeats the channel just used, and WhatsApp is offered beside it when
        // available.
        if (m_sent.whatsappAvailable)
            add(whatsapp, chatIcon, QStringLiteral("Send on WhatsApp"));
        add(channel, again, QStringLiteral("Resend"));
    }
}

// Brings the widgets in line with the state and can be called at any time after construction. A
// running check wins over an error, so the line under the boxes shows one of the two or is hidden.
void CodeScreen::render()
{
    m_boxes->set(m_code, m_checking, m_error.has_value());
    if (m_checking) {
        m_note->text()->setText(QStringLiteral("Checking…"));
        m_note->text()->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        m_note->show();
    } else if (m_error) {
        m_note->text()->setText(*m_error);
        m_note->text()->setColorRole(&theme::ColorScheme::error);
        m_note->show();
    } else {
        m_note->hide();
    }
    const bool sentShows = showsSentNote();
    m_waitNote->text()->setText(waitNoteText());
    m_sentPill->setText(m_sentNote.value_or(QString()));
    // True only when the wrong one of the two notes is up, so the once-a-second renders don't
    // restart the fade. isVisibleTo tells what would show if the screen were shown, so the test
    // also works before the screen is on view.
    if (sentShows != m_sentPill->isVisibleTo(this) || sentShows == m_waitNote->isVisibleTo(this)) {
        // One note takes the other's place, fading in over 220 ms.
        QWidget *incoming = sentShows ? static_cast<QWidget *>(m_sentPill) : m_waitNote;
        m_waitNote->setVisible(!sentShows);
        m_sentPill->setVisible(sentShows);
        // The widget owns its effect and the effect owns the animation, so setting another effect
        // on the same widget also ends a fade still running there. Once the fade is done the
        // effect is removed and the widget paints directly again.
        auto *effect = new QGraphicsOpacityEffect(incoming);
        incoming->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(220);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QPropertyAnimation::finished, incoming, [incoming] { incoming->setGraphicsEffect(nullptr); });
        fade->start();
    }
    // A new code can be asked for only when the wait is over and neither a check nor another
    // request is running. During a request the link of that channel reads "Sending…" and the
    // others are just disabled.
    const bool open = m_left < 1 && !m_checking && !m_asking;
    for (ui::Button *link : m_links) {
        const QString channel = link->property("quillmarChannel").toString();
        const QString label = link->property("quillmarLabel").toString();
        link->setLabel(m_asking == channel ? QStringLiteral("Sending…") : label);
        link->setEnabled(open);
    }
    m_pad->setBusy(m_checking);
}

void CodeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing moves the focus; coming back to the page leaves it alone.
    if (m_opened)
        return;
    m_opened = true;
    // After the first frame nothing keeps the focus: the code is typed on the keypad.
    // The screen itself takes the keys: digits, Backspace, Return and the paste shortcut.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        setFocus(Qt::OtherFocusReason);
    });
}

void CodeScreen::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // The paste shortcut is tested before the plain characters. Only the digits 0 to 9 count, so
    // digits of other scripts go on to the base class with the remaining keys.
    if (event->matches(QKeySequence::Paste))
        paste();
    else if (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))
        digit(text);
    else if (event->key() == Qt::Key_Backspace)
        back();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        verify();
    else
        QWidget::keyPressEvent(event);
}

// Ignored while a check runs or when the code is full. The digit that completes the code submits
// it: with a length of 6, the sixth digit calls verify without a press on "Continue".
void CodeScreen::digit(const QString &digit)
{
    if (m_checking || m_code.size() >= m_sent.codeLength)
        return;
    haptics().selectionClick();
    m_code += digit;
    m_error.reset();
    render();
    if (m_code.size() == m_sent.codeLength)
        verify();
}

void CodeScreen::back()
{
    if (m_checking || m_code.isEmpty())
        return;
    haptics().selectionClick();
    m_code.chop(1);
    m_error.reset();
    render();
}

void CodeScreen::clear()
{
    if (m_checking || m_code.isEmpty())
        return;
    m_code.clear();
    render();
}

void CodeScreen::paste()
{
    if (m_checking)
        return;
    const QString length = QString::number(m_sent.codeLength);
    // Takes the first run of exactly codeLength digits, with no digit on either side. With a
    // length of 6, "Your code is 123456." gives 123456, while 12345678 gives nothing instead of
    // its first six digits.
    const QRegularExpression run(QStringLiteral("(?<!\\d)\\d{") + length + QStringLiteral("}(?!\\d)"));
    const QRegularExpressionMatch match = run.match(QGuiApplication::clipboard()->text());
    if (!match.hasMatch()) {
        // Digits typed so far stay as they are when the clipboard holds no code.
        m_error = QStringLiteral("Copy the ") + length + QStringLiteral("-digit code first, then press Paste");
        render();
        return;
    }
    // The pasted code replaces whatever was typed and is submitted at once.
    m_code = match.captured(0);
    m_error.reset();
    render();
    verify();
}

// Leaves the page, so the number can be entered again, but not while a check is running.
void CodeScreen::changeNumber()
{
    if (m_checking)
        return;
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->pop();
}

// A code that is too short gives an error here and no request is made.
void CodeScreen::verify()
{
    if (m_checking)
        return;
    if (m_code.size() < m_sent.codeLength) {
        m_error = QStringLiteral("Enter all ") + QString::number(m_sent.codeLength) + QStringLiteral(" digits of the code");
        render();
        return;
    }
    // A QCoro task runs at once up to its first wait, so m_checking is already set when this
    // returns and a second press is turned away.
    startDetached(runVerify(), QStringLiteral("CodeScreen._verify"));
}

QCoro::Task<> CodeScreen::runVerify()
{
    // The page can be closed while the coroutine waits. The guard turns null then, and it is
    // tested before the page's state is changed after a wait.
    QPointer<CodeScreen> self(this);
    m_checking = true;
    m_error.reset();
    render();
    // Copied before the wait, so the request keeps the values it was started with.
    const QString requestId = m_sent.requestId;
    const QString code = m_code;
    bool done = false;
    try {
        if (m_addPhone) {
            const Me me = co_await m_api.addPhoneVerify(requestId, code);
            m_session.updateMe(me);
        } else {
            const PhoneLogin login = co_await m_api.phoneVerify(requestId, code);
            co_await m_session.signInWithPhone(login);
        }
        done = true;
    } catch (const ApiException &error) {
        if (self) {
            m_error = phoneErrorText(error);
            // A wrong code is emptied so that a new one can be typed straight away. After other
            // errors the digits stay, and "Continue" tries them again.
            if (error.code == QLatin1String("wrong_code"))
                m_code.clear();
        }
    } catch (...) {
        if (self)
            m_error = authErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_checking = false;
    render();
    // On success the whole sign-in road is left, down to the navigator's first route. This comes
    // last, so nothing here uses the page after it.
    if (done) {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
    }
}

// Repeats the test that disables the links, because ask is public and can be called without a
// click.
void CodeScreen::ask(const QString &channel)
{
    if (m_left >= 1 || m_checking || m_asking)
        return;
    startDetached(runAsk(channel), QStringLiteral("CodeScreen._ask"));
}

// The channel is taken by value: the caller's string belongs to a link that rebuildLinks may
// delete while this coroutine is still running.
QCoro::Task<> CodeScreen::runAsk(QString channel)
{
    QPointer<CodeScreen> self(this);
    m_asking = channel;
    m_error.reset();
    render();
    // The app route is not passed by name: the channel goes out empty and, when signing in, the
    // third argument of phoneStart is true.
    const QString sendChannel = isApp(channel) ? QString() : channel;
    const QString phone = m_sent.phone;
    try {
        CodeSent answer;
        if (m_addPhone)
            answer = co_await m_api.addPhoneStart(phone, sendChannel);
        else
            answer = co_await m_api.phoneStart(phone, sendChannel, isApp(channel));
        if (self) {
            // Compared before the move below, since answer can't be read after it. The links are
            // rebuilt only if the channel or the routes on offer have changed.
            const bool relink = answer.channel != m_sent.channel || answer.smsAvailable != m_sent.smsAvailable
                                || answer.whatsappAvailable != m_sent.whatsappAvailable;
            m_sent = std::move(answer);
            // Digits typed for the earlier code are dropped, as m_sent now holds the new request.
            m_code = m_sent.devCode.value_or(QString());
            m_until = std::chrono::steady_clock::now() + std::chrono::seconds(m_sent.resendIn);
            m_sentNote = isWhatsApp(m_sent.channel) ? QStringLiteral("New code sent on WhatsApp")
                         : isApp(m_sent.channel)    ? QStringLiteral("New code sent to Quillmar on your other device")
                                                    : QStringLiteral("New code sent by SMS");
            if (relink)
                rebuildLinks();
            refreshHead();
            // Cleared before count, whose render would otherwise still show "Sending…".
            m_asking.reset();
            count();
            // The timer of an earlier note is removed, or it would take the new note away too
            // soon.
            if (m_noteTimer)
                m_noteTimer->deleteLater();
            auto *timer = new QTimer(this);
            timer->setSingleShot(true);
            m_noteTimer = timer;
            connect(timer, &QTimer::timeout, this, [this, timer] {
                m_sentNote.reset();
                timer->deleteLater();
                render();
            });
            timer->start(sentNoteFor);
        }
    } catch (const ApiException &error) {
        if (self) {
            // When the error's detail says how long to wait, that becomes the countdown and no
            // error is shown: "Wait 30 seconds" closes the links and shows 0:30. No match, a zero
            // or a number too large for int gives 0, and the error text is shown.
            static const QRegularExpression wait(QStringLiteral("Wait (\\d+) seconds"));
            const QRegularExpressionMatch match = wait.match(error.detail.value_or(QString()));
            const int seconds = match.hasMatch() ? match.captured(1).toInt() : 0;
            if (seconds > 0) {
                m_until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                m_asking.reset();
                count();
            } else {
                m_error = phoneErrorText(error);
            }
        }
    } catch (...) {
        // The links are released before the exception goes on to startDetached, or they would stay
        // at "Sending…". Unlike in runVerify, no error text is set here.
        if (self) {
            m_asking.reset();
            render();
        }
        throw;
    }
    // Needed after an error without a wait, where m_asking is still set and the new error has not
    // been rendered.
    if (self) {
        m_asking.reset();
        render();
    }
}

void CodeScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::codePageBackground(this));
}

} // namespace quillmar::signin
