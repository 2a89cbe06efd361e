#pragma once
// The input for a public name (a username, or a group's or channel's link). After a pause in
// typing it asks the service whether the name is free and shows the answer beside and under the
// input; it tells its owner every change of text and status. Overlapping questions are resolved
// by a sequence number and by comparing the answered name with the current text, so only the
// answer for the latest text is shown. What may be a name is the service's decision: the field
// only limits the input to 32 characters.
//
// Two looks: the form kit's underlined field (`clean`) and the plain outlined one of the profile
// set-up page.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace quillmar {
class ApiClient;
namespace ui {
class CleanField;
class TextField;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

enum class UsernameStatus { empty, checking, available, unavailable, error };

struct UsernameFieldOptions {
    bool clean = true;
    QString label = QStringLiteral("Username");
    QString help;
    QString initial;
    std::optional<QString> current;
    std::function<void(const QString &trimmed, UsernameStatus status)> onChanged;
};

class UsernameField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 32;
    // The pause after the last keystroke before the service is asked (400 ms).
    static std::chrono::milliseconds pause;

    static inline const QString kRules = QStringLiteral("5-32 characters: letters, numbers and _ , starting with a letter");

    UsernameField(ApiClient &api, UsernameFieldOptions options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    UsernameStatus status() const { return m_status; }
    const std::optional<QString> &message() const { return m_message; }
    // What the field writes under the input now.
    QString supportingText() const;
    bool showsError() const;
    // The input that takes the keys.
    QWidget *input() const;
    ui::CleanField *cleanField() const { return m_clean; }
    ui::TextField *plainField() const { return m_plain; }

    // The message for a refusal with this reason.
    static QString refusalText(const std::optional<QString> &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onText();
    void emitStatus(UsernameStatus status, std::optional<QString> message);
    QCoro::Task<> check(QString name);
    void refresh();
    QWidget *statusMark() const;

    ApiClient &m_api;
    UsernameFieldOptions m_options;
    ui::CleanField *m_clean = nullptr;
    ui::TextField *m_plain = nullptr;
    QWidget *m_at = nullptr;
    QWidget *m_mark = nullptr;
    std::function<void()> m_placeAt; // the plain look's "@" and input margins, after a layout
    QTimer m_debounce;
    UsernameStatus m_status = UsernameStatus::empty;
    std::optional<QString> m_message;
    quint64 m_seq = 0;
};

} // namespace quillmar::signin
