/*
 * Takes a phone number, asks the service for a code and opens the code screen when that succeeds.
 * An edit runs through userEdit(), which filters the characters, regroups them with GroupedNumber
 * and writes them back; an international number of more than 7 digits goes on to takeNumber(),
 * which may switch the country. Grouping follows the example of m_country, so the country has to
 * change before the digits are laid out again. m_chosen keeps late detection from replacing a
 * settled country, and m_busy blocks sending and picking during a request. The screen's coroutines
 * test a QPointer after an await, as the widget may be gone.
 */
#include "screens/signin/PhoneLoginScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "platform/UrlLauncher.h"
#include "screens/signin/CodeScreen.h"
#include "screens/signin/CountryPickerScreen.h"
#include "screens/signin/WrappedHeight.h"
#include "state/SessionController.h"
#include "theme/TextRoles.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::signin {

namespace {

// Keeps ASCII digits and drops the rest, so "+44 (0)79" gives "44079". QChar::isDigit() alone
// would also let in the digits of other scripts.
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// A "+" is kept wherever it stands, not just in front, which is why send() subtracts their count
// before it judges the length.
QString digitsAndPlus(const QString &text)
{
    QString kept;
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            kept += c;
    return kept;
}

// "By continuing you agree to the Terms and Privacy Policy.", both links opening the
// service's pages in the browser.
class TermsText : public QLabel {
public:
    explicit TermsText(QWidget *parent) : QLabel(parent)
    {
        setWordWrap(true);
        setTextFormat(Qt::RichText);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The links hold bare paths such as "/terms", which cannot be opened as they are; the
        // handler below puts webOrigin() in front.
        setOpenExternalLinks(false);
        setObjectName(QStringLiteral("phone-terms"));
        setAccessibleName(QStringLiteral("By continuing you agree to the Terms and Privacy Policy."));
        // The path is passed as an argument, not captured: a coroutine copies its parameters into
        // its own frame, while captures live in the lambda object, which is gone once this
        // statement ends.
        connect(this, &QLabel::linkActivated, this, [](const QString &path) {
            startDetached(
                [](QString where) -> QCoro::Task<> { co_await urlLauncher().open(QUrl(webOrigin() + where)); }(path),
                QStringLiteral("PhoneLoginScreen._TermsText"));
        });
        ui::followThemeColours(this, [this] { refresh(); });
    }

private:
    // The colours are written into the HTML itself, so the text has to be built again when the
    // theme changes.
    void refresh()
    {
        const theme::ColorScheme &scheme = ui::schemeOf(this);
        setFont(ui::lookOf(this).textTheme.bodySmall.font());
        const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>");
        const QString primary = scheme.primary.name();
        setText(QStringLiteral("<span style=\"color:%1\">By continuing you agree to the %2 and %3.</span>")
                    .arg(scheme.onSurfaceVariant.name(), link.arg(QStringLiteral("/terms"), primary, QStringLiteral("Terms")),
                         link.arg(QStringLiteral("/privacy"), primary, QStringLiteral("Privacy Policy"))));
    }
};

} // namespace

// ---- GroupedNumber

GroupedNumber::GroupedNumber(const QString &example)
{
    // Counts the lengths of the digit runs: "(201) 555-0123" gives 3, 3 and 4. Several separators
    // in a row add no empty group, because the run is 0 by then.
    int run = 0;
    for (const QChar c : example) {
        if (c.isDigit() && c.unicode() < 128) {
            ++run;
        } else if (run > 0) {
            m_groups.append(run);
            run = 0;
        }
    }
    if (run > 0)
        m_groups.append(run);
}

// With groups of 5 and 5, "8123456" becomes "81234 56" and "812345678901" becomes "81234 5678901":
// the last group takes the whole rest, so no digit is lost. An example without digits leaves the
// text ungrouped.
QString GroupedNumber::format(const QString &digits) const
{
    if (m_groups.isEmpty())
        return digits;
    QStringList slices;
    qsizetype at = 0;
    for (int i = 0; i < m_groups.size() && at < digits.size(); ++i) {
        const bool last = i == m_groups.size() - 1;
        const qsizetype take = last ? digits.size() - at : m_groups[i];
        slices.append(digits.mid(at, take));
        at += take;
    }
    return slices.join(QLatin1Char(' '));
}

