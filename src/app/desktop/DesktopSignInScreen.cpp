/*
 * Runs the sign-in page of the desktop window: a QR code loop and a typed code both end with a
 * token handed to a login slot, then signedIn(). Three steps share one scroll column, and go()
 * moves between them with a cross-fade, building the later two when first needed. State sits in
 * members such as m_step, m_busy, m_error and m_qrText, and render() copies it into the widgets,
 * so a change shows only once render() has run. The coroutines may outlive the screen, so after a
 * wait they look at a QPointer before touching members, and the QR loop also checks its
 * generation.
 */
#include "desktop/DesktopSignInScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "platform/Auth.h"
#include "platform/Platform.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "theme/Palettes.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "util/Detached.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QImageReader>
#include <QRegularExpressionValidator>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QCoro/QCoroTimer>


namespace quillmar::desktop {

// How long the QR loop rests after a failed request, with the error line showing, before it asks
// for a new code.
std::chrono::milliseconds DesktopSignInScreen::errorPause{4000};
// Both a threshold and a pause: a wait request answered in less than this is followed by a rest of
// this length, so a service that answers at once isn't asked in a tight loop.
std::chrono::milliseconds DesktopSignInScreen::quickAnswerPause{1000};

namespace {

constexpr int kQrSide = 232;
// The margin on each side of the code, so the card comes to 232 + 2 × 20 = 272 in both directions.
constexpr int kCardMargin = 20;
// Shared by the scroll column and by the preferred width of the texts in it, so the two must
// change together.
constexpr int kColumnWidth = 360;

const QString kMarkImage = QStringLiteral(":/assets/brand/mark.png");
const QString kLogoImage = QStringLiteral(":/assets/brand/logo.png");

// The bundled pictures are PNG and read as such: left to detect the format, the reader first asks
// every image plugin, which loads them all (and their libraries) on the way to the first screen.
QImage bundledPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A pause that never ends early (a coarse timer may fire up to 5 % sooner).
QCoro::Task<> pauseFor(std::chrono::milliseconds duration)
{
    // The timer lives in the coroutine's frame and so lasts exactly as long as the wait on it.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Used for the page itself and as the ground of the cross-fade picture; both must be the same
// colour or the fade would show as a tinted rectangle.
QColor pageColour(const QWidget *widget)
{
    return theme::DesktopColors::of(widget).signInPage;
}

using Role = ui::Text::Role;

// A wrapped plain text of the steps in a text role and a colour role of the theme.
ui::Text *words(QString text, Role role, int weight = 0, Qt::Alignment align = Qt::AlignHCenter,
                QColor theme::ColorScheme::*colour = &theme::ColorScheme::onSurface, QWidget *parent = nullptr)
{
    auto *shown = new ui::Text(std::move(text), role, parent);
    shown->setWeight(weight);
    shown->setMaxLines(0);
    shown->setPreferredWidth(kColumnWidth);
    shown->setAlignment(align | Qt::AlignTop);
    shown->setColorRole(colour);
    return shown;
}

// A wrapped plain text of the brand panel, white at an opacity.
ui::Text *onBrand(QString text, Role role, double opacity, QWidget *parent)
{
    auto *shown = words(std::move(text), role, 0, Qt::AlignLeft, &theme::ColorScheme::onSurface, parent);
    shown->setColor(ui::withOpacity(Qt::white, opacity));
    return shown;
}

// An image drawn at a fixed logical size.
class Picture : public QWidget {
public:
    Picture(QImage image, int side, QWidget *parent = nullptr) : QWidget(parent), m_image(std::move(image))
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A picture that failed to load leaves its place blank at full size, so the layout around
        // it doesn't shift.
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};

// The brand panel at the left of wide windows.
class BrandPanel : public QWidget {
public:
    explicit BrandPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("brand-panel"));
        setFixedWidth(DesktopSignInScreen::kBrandWidth);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(48, 56, 48, 48);
        column->setSpacing(0);
        column->addWidget(new Picture(bundledPng(kMarkImage), 76, this));
        column->addSpacing(28);
        auto *title = onBrand(DesktopSignInScreen::brandTitle(), Role::displaySmall, 1, this);
        title->setStyle(theme::DesktopType::brandTitle());
        title->setColor(QColor(Qt::white));
        column->addWidget(title);
        column->addSpacing(20);
        column->addWidget(onBrand(QStringLiteral("Your chats, groups and channels on the computer, kept in step with "
                                                 "your phone."),
                                  Role::bodyLarge, 0.92, this));
        column->addStretch(1);
        column->addWidget(onBrand(QStringLiteral("Nothing is sent by SMS. Your phone approves this computer."),
                                  Role::bodyMedium, 0.78, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme::DesktopColors::of(this).brand);
    }
};

// The white card of the QR step: a spinner until there is a code to draw, then the code.
class QrCard : public QWidget {
public:
    QrCard(QrLook look, QWidget *parent) : QWidget(parent), m_look(look)
    {
        setObjectName(QStringLiteral("qr-card"));
        setFixedSize(kQrSide + 2 * kCardMargin, kQrSide + 2 * kCardMargin);
        m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
        m_spinner->resize(m_spinner->sizeHint());
        // Placed by hand because the card has no layout. Its size is fixed, so centring the
        // spinner once is enough.
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }

    // Null until the first code has come. After that it stays set even while the spinner covers
    // for it, so callers must also look at whether it is hidden.
    QrArt *art() const { return m_art; }

    // Called from every render(), so it has to be cheap when nothing changed: the art is made at
    // the first code, kept hidden when there is none, and given a text only when that differs from
    // the one it holds.
    void showCode(const std::optional<QString> &text)
    {
        if (!text) {
            if (m_art)
                m_art->hide();
            m_spinner->show();
            return;
        }
        if (!m_art) {
            // The module colour is read here, when the art is made, and isn't passed again when a
            // later code only replaces the text.
            m_art = new QrArt(*text, m_look, kQrSide, theme::DesktopColors::of(this).codeModules, bundledPng(kLogoImage), this);
            m_art->move(kCardMargin, kCardMargin);
        } else if (m_art->text() != *text) {
            m_art->setText(*text);
        }
        m_spinner->hide();
        m_art->show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // White in both themes, so the code stays dark on light for the phone's camera.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the one pixel wide border falls wholly inside the
        // widget instead of being cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const theme::DesktopColors &colours = theme::DesktopColors::of(this);
        painter.setPen(QPen(colours.codeCardBorder, 1));
        painter.setBrush(colours.codeCard);
        painter.drawRoundedRect(box, 26, 26);
    }

private:
    QrLook m_look;
    ui::Progress *m_spinner = nullptr;
    QrArt *m_art = nullptr;
};

// The code entry: a kit text field of large centred digits, at most five, the hint "•••••".
ui::TextField *codeBox(QWidget *parent)
{
    auto *box = new ui::TextField(parent);
    box->setObjectName(QStringLiteral("code-box"));
    box->setFixedWidth(220);
    box->setTextStyle(ui::lookOf(box).textTheme.headlineMedium.withWeight(600).withLetterSpacing(8));
    box->setCentred(true);
    box->setHint(QStringLiteral("•••••"));
    QLineEdit *edit = box->lineEdit();
    edit->setObjectName(QStringLiteral("code-field"));
    edit->setMaxLength(5);
    // The pattern accepts the empty text too, so the field can be cleared; the length limit above
    // does the rest. The edit is the validator's parent and deletes it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setAccessibleName(QStringLiteral("Code"));
    return box;
}

// Paints the previous step over the new one while it fades out: a cross-fade of the two.
class Fade : public QWidget {
public:
    explicit Fade(QWidget *parent) : QWidget(parent)
    {
        // The fade lies over the whole step area, so clicks must pass through it to the new step
        // while it is still fading.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }

    // Takes a picture at full opacity and comes to the front. Until the first opacity change the
    // old step therefore looks untouched.
    void start(QPixmap from) { m_from = std::move(from); m_opacity = 1; show(); raise(); update(); }
    void setOpacity(double opacity) { m_opacity = opacity; update(); }
    // Dropping the picture frees a pixmap as large as the step area between fades.
    void finish() { hide(); m_from = QPixmap(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_from);
    }

private:
    QPixmap m_from;
    double m_opacity = 1;
};

// Starts hidden, so an error line takes no room in its step until showError() gives it a text.
ui::Text *errorWords(QWidget *parent)
{
    auto *line = words({}, Role::bodyMedium, 0, Qt::AlignHCenter, &theme::ColorScheme::error, parent);
    line->hide();
    return line;
}

// No text both clears and hides the line; an empty string that is present would still show it.
void showError(ui::Text *line, const std::optional<QString> &text)
{
    line->setText(text.value_or(QString()));
    line->setVisible(text.has_value());
}

} // namespace

// ---- names

QString DesktopSignInScreen::platformName()
{
    // Chosen by the kernel and not by the product name, so all Linux distributions read as
    // "Linux".
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("macOS");
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernel == QLatin1String("freebsd"))
        return QStringLiteral("FreeBSD");
    if (kernel.isEmpty())
        return QSysInfo::productType();
    // A kernel not listed above is shown with a capital first letter, for example "openbsd" as
    // "Openbsd".
    return kernel.left(1).toUpper() + kernel.mid(1);
}

QString DesktopSignInScreen::brandTitle()
{
    return QStringLiteral("Quillmar\nfor ") + platformName();
}

QString DesktopSignInScreen::qrErrorText(const ApiException &error)
{
    // The order matters: 429 also lies in the 1 to 499 range below and must be taken out first. So
    // 429 gives kTooManyTries, 403 gives a text with the error's code, and 404, 500 or 0 fall
    // through to kCantReach.
    if (error.status == 429)
        return kTooManyTries;
    if (error.status >= 1 && error.status <= 499 && error.status != 404)
        return codedFailureText(QStringLiteral("get a QR code"), error.code, QStringLiteral(". Trying again…"));
    return kCantReach; // no answer at all (the wait's limit included), 404, or the service failing
}

// ---- building

DesktopSignInScreen::DesktopSignInScreen(ApiClient &api, SessionController &session, DesktopLoginOf loginOf,
                                         QrLook look, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_loginOf(std::move(loginOf)), m_look(look)
{
    setObjectName(QStringLiteral("desktop-sign-in"));
    ui::followTheme(this);
    // build() comes first because render() uses the QR card, the error lines and the back bar
    // without checking them. The loop starts last, when there is a page to show its answers on.
    build();
    connect(&m_session, &SessionController::changed, this, &DesktopSignInScreen::render);
    connect(&m_session.accounts(), &Accounts::changed, this, &DesktopSignInScreen::accountsChanged);
    render();
    startQr();
}

DesktopSignInScreen::~DesktopSignInScreen()
{
    stopQr(); // a loop still waiting drops whatever answers later
}

void DesktopSignInScreen::build()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_brand = new BrandPanel(this);
    row->addWidget(m_brand);
    m_stepArea = new QWidget(this);
    row->addWidget(m_stepArea, 1);

    // The step, centred in the rest of the window and scrollable when the window is short; the
    // back button and the cross-fade share its place.
    auto *area = new QGridLayout(m_stepArea);
    area->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ui::ScrollPage(m_stepArea);
    scroll->setObjectName(QStringLiteral("sign-in-steps"));
    scroll->setColumnWidth(kColumnWidth);
    scroll->setCentred(true);
    area->addWidget(scroll, 0, 0);
    // Why the last session ended, above every step.
    m_reason = words({}, Role::bodyMedium, 0, Qt::AlignHCenter, &theme::ColorScheme::error);
    m_reason->setObjectName(QStringLiteral("session-reason"));
    m_reason->hide();
    scroll->addSection(m_reason);
    // The three steps in one column; only the current one is shown, so it alone takes room.
    m_steps = scroll->sections();

    // The back bar shares the grid cell of the scroll page and is created after it, so it lies on
    // top and stays put while the step scrolls.
    m_backBar = new QWidget(m_stepArea);
    auto *backRow = new QHBoxLayout(m_backBar);
    backRow->setContentsMargins(16, 16, 16, 16);
    auto *backButton = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Back"), m_backBar);
    backButton->setObjectName(QStringLiteral("back"));
    backButton->setIcon(QStringLiteral("arrow_back"));
    backRow->addWidget(backButton);
    connect(backButton, &ui::Button::clicked, this, &DesktopSignInScreen::back);
    area->addWidget(m_backBar, 0, 0, Qt::AlignTop | Qt::AlignLeft);

    m_fade = new Fade(m_stepArea);
    area->addWidget(m_fade, 0, 0);
    m_fadeMotion = new QVariantAnimation(this);
    m_fadeMotion->setDuration(int(kCrossFade.count()));
    m_fadeMotion->setStartValue(1.0);
    m_fadeMotion->setEndValue(0.0);
    m_fadeMotion->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fadeMotion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { static_cast<Fade *>(m_fade)->setOpacity(value.toDouble()); });
    // Reached only when the fade runs to its end. Stopping the animation early, as crossFade()
    // does before a new fade, doesn't emit finished and so doesn't hide the new picture.
    connect(m_fadeMotion, &QVariantAnimation::finished, this, [this] { static_cast<Fade *>(m_fade)->finish(); });

