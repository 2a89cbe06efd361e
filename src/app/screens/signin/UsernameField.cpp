/*
 * An input for a username that asks the service, after a short pause in typing, whether the name
 * is free. A change goes to onText(), which settles an empty or unchanged name by itself and
 * otherwise starts the timer; the timer starts check(), and the outcome goes through emitStatus()
 * to the mark, the text below the input and the owner's callback. The constructor builds one of
 * two looks, m_clean or m_plain, and the other methods branch on which one exists. m_seq numbers
 * the checks, so that a later one outdates those before it.
 */
#include "screens/signin/UsernameField.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Progress.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "util/Detached.h"
#include "util/UrlParts.h"
#include "ui/CleanField.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillmar::signin {

// Counted from the last change: four letters typed 100 ms apart cause one request, 400 ms after
// the fourth. The value is shared by the fields of this class.
std::chrono::milliseconds UsernameField::pause{400};

namespace {

const QColor kAvailableGreen = QColor::fromRgba(0xFF34A853);

// A refused name and a failed request look alike to the user, but stay separate statuses for the
// owner's callback.
bool isBad(UsernameStatus status)
{
    return status == UsernameStatus::unavailable || status == UsernameStatus::error;
}

// The mark at the end of the input: a small spinner while checking, a check when free, an
// error outline when refused or failed.
class StatusMark : public QWidget {
public:
    StatusMark(bool clean, QWidget *parent) : QWidget(parent), m_clean(clean)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(clean ? 0 : 14, clean ? 0 : 14, clean ? 0 : 14, clean ? 0 : 14);
        m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
        m_spinner->setFixedSize(18, 18);
        m_icon = new ui::Icon(QStringLiteral("check_circle"), 21, this);
        row->addWidget(m_spinner, 0, Qt::AlignCenter);
        row->addWidget(m_icon, 0, Qt::AlignCenter);
        set(UsernameStatus::empty);
    }

    // For an empty name both the spinner and the icon are hidden. The same icon serves the good
    // and the bad outcome, so its name and colour are set anew on a change between them.
    void set(UsernameStatus status)
    {
        m_spinner->setVisible(status == UsernameStatus::checking);
        m_icon->setVisible(status == UsernameStatus::available || isBad(status));
        if (status == UsernameStatus::available) {
            m_icon->setName(QStringLiteral("check_circle"));
            if (m_clean)
                m_icon->setColor(kAvailableGreen);
            else {
                m_icon->setColor(std::nullopt);
                m_icon->setColorRole(&theme::ColorScheme::primary);
            }
        } else if (isBad(status)) {
            m_icon->setName(QStringLiteral("error_outline"));
            // Takes off the fixed green that an earlier free name may have left, so the error role
            // decides the colour.
            m_icon->setColor(std::nullopt);
            m_icon->setColorRole(&theme::ColorScheme::error);
        }
    }

private:
    bool m_clean;
    ui::Progress *m_spinner;
    ui::Icon *m_icon;
};

} // namespace

// A missing or unknown reason falls back to the general rules text.
QString UsernameField::refusalText(const std::optional<QString> &reason)
{
    const QString why = reason.value_or(QString());
    if (why == QLatin1String("taken"))
        return QStringLiteral("Someone already has this username");
    if (why == QLatin1String("reserved"))
        return QStringLiteral("This username can't be used");
    if (why == QLatin1String("bot_only"))
        return QStringLiteral("Only bots can have usernames ending in \"bot\"");
    return kRules;
}