GroupedNumber::Value GroupedNumber::edit(const QString &oldText, const QString &newText, int newCaret) const
{
    // Leading spaces are skipped when looking for the "+", so " +44" also counts as international
    // and comes back unchanged, space included.
    qsizetype lead = 0;
    while (lead < newText.size() && newText[lead] == QLatin1Char(' '))
        ++lead;
    if (newText.mid(lead).startsWith(QLatin1Char('+')))
        return {newText, newCaret};
    QString digits = digitsOf(newText);
    const int caret = std::clamp(newCaret, 0, int(newText.size()));
    // Regrouping moves the spaces, so the caret is remembered as the number of digits to its left.
    int before = int(digitsOf(newText.left(caret)).size());
    // A shorter text with the same digits means that just a space was deleted, and grouping would
    // put it straight back. Backspace in "81234 5" gives "812345" with the caret at 5: the "4"
    // goes too, and the result is "81235" with the caret at 4.
    if (newText.size() < oldText.size() && digitsOf(oldText) == digits && before > 0) {
        digits.remove(before - 1, 1);
        --before;
    }
    const QString grouped = format(digits);
    int place = 0;
    // Finds the place right after the digit numbered `before`: for 6 in "81234 56" that is 7, past
    // the space. With no digit before the caret it stays at 0.
    if (before > 0) {
        int seen = 0;
        for (place = 0; place < grouped.size(); ++place) {
            if (grouped[place].isDigit() && ++seen == before) {
                ++place;
                break;
            }
        }
    }
    return {grouped, place};
}

QString phoneErrorText(const ApiException &error)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("invalid_phone"), QStringLiteral("That number looks wrong. Check it and try again.")},
        {QStringLiteral("not_mobile"), QStringLiteral("This number can't get SMS. Use a mobile number.")},
        {QStringLiteral("phone_in_use"), QStringLiteral("This number is already used by another Quillmar account.")},
        {QStringLiteral("same_phone"), QStringLiteral("That's already your number.")},
        {QStringLiteral("phone_login_off"), QStringLiteral("Phone login is not available yet. Use another way to sign in.")},
    };
    // The texts above win over the service's own detail; the bare code is the last resort, when
    // the detail is missing or empty.
    if (const auto found = texts.constFind(error.code); found != texts.constEnd())
        return *found;
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return QStringLiteral("Something went wrong (") + error.code + QStringLiteral(").");
}

// ---- PhoneLoginScreen

