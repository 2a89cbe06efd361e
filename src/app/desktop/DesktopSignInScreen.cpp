#include "desktop/DesktopSignInScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "platform/DesktopAuth.h"
#include "platform/Platform.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Scrolling.h"
#include "ui/TextField.h"
#include "util/Detached.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QCoro/QCoroTimer>

#include <cmath>
#include <functional>

namespace quillmar::desktop {

std::chrono::milliseconds DesktopSignInScreen::errorPause{4000};
std::chrono::milliseconds DesktopSignInScreen::quickAnswerPause{1000};

namespace {

const QColor kBrandBlue(0x1A, 0x73, 0xE8);
const QColor kDarkPage(0x17, 0x21, 0x2B);
const QColor kCardBorder(0xE6, 0xE9, 0xEC);
const QColor kModules(0x17, 0x21, 0x2B);
constexpr int kQrSide = 232;
constexpr int kCardMargin = 20;
constexpr int kColumnWidth = 360;

const QString kMarkImage = QStringLiteral(":/assets/brand/mark.png");
const QString kLogoImage = QStringLiteral(":/assets/brand/logo.png");

// A pause that never ends early (a coarse timer may fire up to 5 % sooner).
QCoro::Task<> pauseFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QColor pageColour(const QWidget *widget)
{
    return ui::schemeOf(widget).isDark() ? kDarkPage : QColor(Qt::white);
}

// A block of plain text in a theme style, wrapped to the width it is given.
class Words : public QWidget {
public:
    using Style = std::function<theme::TextStyle(const QWidget *)>;

    Words(QString text, Style style, Qt::Alignment align = Qt::AlignLeft, QWidget *parent = nullptr)
        : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)), m_align(align)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TranslucentBackground);
        ui::followTheme(this);
        setAccessibleName(m_text);
    }

    const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(ui::textSize(m_style(this), m_text, width, 0).height()));
    }
    QSize sizeHint() const override
    {
        const QSizeF line = ui::textSize(m_style(this), m_text);
        const int width = int(std::ceil(std::min<double>(line.width(), kColumnWidth)));
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {40, heightForWidth(kColumnWidth)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::drawText(painter, QRectF(rect()), m_style(this), m_text, m_align | Qt::AlignTop, 0);
    }

private:
    QString m_text;
    Style m_style;
    Qt::Alignment m_align;
};

Words::Style themed(theme::TextStyle theme::TextTheme::*role, int weight = 0,
                    QColor theme::ColorScheme::*colour = &theme::ColorScheme::onSurface)
{
    return [role, weight, colour](const QWidget *widget) {
        theme::TextStyle style = ui::lookOf(widget).textTheme.*role;
        if (weight > 0)
            style = style.withWeight(weight);
        return style.withColor(ui::schemeOf(widget).*colour);
    };
}