    // The first step now; the other two when they are first gone to (their text fields cost more
    // to make than the rest of the page).
    m_pages = {nullptr, nullptr, nullptr};
    // The other two entries of m_pages stay null until ensureStep() fills them, so code that walks
    // the pages has to check for null.
    buildQrStep();
}

ui::Button *DesktopSignInScreen::stepButton(const QString &label, const char *name, Step to, QWidget *parent)
{
    auto *button = new ui::Button(ui::Button::Kind::Text, label, parent);
    button->setObjectName(QLatin1String(name));
    connect(button, &ui::Button::clicked, this, [this, to] { go(to); });
    return button;
}

// Builds the page of a step at most once and leaves it hidden; showing it is left to render(). The
// QR step needs no case here, since build() has made it.
void DesktopSignInScreen::ensureStep(Step step)
{
    if (m_pages[qsizetype(step)])
        return;
    if (step == Step::number) {
        buildNumberStep();
    } else if (step == Step::code) {
        ensureStep(Step::number); // the code step names the number typed there
        buildCodeStep();
    }
}

// The only step that exists from the start, which is why render() can use its card and error line
// without a null check.
void DesktopSignInScreen::buildQrStep()
{
    using ui::Gap;
    {
        auto *page = new ui::Sections(Gap::normal, m_steps);
        auto *card = new QrCard(m_look, page);
        m_card = card;
        page->add(card, Qt::AlignHCenter);
        page->add(words(QStringLiteral("Scan with your phone"), Role::titleLarge, 600), {}, Gap::wide);
        auto *steps = new ui::Sections(Gap::tight, page);
        const QStringList lines{QStringLiteral("Open Quillmar on your phone"),
                                QStringLiteral("Go to Settings › Devices › Link a computer"),
                                QStringLiteral("Point your phone at this screen")};
        // The number and the text are separate widgets in a row, so a line that wraps stays
        // indented beside its number. The fixed width of 24 with right alignment keeps the three
        // texts starting at the same place.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            auto *line = new QWidget(steps);
            auto *parts = new QHBoxLayout(line);
            parts->setContentsMargins(0, 0, 0, 0);
            parts->setSpacing(ui::gapOf(line, Gap::tight));
            auto *number = words(QString::number(i + 1) + QLatin1Char('.'), Role::bodyLarge, 600, Qt::AlignRight,
                                 &theme::ColorScheme::primary, line);
            number->setFixedWidth(24);
            parts->addWidget(number, 0, Qt::AlignTop);
            parts->addWidget(words(lines[i], Role::bodyLarge, 0, Qt::AlignLeft, &theme::ColorScheme::onSurface, line), 1);
            steps->add(line);
        }
        page->add(steps);
        m_qrErrorLine = errorWords(page);
        page->add(m_qrErrorLine);
        page->add(stepButton(QStringLiteral("Sign in with phone number or email"), "to-number", Step::number, page),
                  Qt::AlignHCenter);
        m_steps->add(page);
        m_pages[qsizetype(Step::qr)] = page;
    }
}