UsernameField::UsernameField(ApiClient &api, UsernameFieldOptions options, QWidget *parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_debounce.setSingleShot(true);
    // The text is read when the timer fires, not when it was started, so the name asked about is
    // the current one.
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        startDetached(check(text().trimmed()), QStringLiteral("UsernameField._check"));
    });
    auto *mark = new StatusMark(m_options.clean, nullptr);
    m_mark = mark;
    if (m_options.clean) {
        // The label doubles as a switch: "Link" also selects the hint here and the wording in
        // onText(), so changing that text changes behaviour.
        const bool link = m_options.label == QLatin1String("Link");
        ui::CleanFieldOptions field;
        field.label = m_options.label;
        field.initialText = m_options.initial;
        field.hint = link ? QStringLiteral("link") : QStringLiteral("username");
        field.help = m_options.help;
        field.prefixText = QStringLiteral("@");
        field.showCounter = false;
        field.maxLength = kMaxLength;
        field.suffix = mark;
        field.onChanged = [this](const QString &) { onText(); };
        m_clean = new ui::CleanField(std::move(field), this);
        column->addWidget(m_clean);
    } else {
        m_plain = new ui::TextField(this);
        m_plain->setLabel(QStringLiteral("Username"));
        m_plain->lineEdit()->setMaxLength(kMaxLength);
        m_plain->setText(m_options.initial);
        // The "@" stands before the typed name while the label floats above it.
        auto *at = new ui::Text(QStringLiteral("@"), ui::Text::Role::bodyLarge, m_plain);
        // Lets clicks on the "@" through to what lies under it, so it does not get in the way of
        // placing the caret.
        at->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_at = at;
        mark->setParent(m_plain);
        connect(m_plain, &ui::TextField::textChanged, this, [this](const QString &) { onText(); });
        column->addWidget(m_plain);
        const auto place = [this, mark] {
            const QRect box(0, 0, m_plain->width(), ui::TextField::boxHeight);
            const QSize markSize = mark->sizeHint();
            // QRect::right() is left + width - 1: in a field 300 wide it is 299, so a mark 46 wide
            // starts at 251 and leaves 3 pixels free behind it.
            mark->setGeometry(box.right() - markSize.width() - 2, (box.height() - markSize.height()) / 2, markSize.width(),
                              markSize.height());
            const QRect edit = m_plain->lineEdit()->geometry();
            const QSize atSize = m_at->sizeHint();
            m_at->setGeometry(edit.left(), edit.top() + (edit.height() - atSize.height()) / 2, atSize.width(), atSize.height());
            // The margins keep the typed name from running under the "@" on the left or the mark
            // on the right.
            m_plain->lineEdit()->setTextMargins(atSize.width() + 2, 0, markSize.width(), 0);
        };
        // The field lays its input out again on its own changes: the "@" and the margins follow
        // once it has.
        m_placeAt = [this, place] {
            QTimer::singleShot(0, this, [this, place] {
                place();
                m_at->setVisible(m_plain->isLabelFloating());
            });
        };
        m_placeAt();
        connect(m_plain, &ui::TextField::textChanged, this, [this] { m_placeAt(); });
        // A focus change can float or lower the label without any change of text, and the "@" has
        // to follow it.
        connect(qApp, &QApplication::focusChanged, this, [this] { m_placeAt(); });
        m_plain->installEventFilter(this);
    }
    refresh();
    // The first status for a prefilled name is put off to the event loop, so the owner's callback
    // runs after this constructor has returned.
    if (!m_options.initial.isEmpty()) {
        QTimer::singleShot(0, this, [this] { onText(); });
    }
}

bool UsernameField::eventFilter(QObject *watched, QEvent *event)
{
    // The "@" and the mark are placed by hand and not by a layout, so a new width of the field
    // needs a new placement.
    if (watched == m_plain && event->type() == QEvent::Resize && m_placeAt)
        m_placeAt();
    return QWidget::eventFilter(watched, event);
}

QWidget *UsernameField::input() const
{
    return m_clean ? m_clean->input() : m_plain->lineEdit();
}

QString UsernameField::text() const
{
    return m_clean ? m_clean->text() : m_plain->text();
}

void UsernameField::setText(const QString &text)
{
    if (m_clean)
        m_clean->setText(text);
    else
        m_plain->setText(text);
}

bool UsernameField::showsError() const
{
    return isBad(m_status) && m_message;
}