Words::Style white(theme::TextStyle theme::TextTheme::*role, int weight, double opacity, double size = 0)
{
    return [=](const QWidget *widget) {
        theme::TextStyle style = ui::lookOf(widget).textTheme.*role;
        if (weight > 0)
            style = style.withWeight(weight);
        if (size > 0)
            style = style.withSize(size).withLineHeight(1.15);
        return style.withColor(ui::withOpacity(Qt::white, opacity));
    };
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
        column->addWidget(new Picture(QImage(kMarkImage), 76, this));
        column->addSpacing(28);
        column->addWidget(new Words(DesktopSignInScreen::brandTitle(),
                                    white(&theme::TextTheme::headlineMedium, 600, 1, 40), Qt::AlignLeft, this));
        column->addSpacing(20);
        column->addWidget(new Words(QStringLiteral("Your chats, groups and channels on the computer, kept in step with "
                                                   "your phone."),
                                    white(&theme::TextTheme::bodyLarge, 0, 0.92), Qt::AlignLeft, this));
        column->addStretch(1);
        column->addWidget(new Words(QStringLiteral("Nothing is sent by SMS. Your phone approves this computer."),
                                    white(&theme::TextTheme::bodyMedium, 0, 0.78), Qt::AlignLeft, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kBrandBlue);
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
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }

    QrArt *art() const { return m_art; }

    void showCode(const std::optional<QString> &text)
    {
        if (!text) {
            if (m_art)
                m_art->hide();
            m_spinner->show();
            return;
        }
        if (!m_art) {
            m_art = new QrArt(*text, m_look, kQrSide, kModules, QImage(kLogoImage), this);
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
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(kCardBorder, 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 26, 26);
    }

private:
    QrLook m_look;
    ui::Progress *m_spinner = nullptr;
    QrArt *m_art = nullptr;
};

// The code entry: large centred digits, at most five, the hint "•••••".
class CodeBox : public QWidget {
public:
    explicit CodeBox(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(220, 64);
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("code-field"));
        m_edit->setFrame(false);
        m_edit->setAlignment(Qt::AlignCenter);
        m_edit->setMaxLength(5);
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
        m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
        m_edit->setAccessibleName(QStringLiteral("Code"));
        m_edit->setGeometry(rect().adjusted(12, 8, -12, -8));
        m_edit->installEventFilter(this);
        setFocusProxy(m_edit);
        connect(m_edit, &QLineEdit::textChanged, this, [this] { update(); });
        connect(&ui::ThemeAnimator::instance(), &ui::ThemeAnimator::frame, this, [this] { restyle(); });
        restyle();
    }

    QLineEdit *edit() const { return m_edit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut
                                  || event->type() == QEvent::EnabledChange))
            update();
        return QWidget::eventFilter(watched, event);
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            restyle();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = m_edit->hasFocus();
        const double line = focused ? 2 : 1;
        painter.setPen(QPen(focused ? scheme.primary : scheme.outline, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 14, 14);
        if (m_edit->text().isEmpty())
            ui::drawText(painter, QRectF(m_edit->geometry()), digits().withColor(scheme.onSurfaceVariant),
                         QStringLiteral("•••••"), Qt::AlignCenter);
    }

private:
    theme::TextStyle digits() const
    {
        return ui::lookOf(this).textTheme.headlineMedium.withWeight(600).withLetterSpacing(8);
    }
    void restyle()
    {
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPalette palette = m_edit->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, isEnabled() ? scheme.onSurface : ui::withOpacity(scheme.onSurface, 0.38));
        palette.setColor(QPalette::Highlight, ui::withOpacity(scheme.primary, 0.4));
        palette.setColor(QPalette::HighlightedText, scheme.onSurface);
        m_edit->setPalette(palette);
        m_edit->setFont(digits().font());
        m_edit->setAutoFillBackground(false);
        update();
    }

    QLineEdit *m_edit;
};

// Paints the previous step over the new one while it fades out: a cross-fade of the two.
class Fade : public QWidget {
public:
    explicit Fade(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }

    void start(QPixmap from) { m_from = std::move(from); m_opacity = 1; show(); raise(); update(); }
    void setOpacity(double opacity) { m_opacity = opacity; update(); }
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

Words *errorWords(QWidget *parent)
{
    auto *words = new Words({}, themed(&theme::TextTheme::bodyMedium, 0, &theme::ColorScheme::error),
                            Qt::AlignHCenter, parent);
    words->hide();
    return words;
}

void showError(QWidget *line, const std::optional<QString> &text)
{
    auto *words = static_cast<Words *>(line);
    words->setText(text.value_or(QString()));
    words->setVisible(text.has_value());
}

// The column that holds one step's widgets, top to bottom.
QVBoxLayout *stepColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

// ---- names

QString DesktopSignInScreen::platformName()
{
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
    return kernel.left(1).toUpper() + kernel.mid(1);
}

QString DesktopSignInScreen::brandTitle()
{
    return QStringLiteral("Quillmar\nfor ") + platformName();
}

QString DesktopSignInScreen::qrErrorText(const ApiException &error)
{
    if (error.status == 429)
        return kTooManyTries;
    if (error.status >= 1 && error.status <= 499 && error.status != 404)
        return QStringLiteral("Couldn't get a QR code (") + error.code + QStringLiteral("). Trying again…");
    return kCantReach; // no answer at all (the wait's limit included), 404, or the service failing
}

// ---- building

DesktopSignInScreen::DesktopSignInScreen(ApiClient &api, SessionController &session, DesktopLoginOf loginOf,
                                         QrLook look, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_loginOf(std::move(loginOf)), m_look(look)
{
    setObjectName(QStringLiteral("desktop-sign-in"));
    ui::followTheme(this);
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
    auto *scroll = new QScrollArea(m_stepArea);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    ui::enableBounce(scroll);
    auto *content = new QWidget(scroll);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 72, 24, 48);
    auto *centred = new QHBoxLayout();
    // The three steps in one column; only the current one is shown, so it alone takes room.
    m_steps = new QWidget(content);
    m_steps->setFixedWidth(kColumnWidth);
    auto *stepsColumn = new QVBoxLayout(m_steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    centred->addWidget(m_steps);
    centred->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // the page's own colour shows through
    area->addWidget(scroll, 0, 0);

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
    connect(m_fadeMotion, &QVariantAnimation::finished, this, [this] { static_cast<Fade *>(m_fade)->finish(); });

    // The QR step.
    {
        auto *page = new QWidget(m_steps);
        auto *column = stepColumn(page);
        auto *card = new QrCard(m_look, page);
        m_card = card;
        column->addWidget(card, 0, Qt::AlignHCenter);
        column->addSpacing(24);
        column->addWidget(new Words(QStringLiteral("Scan with your phone"),
                                    themed(&theme::TextTheme::titleLarge, 600), Qt::AlignHCenter, page));
        column->addSpacing(16);
        const QStringList lines{QStringLiteral("Open Quillmar on your phone"),
                                QStringLiteral("Go to Settings › Devices › Link a computer"),
                                QStringLiteral("Point your phone at this screen")};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            auto *line = new QHBoxLayout();
            line->setSpacing(8);
            auto *number = new Words(QString::number(i + 1) + QLatin1Char('.'),
                                     themed(&theme::TextTheme::bodyLarge, 600, &theme::ColorScheme::primary),
                                     Qt::AlignRight, page);
            number->setFixedWidth(24);
            line->addWidget(number, 0, Qt::AlignTop);
            line->addWidget(new Words(lines[i], themed(&theme::TextTheme::bodyLarge), Qt::AlignLeft, page), 1);
            column->addLayout(line);
            column->addSpacing(8);
        }
        m_qrErrorLine = errorWords(page);
        column->addSpacing(4);
        column->addWidget(m_qrErrorLine);
        column->addSpacing(12);
        auto *toNumber = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign in with phone number or email"), page);
        toNumber->setObjectName(QStringLiteral("to-number"));
        connect(toNumber, &ui::Button::clicked, this, [this] { go(Step::number); });
        column->addWidget(toNumber, 0, Qt::AlignHCenter);
        stepsColumn->addWidget(page);
        m_pages.append(page);
    }

    // The number step.
    {
        auto *page = new QWidget(m_steps);
        auto *column = stepColumn(page);
        column->addWidget(new Words(QStringLiteral("Your phone number"),
                                    themed(&theme::TextTheme::headlineMedium, 600), Qt::AlignHCenter, page));
        column->addSpacing(10);
        column->addWidget(new Words(QStringLiteral("We'll send a code to Quillmar on your phone, in your chat with "
                                                   "Quillmar. No SMS."),
                                    themed(&theme::TextTheme::bodyLarge), Qt::AlignHCenter, page));
        column->addSpacing(24);
        m_numberField = new ui::TextField(page);
        m_numberField->setObjectName(QStringLiteral("number-field"));
        m_numberField->setLabel(QStringLiteral("Phone number or email"));
        m_numberField->setHint(QStringLiteral("+91 98765 43210"));
        m_numberField->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        connect(m_numberField, &ui::TextField::submitted, this,
                [this] { startDetached(sendCode(), QStringLiteral("DesktopSignInScreen._sendCode")); });
        column->addWidget(m_numberField);
        m_numberError = errorWords(page);
        column->addSpacing(8);
        column->addWidget(m_numberError);
        column->addSpacing(16);
        m_send = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Send code"), page);
        m_send->setObjectName(QStringLiteral("send-code"));
        m_send->setFixedHeight(48);
        connect(m_send, &ui::Button::clicked, this,
                [this] { startDetached(sendCode(), QStringLiteral("DesktopSignInScreen._sendCode")); });
        column->addWidget(m_send);
        column->addSpacing(12);
        auto *toQr = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Use the QR code instead"), page);
        toQr->setObjectName(QStringLiteral("number-to-qr"));
        connect(toQr, &ui::Button::clicked, this, [this] { go(Step::qr); });
        column->addWidget(toQr, 0, Qt::AlignHCenter);
        stepsColumn->addWidget(page);
        m_pages.append(page);
    }

    // The code step.
    {
        auto *page = new QWidget(m_steps);
        auto *column = stepColumn(page);
        column->addWidget(new Words(QStringLiteral("Check Quillmar on your phone"),
                                    themed(&theme::TextTheme::headlineMedium, 600), Qt::AlignHCenter, page));
        column->addSpacing(10);
        auto *sentTo = new Words({}, themed(&theme::TextTheme::bodyLarge), Qt::AlignHCenter, page);
        sentTo->setObjectName(QStringLiteral("code-sent-to"));
        m_codeSentTo = sentTo;
        column->addWidget(sentTo);
        column->addSpacing(24);
        auto *box = new CodeBox(page);
        m_codeBox = box;
        m_codeField = box->edit();
        connect(m_codeField, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (text.trimmed().size() == 5)
                startDetached(checkCode(), QStringLiteral("DesktopSignInScreen._checkCode"));
        });
        column->addWidget(box, 0, Qt::AlignHCenter);
        column->addSpacing(12);
        m_codeError = errorWords(page);
        column->addWidget(m_codeError);
        m_codeSpinner = new ui::Progress(ui::Progress::Shape::Circular, page);
        m_codeSpinner->setFixedSize(24, 24);
        m_codeSpinner->hide();
        column->addWidget(m_codeSpinner, 0, Qt::AlignHCenter);
        column->addSpacing(16);
        column->addWidget(new Words(QStringLiteral("Not getting it? Open Quillmar on your phone: it's in the chat with "
                                                   "Quillmar."),
                                    themed(&theme::TextTheme::bodyMedium, 0, &theme::ColorScheme::onSurfaceVariant),
                                    Qt::AlignHCenter, page));
        column->addSpacing(16);
        auto *change = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Change number"), page);
        change->setObjectName(QStringLiteral("change-number"));
        connect(change, &ui::Button::clicked, this, [this] { go(Step::number); });
        column->addWidget(change, 0, Qt::AlignHCenter);
        auto *toQr = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Use the QR code instead"), page);
        toQr->setObjectName(QStringLiteral("code-to-qr"));
        connect(toQr, &ui::Button::clicked, this, [this] { go(Step::qr); });
        column->addWidget(toQr, 0, Qt::AlignHCenter);
        stepsColumn->addWidget(page);
        m_pages.append(page);
    }
}