void DesktopSignInScreen::buildNumberStep()
{
    using ui::Gap;
    {
        auto *page = new ui::Sections(Gap::normal, m_steps);
        page->add(words(QStringLiteral("Your phone number"), Role::headlineMedium, 600));
        page->add(words(QStringLiteral("We'll send a code to Quillmar on your phone, in your chat with Quillmar. No SMS."),
                        Role::bodyLarge),
                  {}, Gap::tight);
        m_numberField = new ui::TextField(page);
        m_numberField->setObjectName(QStringLiteral("number-field"));
        m_numberField->setLabel(QStringLiteral("Phone number or email"));
        m_numberField->setHint(QStringLiteral("+91 98765 43210"));
        m_numberField->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        // Enter in the field and the button below both start sendCode(); its check of m_busy keeps
        // the two from sending twice.
        connect(m_numberField, &ui::TextField::submitted, this,
                [this] { startDetached(sendCode(), QStringLiteral("DesktopSignInScreen._sendCode")); });
        page->add(m_numberField, {}, Gap::wide);
        m_numberError = errorWords(page);
        page->add(m_numberError, {}, Gap::tight);
        m_send = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Send code"), page);
        m_send->setObjectName(QStringLiteral("send-code"));
        m_send->setFixedHeight(48);
        connect(m_send, &ui::Button::clicked, this,
                [this] { startDetached(sendCode(), QStringLiteral("DesktopSignInScreen._sendCode")); });
        page->add(m_send);
        page->add(stepButton(QStringLiteral("Use the QR code instead"), "number-to-qr", Step::qr, page), Qt::AlignHCenter,
                  Gap::tight);
        // Hidden before it joins the column, so it can't appear together with the step still
        // showing; render() reveals it once m_step has changed.
        page->hide();
        m_steps->add(page);
        m_pages[qsizetype(Step::number)] = page;
    }
}