PhoneLoginScreen::PhoneLoginScreen(ApiClient &api, SessionController &session, bool addPhone, bool canGoBack,
                                   QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_addPhone(addPhone), m_country(MyCountry::fromLanguage())
{
    ui::followTheme(this);
    ui::CleanPageOptions options;
    options.title = QStringLiteral("Your phone number");
    // Three cases: signing in, adding a first number, and replacing one. A session without a user
    // is treated like an account that has no number.
    if (!addPhone)
        options.subtitle = QStringLiteral("We'll send a code to check it's you.");
    else if (!session.user() || !session.user()->phone)
        options.subtitle = QStringLiteral("Quillmar now uses phone numbers so your friends can find you. Add yours "
                                          "once, and we'll send a code to check it's yours.");
    else
        options.subtitle = QStringLiteral("Enter your new number. We'll send a code to check it.");
    options.actionLabel = QStringLiteral("Continue");
    options.onAction = [this] { send(); };
    options.showBack = canGoBack;
    // There is no back button in this case, so the bar offers signing out as a way off the screen.
    if (addPhone && !canGoBack) {
        auto *signOut = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Sign out"));
        connect(signOut, &ui::Control::clicked, this,
                [this] { startDetached(m_session.signOut(), QStringLiteral("PhoneLoginScreen.signOut")); });
        options.barActions.append(signOut);
    }

    // The row sits in a holder with its own layout, so rebuildPick() can swap it without touching
    // the page's children.
    auto *pickHolder = new QWidget;
    m_pickSlot = new QVBoxLayout(pickHolder);
    m_pickSlot->setContentsMargins(0, 0, 0, 0);
    m_pickSlot->setSpacing(0);

    ui::CleanFieldOptions field;
    field.label = QStringLiteral("Phone number");
    field.hint = m_country.example;
    field.prefixLabel = QLatin1Char('+') + m_country.dial;
    field.autofocus = true;
    field.maxLines = 1;
    field.showCounter = false;
    field.onSubmitted = [this](const QString &) {
        if (!m_busy)
            send();
    };
    m_field = new ui::CleanField(std::move(field));
    QLineEdit *line = m_field->lineEdit();
    // This is a hint for on-screen keyboards and filters nothing; userEdit() does the filtering.
    line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    line->setObjectName(QStringLiteral("phone-number"));
    // A user's edit comes as an edit first (the text before it is still the one kept) and then
    // as a change; what is kept is the field's text after all of it.
    connect(line, &QLineEdit::textChanged, this, [this, line] { m_shown = line->text(); });
    connect(line, &QLineEdit::textEdited, this, [this, line](const QString &text) { userEdit(text, line->cursorPosition()); });

    QList<QWidget *> children{pickHolder, m_field};
    if (!addPhone)
        children.append(new TermsText(nullptr));
    m_page = new ui::CleanPage(std::move(options), children, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
    keepWrappedHeight(m_page->subtitleText());
    rebuildPick();
    // Started last, because a QCoro task runs at once up to its first suspension, and detected()
    // reads m_field and replaces the country row.
    startDetached(detect(), QStringLiteral("PhoneLoginScreen._detectCountry"));
}

void PhoneLoginScreen::rebuildPick()
{
    // deleteLater() keeps the old row alive until control is back in the event loop, so a callback
    // of that row that is still running does not lose its object.
    if (m_pick)
        m_pick->deleteLater();
    auto *flag = new ui::Text(m_country.flag(), ui::Text::Role::bodyLarge);
    theme::TextStyle big = theme::TextRoles::sheetTitle(ui::lookOf(this).textTheme);
    flag->setStyle(big);
    m_pick = new ui::CleanPick(QStringLiteral("Country"), m_country.name, flag, [this] {
        if (!m_busy)
            pickCountry();
    });
    m_pickSlot->addWidget(m_pick);
}

// QLineEdit emits textChanged but not textEdited for setText(), so m_shown follows the new text
// without userEdit() being entered again.
void PhoneLoginScreen::showText(const QString &text, int caret)
{
    QLineEdit *line = m_field->lineEdit();
    line->setText(text);
    line->setCursorPosition(std::clamp(caret, 0, int(text.size())));
    line->deselect();
}

void PhoneLoginScreen::userEdit(const QString &text, int caret)
{
    // Only digits, "+" and spaces, at most 22 of them; then the grouping by the example.
    QString kept;
    // Counts the kept characters left of the caret, so dropped ones do not shift it: "(81" with
    // the caret at 3 becomes "81" with the caret at 2.
    int keptCaret = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128 ? true : (c == QLatin1Char('+') || c == QLatin1Char(' '))) {
            if (i < caret)
                ++keptCaret;
            kept += c;
        }
    }
    if (kept.size() > kMaxLength) {
        // The characters just typed before the caret that go past the limit are dropped.
        const int excess = int(kept.size()) - kMaxLength;
        // With 25 characters and the caret at 10, the excess is 3: positions 7 to 9 go and the
        // caret moves to 7. With the caret at 2, just two can go before it, and truncate() cuts
        // one more from the end.
        const int from = std::max(0, keptCaret - excess);
        kept.remove(from, keptCaret - from);
        keptCaret = from;
        kept.truncate(kMaxLength);
    }
    // edit() needs the text from before this edit to notice a deleted space, so m_shown is read
    // ahead of showText(), which updates it through textChanged.
    const QString before = m_shown;
    const GroupedNumber::Value value = GroupedNumber(m_country.example).edit(before, kept, keptCaret);
    showText(value.text, value.caret);
    if (m_error)
        setError(std::nullopt);
    // Up to 7 digits the number stays as typed, so a dial code is not split off while it is still
    // being entered; the eighth digit sets off the lookup.
    if (value.text.startsWith(QLatin1Char('+')) && digitsOf(value.text).size() > 7)
        takeNumber(value.text);
}

void PhoneLoginScreen::takeNumber(const QString &text)
{
    const QString kept = digitsAndPlus(text);
    if (!kept.startsWith(QLatin1Char('+'))) {
        setDigits(kept);
        return;
    }
    const QString digits = digitsOf(kept);
    const std::optional<Country> found = countryByDial(digits);
    if (!found) {
        // With an unknown dial code the number stays in the field in its international form, and
        // fullNumber() returns it as it stands.
        showText(kept, int(kept.size()));
        return;
    }
    // Several countries can share a dial code, as with +1, so a current country whose code already
    // matches is kept.
    if (found->dial != m_country.dial)
        setCountry(*found);
    // A number that names its own dial code settles the country, so detected() will not replace it
    // later.
    m_chosen = true;
    // Drops the dial code from the front and groups the rest for the country now set: with code
    // 44, "+447911123" leaves "7911123".
    setDigits(digits.mid(found->dial.size()));
}