// ---- showing the state

bool DesktopSignInScreen::adding() const
{
    return m_session.accounts().addingFrom().has_value();
}

bool DesktopSignInScreen::brandShown() const
{
    return !m_brand->isHidden();
}

bool DesktopSignInScreen::fading() const
{
    return m_fadeMotion->state() == QAbstractAnimation::Running;
}

QrArt *DesktopSignInScreen::qrArt() const
{
    QrArt *art = static_cast<QrCard *>(m_card)->art();
    return art && !art->isHidden() ? art : nullptr;
}

void DesktopSignInScreen::render()
{
    for (qsizetype i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == qsizetype(m_step));
    static_cast<QrCard *>(m_card)->showCode(m_qrText);
    showError(m_qrErrorLine, m_qrError);
    showError(m_numberError, m_step == Step::number ? m_error : std::nullopt);
    showError(m_codeError, m_step == Step::code ? m_error : std::nullopt);
    m_send->setLabel(m_busy ? QStringLiteral("Sending…") : QStringLiteral("Send code"));
    m_send->setEnabled(!m_busy);
    m_codeSpinner->setVisible(m_busy && m_step == Step::code);
    static_cast<Words *>(m_codeSentTo)
        ->setText(QStringLiteral("We sent a code to your chat with Quillmar, on the phone you use for ")
                  + m_numberField->text().trimmed() + QLatin1Char('.'));
    m_backBar->setVisible(adding());
}

void DesktopSignInScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pageColour(this));
}

void DesktopSignInScreen::resizeEvent(QResizeEvent *event)
{
    m_brand->setVisible(width() >= kBrandFromWidth);
    QWidget::resizeEvent(event);
}