void DesktopSignInScreen::buildCodeStep()
{
    using ui::Gap;
    {
        auto *page = new ui::Sections(Gap::normal, m_steps);
        page->add(words(QStringLiteral("Check Quillmar on your phone"), Role::headlineMedium, 600));
        m_codeSentTo = words({}, Role::bodyLarge);
        m_codeSentTo->setObjectName(QStringLiteral("code-sent-to"));
        page->add(m_codeSentTo, {}, Gap::tight);
        m_codeBox = codeBox(page);
        m_codeField = m_codeBox->lineEdit();
        // There is no button for the code: the fifth digit sends it. Clearing the field also lands
        // here, but with a size of 0 it starts nothing.
        connect(m_codeField, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (text.trimmed().size() == 5)
                startDetached(checkCode(), QStringLiteral("DesktopSignInScreen._checkCode"));
        });
        page->add(m_codeBox, Qt::AlignHCenter, Gap::wide);
        m_codeError = errorWords(page);
        page->add(m_codeError, {}, Gap::tight);
        m_codeSpinner = new ui::Progress(ui::Progress::Shape::Circular, page);
        m_codeSpinner->setFixedSize(24, 24);
        m_codeSpinner->hide();
        page->add(m_codeSpinner, Qt::AlignHCenter, Gap::tight);
        page->add(words(QStringLiteral("Not getting it? Open Quillmar on your phone: it's in the chat with Quillmar."),
                        Role::bodyMedium, 0, Qt::AlignHCenter, &theme::ColorScheme::onSurfaceVariant));
        page->add(stepButton(QStringLiteral("Change number"), "change-number", Step::number, page), Qt::AlignHCenter);
        page->add(stepButton(QStringLiteral("Use the QR code instead"), "code-to-qr", Step::qr, page), Qt::AlignHCenter,
                  Gap::none);
        page->hide();
        m_steps->add(page);
        m_pages[qsizetype(Step::code)] = page;
    }
}

// ---- showing the state

bool DesktopSignInScreen::adding() const
{
    return m_session.accounts().addingFrom().has_value();
}