void PhoneLoginScreen::setDigits(const QString &text)
{
    const QString grouped = GroupedNumber(m_country.example).format(digitsOf(text));
    showText(grouped, int(grouped.size()));
}

// Does not regroup what is in the field. takeNumber() and runPick() call setDigits() afterwards,
// and detected() comes here with an empty field.
void PhoneLoginScreen::setCountry(const Country &country)
{
    m_country = country;
    m_field->setHint(country.example);
    m_field->setPrefixLabel(QLatin1Char('+') + country.dial);
    rebuildPick();
}

QString PhoneLoginScreen::fullNumber() const
{
    const QString kept = digitsAndPlus(m_field->text());
    if (kept.startsWith(QLatin1Char('+')))
        return kept;
    QString digits = kept;
    // Leading zeros are dropped because they do not follow a dial code: with 44, "07911 123456"
    // becomes "+447911123456".
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return QLatin1Char('+') + m_country.dial + digits;
}

void PhoneLoginScreen::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_field->setErrorText(m_error.value_or(QString()));
}

void PhoneLoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_page->setBusy(busy);
    m_field->setEnabledInput(!busy);
}

QCoro::Task<> PhoneLoginScreen::detect()
{
    QPointer<PhoneLoginScreen> self(this);
    const std::optional<Country> country = co_await MyCountry::detect();
    if (self)
        detected(country);
}

void PhoneLoginScreen::detected(const std::optional<Country> &country)
{
    // The answer may come late. It is ignored once the user has settled a country or typed
    // something, since a new dial code would change the number being entered.
    if (!country || m_chosen || !m_field->text().isEmpty() || country->iso == m_country.iso)
        return;
    setCountry(*country);
}

void PhoneLoginScreen::pickCountry()
{
    if (m_busy)
        return;
    startDetached(runPick(), QStringLiteral("PhoneLoginScreen._pickCountry"));
}

QCoro::Task<> PhoneLoginScreen::runPick()
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<PhoneLoginScreen> self(this);
    ui::PageOptions route;
    route.name = QStringLiteral("country-picker");
    route.popOnEscape = true;
    const std::optional<QVariant> answer = co_await navigator->push(new CountryPickerScreen(m_country), route);
    // Leaving the picker without a choice brings no usable answer; the country, the digits and the
    // error then stay as they were.
    if (!self || !answer || !answer->isValid() || answer->toString().isEmpty())
        co_return;
    // The country comes first, because setDigits() below groups by its example.
    setCountry(countryByIso(answer->toString()));
    m_chosen = true;
    setError(std::nullopt);
    setDigits(m_field->text());
    m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void PhoneLoginScreen::send()
{
    if (m_busy)
        return;
    const QString number = fullNumber();
    // The dial code counts towards the 8 digits needed: with 44, "12345" makes 7 and is refused,
    // while "123456" makes 8 and goes out.
    if (number.size() - number.count(QLatin1Char('+')) <= 7) {
        setError(kTooShort);
        return;
    }
    startDetached(runSend(), QStringLiteral("PhoneLoginScreen._send"));
}

QCoro::Task<> PhoneLoginScreen::runSend()
{
    QPointer<PhoneLoginScreen> self(this);
    const QString number = fullNumber();
    // Set before the first await, so another send() or a tap on the country row returns early
    // while this request runs.
    setBusy(true);
    setError(std::nullopt);
    // The service picks the route (WhatsApp where it can) when no channel is named.
    const QString channel;
    try {
        // (Two awaits in one conditional expression are miscompiled by g++ 12.)
        CodeSent sent;
        if (m_addPhone)
            sent = co_await m_api.addPhoneStart(number, channel);
        else
            sent = co_await m_api.phoneStart(number, channel, true);
        if (self) {
            if (ui::Navigator *navigator = ui::Navigator::of(this)) {
                ui::PageOptions route;
                route.name = QStringLiteral("code-screen");
                route.popOnEscape = true;
                auto *screen = new CodeScreen(m_api, m_session, std::move(sent), m_addPhone);
                // The push is awaited, so this screen stays busy underneath and is unlocked after
                // the code screen has been left.
                co_await navigator->push(screen, route);
            }
        }
    } catch (const ApiException &error) {
        if (self)
            setError(phoneErrorText(error));
    } catch (...) {
        // Failures of other kinds are passed on, and the rethrow skips the setBusy(false) at the
        // end, so the screen is unlocked here first.
        if (self)
            setBusy(false);
        throw;
    }
    if (self)
        setBusy(false);
}

} // namespace quillmar::signin