void DesktopSignInScreen::crossFade()
{
    if (!isVisible() || m_stepArea->size().isEmpty())
        return;
    // The step as it is now, on the page's colour, fades out over the new one.
    const qreal ratio = m_stepArea->devicePixelRatioF();
    QPixmap picture(m_stepArea->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(pageColour(this));
    m_fade->hide();
    m_stepArea->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    m_fadeMotion->stop();
    static_cast<Fade *>(m_fade)->start(std::move(picture));
    m_fadeMotion->start();
}

// ---- moving between steps

void DesktopSignInScreen::go(Step step)
{
    crossFade();
    m_step = step;
    m_error.reset(); // the QR error line stays
    if (step == Step::qr)
        startQr();
    else
        stopQr(); // a later answer of the loop, even a login, is dropped
    render();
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
    if (active != m_qrSlot) {
        // The loop running signs into a slot that is no longer the one being signed into.
        stopQr();
        if (m_step == Step::qr && !m_session.accounts().auth().currentUser())
            startQr();
    }
    render();
}

void DesktopSignInScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_codeField->setReadOnly(busy);
    render();
}

DesktopAuth &DesktopSignInScreen::auth() const
{
    return m_loginOf(m_session.accounts().active());
}

// ---- the QR road

void DesktopSignInScreen::startQr()
{
    m_qrSlot = m_session.accounts().active();
    startDetached(runQr(++m_generation), QStringLiteral("DesktopSignInScreen._startQr"));
}

QCoro::Task<> DesktopSignInScreen::runQr(quint64 generation)
{
    QPointer<DesktopSignInScreen> self(this);
    ApiClient &api = m_api;
    DesktopAuth *target = &auth();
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
                secret = started.secret;
                self->m_qrText = started.qr;
                self->m_qrError.reset();
                self->render();
            }
            QElapsedTimer answered;
            answered.start();
            const DesktopLogin login = co_await api.desktopQrWait(secret);
            if (!self || !self->isCurrent(generation))
                co_return;
            if (login.done() && login.token) {
                co_await self->handOver(target, *login.token);
                co_return;
            }
            // Expired: a new code (the old one stays until it comes). Anything else: wait again.
            needCode = login.expired();
            pause = answered.elapsed() < quickAnswerPause.count();
        } catch (const ApiException &error) {
            failure.emplace(error);
        }
        if (failure) {
            if (!self || !self->isCurrent(generation))
                co_return;
            self->m_qrError = qrErrorText(*failure);
            self->render();
            co_await pauseFor(errorPause);
            if (!self || !self->isCurrent(generation))
                co_return;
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

QCoro::Task<> DesktopSignInScreen::handOver(DesktopAuth *target, QString token)
{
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
    const QString typed = m_numberField->text().trimmed();
    if (typed.size() < 5) {
        m_error = kEnterNumber;
        render();
        co_return;
    }
    QPointer<DesktopSignInScreen> self(this);
    ApiClient &api = m_api;
    m_error.reset();
    setBusy(true);
    try {
        const QString requestId = co_await api.desktopCodeSend(typed, computerName());
        if (self) {
            self->m_requestId = requestId;
            self->m_codeField->setText(QString());
            self->go(Step::code);
        }
    } catch (const ApiException &error) {
        if (self)
            self->m_error = error.detail.value_or(QStringLiteral("Couldn't send the code (") + error.code
                                                  + QStringLiteral(")."));
    } catch (...) {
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
    if (code.size() != 5 || !m_requestId || m_busy)
        co_return;
    QPointer<DesktopSignInScreen> self(this);
    ApiClient &api = m_api;
    const QString requestId = *m_requestId;
    // The slot being signed into when the code was typed.
    DesktopAuth *target = &auth();
    m_error.reset();
    setBusy(true);
    try {
        const DesktopLogin login = co_await api.desktopCodeSignIn(requestId, code);
        // Only into the slot still being signed into: a login that arrives after "Back" must not
        // replace the login of the account returned to.
        if (login.token && self && &self->auth() == target)
            co_await self->handOver(target, *login.token);
    } catch (const ApiException &error) {
        if (self) {
            if (error.code == QLatin1String("code_invalid"))
                self->m_error = kWrongCode;
            else if (error.code == QLatin1String("code_expired"))
                self->m_error = kCodeExpired;
            else
                self->m_error = error.detail.value_or(QStringLiteral("Couldn't sign in (") + error.code
                                                      + QStringLiteral(")."));
            self->m_codeField->setText(QString());
        }
    } catch (...) {
        if (self)
            self->setBusy(false);
        throw;
    }
    if (self)
        self->setBusy(false);
}

} // namespace quillmar::desktop