bool DesktopSignInScreen::brandShown() const
{
    // Asks whether the panel was hidden, not whether it is on screen, so the answer holds before
    // the window is first shown.
    return !m_brand->isHidden();
}

bool DesktopSignInScreen::fading() const
{
    return m_fadeMotion->state() == QAbstractAnimation::Running;
}

QrArt *DesktopSignInScreen::qrArt() const
{
    // The card keeps its art while the spinner shows, so a hidden one is reported as null: callers
    // get only a code that is on display.
    QrArt *art = static_cast<QrCard *>(m_card)->art();
    return art && !art->isHidden() ? art : nullptr;
}

// Brings every widget in line with the members. It sets everything each time, so it can be called
// after any change and in any state, including before the number and code steps have been built.
void DesktopSignInScreen::render()
{
    for (qsizetype i = 0; i < m_pages.size(); ++i)
        if (m_pages[i])
            m_pages[i]->setVisible(i == qsizetype(m_step));
    static_cast<QrCard *>(m_card)->showCode(m_qrText);
    showError(m_qrErrorLine, m_qrError);
    if (m_numberField) {
        // Both later steps share m_error, so each shows it only while it is the current one.
        showError(m_numberError, m_step == Step::number ? m_error : std::nullopt);
        m_send->setLabel(m_busy ? QStringLiteral("Sending…") : QStringLiteral("Send code"));
        m_send->setEnabled(!m_busy);
    }
    if (m_codeField) {
        showError(m_codeError, m_step == Step::code ? m_error : std::nullopt);
        m_codeSpinner->setVisible(m_busy && m_step == Step::code);
        // m_numberField isn't checked here: ensureStep() builds the number step before the code
        // step, so a code field implies a number field.
        m_codeSentTo->setText(QStringLiteral("We sent a code to your chat with Quillmar, on the phone you use for ")
                              + m_numberField->text().trimmed() + QLatin1Char('.'));
    }
    m_backBar->setVisible(adding());
    // The reason the last session ended (a sign-out from another device, a ban, ...).
    const std::optional<QString> reason =
        m_session.stage() == Stage::signedOut ? m_session.errorText() : std::nullopt;
    showError(m_reason, reason);
}

void DesktopSignInScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pageColour(this));
}

void DesktopSignInScreen::resizeEvent(QResizeEvent *event)
{
    // The panel is shown or hidden on each resize, so dragging the window across kBrandFromWidth
    // hands its room to the step or takes it back.
    m_brand->setVisible(width() >= kBrandFromWidth);
    QWidget::resizeEvent(event);
}