QString UsernameField::supportingText() const
{
    if (m_clean)
        return m_clean->supportingText();
    return m_plain->supportingText();
}

void UsernameField::onText()
{
    // Stops the pending check first, so a name that has just been replaced is not asked about.
    m_debounce.stop();
    const QString trimmed = text().trimmed();
    if (trimmed.isEmpty()) {
        emitStatus(UsernameStatus::empty, std::nullopt);
        return;
    }
    // The name already held counts as available without a request, so an owner that waits for this
    // status accepts an unchanged name.
    if (m_options.current && trimmed == *m_options.current) {
        emitStatus(UsernameStatus::available, m_options.label == QLatin1String("Link")
                                                  ? QStringLiteral("This is its link now")
                                                  : QStringLiteral("This is your username"));
        return;
    }
    // Sent before the pause starts, so an earlier "available" does not stand for the new text
    // while the timer runs.
    emitStatus(UsernameStatus::checking, std::nullopt);
    m_debounce.start(pause);
}

// The state and the display are brought up to date before the callback, so an owner that reads
// showsError() or supportingText() from it gets the new outcome.
void UsernameField::emitStatus(UsernameStatus status, std::optional<QString> message)
{
    m_status = status;
    m_message = std::move(message);
    refresh();
    if (m_options.onChanged)
        m_options.onChanged(text().trimmed(), status);
}

void UsernameField::refresh()
{
    // m_mark is the StatusMark made in the constructor, which the cast relies on; its type is
    // known in this source file alone.
    static_cast<StatusMark *>(m_mark)->set(m_status);
    const bool bad = isBad(m_status);
    if (m_clean) {
        m_clean->setHelp(m_message.value_or(m_options.help));
        m_clean->setErrorText(bad ? m_message.value_or(QString()) : QString());
    } else {
        // The message goes to one line at a time: while it is an error the helper text is emptied,
        // otherwise the message or the standing help is shown.
        m_plain->setHelperText(bad ? QString() : m_message.value_or(QStringLiteral("People can find you by this name")));
        m_plain->setErrorText(bad ? m_message.value_or(QString()) : QString());
        // New text below the input can make the field lay itself out again, so the placement is
        // queued once more.
        if (m_placeAt)
            m_placeAt();
    }
}

// `name` is taken by value, so it lives in the coroutine's frame and can still be compared after
// the await.
QCoro::Task<> UsernameField::check(QString name)
{
    QPointer<UsernameField> self(this);
    const quint64 seq = ++m_seq;
    std::optional<UsernameCheck> answer;
    bool refusedHere = false;
    try {
        answer = co_await m_api.checkUsername(name);
    } catch (const ApiException &error) {
        if (!self || m_seq != seq)
            co_return;
        // A failed request says nothing about the name, so it is reported as an error and not as
        // unavailable. An owner that waits for "available" is held back either way.
        emitStatus(UsernameStatus::error, error.code == QLatin1String("rate_limited")
                                              ? QStringLiteral("Slow down a little")
                                              : QStringLiteral("Couldn't check right now"));
        co_return;
    } catch (const url::SegmentError &) {
        // "." and ".." cannot be asked about: no name of the service, a refusal of unknown reason.
        refusedHere = true;
    }
    // The text is compared as well as the number: if "anna" is being checked and a "b" is typed,
    // m_seq does not rise until the pause is over, yet the answer for "anna" no longer fits the
    // field.
    if (!self || m_seq != seq || text().trimmed() != name)
        co_return;
    if (refusedHere) {
        emitStatus(UsernameStatus::unavailable, kRules);
        co_return;
    }
    // `answer` holds a value here, because both catch branches have led to a return before this
    // point.
    if (answer->available)
        emitStatus(UsernameStatus::available, QStringLiteral("@") + name + QStringLiteral(" is available"));
    else
        emitStatus(UsernameStatus::unavailable, refusalText(answer->reason));
}

} // namespace quillmar::signin
