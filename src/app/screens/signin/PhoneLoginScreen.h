#pragma once
// The phone number entry: the country with its dial code, the number grouped as the country
// writes it, and the request that sends a sign-in code (or, in add mode, the code that adds the
// number to the signed-in account). A successful request opens the code screen over this one.

#include "state/Countries.h"
#include "ui/CleanKit.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillmar {
class ApiClient;
class ApiException;
class SessionController;
namespace ui {
class CleanField;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

// Groups a national number's digits as an example number groups its own ("81234 56789" gives
// groups of 5 and 5); digits past the example stay on the last group.
class GroupedNumber {
public:
    explicit GroupedNumber(const QString &example);

    QString format(const QString &digits) const;

    struct Value {
        QString text;
        int caret = 0;
        bool operator==(const Value &) const = default;
    };
    // One edit of the field, from `oldText` to `newText` with the caret at `newCaret`: the
    // grouped text and the caret after as many digits as stood before it. A text starting with
    // "+" passes unchanged; deleting only a space deletes the digit before it as well.
    Value edit(const QString &oldText, const QString &newText, int newCaret) const;

private:
    QList<int> m_groups;
};

// What a failed phone request says under the number (also on the code screen).
QString phoneErrorText(const ApiException &error);

class PhoneLoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 22;
    static inline const QString kTooShort = QStringLiteral("Enter your mobile number");

    PhoneLoginScreen(ApiClient &api, SessionController &session, bool addPhone, bool canGoBack,
                     QWidget *parent = nullptr);

    const Country &country() const { return m_country; }
    bool countryChosen() const { return m_chosen; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    // The number as it is sent: "+", the dial code and the digits without leading zeros, or
    // the typed international number.
    QString fullNumber() const;
    ui::CleanField *field() const { return m_field; }
    ui::CleanPage *page() const { return m_page; }
    ui::CleanPick *countryRow() const { return m_pick; }

    // The field's own edit, as if the user had typed it: `text` with the caret at `caret`.
    void userEdit(const QString &text, int caret);
    // A country found for this device after the screen opened.
    void detected(const std::optional<Country> &country);
    void pickCountry();
    void send();

private:
    void takeNumber(const QString &text);
    void setDigits(const QString &text);
    void setCountry(const Country &country);
    void showText(const QString &text, int caret);
    void setError(std::optional<QString> error);
    void setBusy(bool busy);
    void rebuildPick();
    QCoro::Task<> runPick();
    QCoro::Task<> runSend();
    QCoro::Task<> detect();

    ApiClient &m_api;
    SessionController &m_session;
    const bool m_addPhone;
    Country m_country;
    bool m_chosen = false;
    bool m_busy = false;
    bool m_hintAsked = false;
    std::optional<QString> m_error;
    QString m_shown; // the field's text before the edit being handled
    ui::CleanPage *m_page = nullptr;
    ui::CleanField *m_field = nullptr;
    QPointer<ui::CleanPick> m_pick;
    QVBoxLayout *m_pickSlot = nullptr;
};

} // namespace quillmar::signin