void DesktopSignInScreen::crossFade()
{
    // With nothing on screen there is no old step to picture, and an empty size would give a null
    // pixmap to paint on. The step then simply changes without a fade.
    if (!isVisible() || m_stepArea->size().isEmpty())
        return;
    // The step as it is now, on the page's colour, fades out over the new one.
    const qreal ratio = m_stepArea->devicePixelRatioF();
    // Sized in device pixels and then marked with the ratio, so it stays sharp and still draws at
    // the logical size: an area of 800 × 600 at ratio 1.5 gives a picture of 1200 × 900.
    QPixmap picture(m_stepArea->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(pageColour(this));
    // If the last fade is still running, its overlay must be out of the way, or it would be
    // painted into the new picture.
    m_fade->hide();
    // Draws only the children, without the area's own background, so the colour filled in above
    // stays behind them.
    m_stepArea->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // Starting an animation that is already running does nothing, so it is stopped first to begin
    // again from full opacity.
    m_fadeMotion->stop();
    static_cast<Fade *>(m_fade)->start(std::move(picture));
    m_fadeMotion->start();
}

// ---- moving between steps

void DesktopSignInScreen::go(Step step)
{
    // Must come before anything else changes, since it takes its picture from the widgets as they
    // stand; after render() it would fade the new step into itself.
    crossFade();
    ensureStep(step);
    m_step = step;
    m_error.reset(); // the QR error line stays
    if (step == Step::qr)
        startQr();
    else
        stopQr(); // a later answer of the loop, even a login, is dropped
    render();
    // Focus is set after render(), when the page is shown, so the user can type at once.
    if (step == Step::number)
        m_numberField->setFocus(Qt::OtherFocusReason);
    else if (step == Step::code)
        m_codeField->setFocus(Qt::OtherFocusReason);
}

void DesktopSignInScreen::back()
{
    // The loop signs into the slot being added; it must not outlive the add.
    stopQr();
    m_session.accounts().cancelAdd();
    emit backRequested();
}

void DesktopSignInScreen::accountsChanged()
{
    const QString active = m_session.accounts().active();
    // m_qrSlot is the account that was active when startQr() last ran. Other account changes leave
    // the running loop and its code alone and only lead to a render().
    if (active != m_qrSlot) {
        // The loop running signs into a slot that is no longer the one being signed into.
        stopQr();
        // A new loop is wanted only while the QR step is showing and the account has no user yet.
        // From another step, going back to the QR step starts one for the account then active.
        if (m_step == Step::qr && !m_session.accounts().auth().currentUser())
            startQr();
    }
    render();
}

// Locks the code field so the digits can't change under a running check. The field may not exist
// yet when the number is being sent.
void DesktopSignInScreen::setBusy(bool busy)
{
    m_busy = busy;
    if (m_codeField)
        m_codeField->setReadOnly(busy);
    render();
}

DesktopLoginSlot &DesktopSignInScreen::auth() const
{
    // Looked up anew on each call, so the answer changes with the active account. A coroutine that
    // must stay with one slot has to take its address before it waits.
    return m_loginOf(m_session.accounts().active());
}

// ---- the QR road

void DesktopSignInScreen::startQr()
{
    // Recorded together with the start, so accountsChanged() can tell when the loop belongs to
    // another account.
    m_qrSlot = m_session.accounts().active();
    // Each loop gets a number of its own, by which one started earlier finds itself out of date
    // after its next wait and ends. Starting again therefore needs no stopQr() first.
    startDetached(runQr(++m_generation), QStringLiteral("DesktopSignInScreen._startQr"));
}

QCoro::Task<> DesktopSignInScreen::runQr(quint64 generation)
{
    // The members may be gone after any wait, so what the loop needs beyond them is held in
    // locals: the client, the slot and the secret. Each resume checks self and the generation
    // before going on.
    QPointer<DesktopSignInScreen> self(this);
    ApiClient &api = m_api;
    // Fixed for the life of the loop: a login goes to the slot that was active when the loop
    // began, not to whichever is active when the answer comes.
    DesktopLoginSlot *target = &auth();
    bool needCode = true;
    QString secret;
    while (true) {
        std::optional<ApiException> failure;
        bool pause = false;
        try {
            if (needCode) {
                const DesktopQr started = co_await api.desktopQrStart(computerName());
                if (!self || !self->isCurrent(generation))
                    co_return;
                // The secret and the drawn text come from the same answer and change together, so
                // the wait below always asks about the code on the screen.
                secret = started.secret;
                self->m_qrText = started.qr;
                self->m_qrError.reset();
                self->render();
            }
            QElapsedTimer answered;
            // Times the wait request alone; fetching a new code doesn't count.
            answered.start();
            const DesktopLogin login = co_await api.desktopQrWait(secret);
            if (!self || !self->isCurrent(generation))
                co_return;
            // Both are needed: a login marked done without a token is treated like no answer yet,
            // and the loop waits again on the same secret.
            if (login.done() && login.token) {
                co_await self->handOver(target, *login.token);
                co_return;
            }
            // Expired: a new code (the old one stays until it comes). Anything else: wait again.
            needCode = login.expired();
            // With the default of 1000 ms, an answer after 200 ms sets the pause and one after 25
            // s doesn't. This holds for an expired code too, so codes that expire at once are also
            // fetched slowly.
            pause = answered.elapsed() < quickAnswerPause.count();
        } catch (const ApiException &error) {
            // Copied out of the handler because C++ doesn't allow co_await inside a catch block,
            // and the failure has to be followed by a pause.
            failure.emplace(error);
        }
        if (failure) {
            if (!self || !self->isCurrent(generation))
                co_return;
            // m_qrText isn't touched, so a code already drawn stays beside the error line until
            // the next one arrives.
            self->m_qrError = qrErrorText(*failure);
            self->render();
            co_await pauseFor(errorPause);
            if (!self || !self->isCurrent(generation))
                co_return;
            // After any failure the loop starts over with a new code, even if only the wait
            // request failed and the old code might still have been good.
            needCode = true;
            continue;
        }
        if (pause) {
            co_await pauseFor(quickAnswerPause);
            if (!self || !self->isCurrent(generation))
                co_return;
        }
    }
}

QCoro::Task<> DesktopSignInScreen::handOver(DesktopLoginSlot *target, QString token)
{
    // The screen may be deleted while the slot signs in. The signal is sent only if it still
    // exists, and only after the sign-in has finished without throwing.
    QPointer<DesktopSignInScreen> self(this);
    co_await target->signInWithToken(std::move(token));
    if (self)
        emit self->signedIn();
}

// ---- the code road

QCoro::Task<> DesktopSignInScreen::sendCode()
{
    if (m_busy)
        co_return;
    // The only check made here is the length without outer spaces: "1234" is refused with
    // kEnterNumber, while anything of five characters or more is sent for the service to judge.
    const QString typed = m_numberField->text().trimmed();
    if (typed.size() < 5) {
        m_error = kEnterNumber;
        render();
        co_return;
    }
    QPointer<DesktopSignInScreen> self(this);
    ApiClient &api = m_api;
    m_error.reset();
    // Also renders, so the error reset just above disappears as the button changes to its sending
    // label.
    setBusy(true);
    try {
        const QString requestId = co_await api.desktopCodeSend(typed, computerName());
        if (self) {
            self->m_requestId = requestId;
            // Built before go() does so, because the next line already needs the code field.
            self->ensureStep(Step::code);
            // Clears digits left from an earlier request, which belong to another request id.
            self->m_codeField->setText(QString());
            self->go(Step::code);
        }
    } catch (const ApiException &error) {
        if (self)
            self->m_error = failureText(error, QStringLiteral("send the code"), QStringLiteral("."));
    } catch (...) {
        // Other exceptions aren't turned into a text here. The screen is released from its busy
        // state first, or it would stay locked, and the exception goes on to whoever started the
        // coroutine.
        if (self)
            self->setBusy(false);
        throw;
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<> DesktopSignInScreen::checkCode()
{
    const QString code = m_codeField->text().trimmed();
    // Leaves without a message: an incomplete code, no request to check it against, or a call
    // already running, such as when the text changes again during a check.
    if (code.size() != 5 || !m_requestId || m_busy)
        co_return;
    QPointer<DesktopSignInScreen> self(this);
    ApiClient &api = m_api;
    // A copy, because the member can be replaced while the request is waiting.
    const QString requestId = *m_requestId;
    // The slot being signed into when the code was typed.
    DesktopLoginSlot *target = &auth();
    m_error.reset();
    setBusy(true);
    try {
        const DesktopLogin login = co_await api.desktopCodeSignIn(requestId, code);
        // Only into the slot still being signed into: a login that arrives after "Back" must not
        // replace the login of the account returned to.
        if (login.token && self && &self->auth() == target)
            co_await self->handOver(target, *login.token);
    } catch (const ApiException &error) {
        // Any refusal ends with an empty field, so typing five new digits tries again. Clearing it
        // works although the field is still read-only, since that holds back only the user's
        // typing.
        if (self) {
            if (error.code == QLatin1String("code_invalid"))
                self->m_error = kWrongCode;
            else if (error.code == QLatin1String("code_expired"))
                self->m_error = kCodeExpired;
            else
                self->m_error = failureText(error, QStringLiteral("sign in"), QStringLiteral("."));
            self->m_codeField->setText(QString());
        }
    } catch (...) {
        if (self)
            self->setBusy(false);
        throw;
    }
    // Its render() is what brings up the error set in the handler above, so the handler needs none
    // of its own.
    if (self)
        self->setBusy(false);
}

} // namespace quillmar::desktop
