#pragma once
// Dialogs over a navigator's page: the alert (a title, a plain-text message and action buttons) and
// the custom dialog around any content. Both sit on the dialog card (rounded 28, surface container
// high), dim the page behind a barrier that closes them, and close with Escape.

#include "ui/Navigator.h"
#include "ui/RouteResult.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace quillmar::ui {

struct DialogAction {
    QString label;
    QVariant value;           // what the dialog hands back when this action is chosen
    bool destructive = false; // drawn in the error colour
    bool primary = false;     // a filled button instead of a text button
};

// A dialog asking for one line of text.
struct TextPromptOptions {
    QString title;
    QString label;  // the field's floating label
    QString hint;   // shown while the field is empty
    QString text;   // what the field starts with
    bool selectText = true; // selected, so typing replaces it; else the caret after it
    Qt::InputMethodHints inputHints = Qt::ImhNone; // the keyboard asked for (web addresses, ...)
    QString confirm = QStringLiteral("OK");
    QString cancel = QStringLiteral("Cancel");
};

// A question with two answers: `keep` hands back false, `confirm` true.
struct QuestionOptions {
    QString title;
    QString message;
    QString confirm;
    QString keep = QStringLiteral("Cancel");
    bool destructive = false; // the confirming answer in the error colour
    bool primary = true;      // the confirming answer filled
};

struct AlertOptions {
    QString title;
    QString message;
    std::vector<DialogAction> actions;
    bool dismissible = true; // the barrier and Escape close it (with no result)
    QString barrierLabel = QStringLiteral("Dismiss");
};

// The card a dialog's content sits on.
class DialogCard : public QWidget {
    Q_OBJECT
public:
    explicit DialogCard(QWidget *content, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    // A content that changes its size (a rebuilt body, a line of error added) has the card placed
    // again, so nothing in it is squeezed or left with a gap.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content;
};

// The alert's content: title, message and the row of actions. Choosing an action pops its route
// with the action's value.
class AlertContent : public QWidget {
    Q_OBJECT
public:
    explicit AlertContent(AlertOptions alert, QWidget *parent = nullptr);
    const AlertOptions &alert() const { return m_alert; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The last action, the alert's main answer, takes the focus: Enter chooses it.
    void showEvent(QShowEvent *event) override;

private:
    void layOutButtons();
    int textHeight(int width) const;

    AlertOptions m_alert;
    std::vector<QWidget *> m_buttons;
};

class Button;
class TextField;

// The prompt's content: title, field, Cancel and the confirming button. Confirming (the button or
// Enter in the field) pops its route with the field's text as a QString; Cancel pops with none.
class TextPromptContent : public QWidget {
    Q_OBJECT
public:
    explicit TextPromptContent(TextPromptOptions prompt, QWidget *parent = nullptr);
    TextField *field() const { return m_field; }
    Button *confirmButton() const { return m_confirm; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void finish(std::optional<QVariant> value);
    int titleHeight(int width) const;

    TextPromptOptions m_prompt;
    TextField *m_field;
    Button *m_cancel;
    Button *m_confirm;
};

RouteResult showAlert(Navigator &navigator, AlertOptions alert);
// The question as an alert; its value is true only for the confirming answer.
RouteResult showQuestion(Navigator &navigator, QuestionOptions question);
// Whether the confirming answer was chosen (a question closed without an answer: false).
QCoro::Task<bool> confirmed(RouteResult asked);
// The route's value is the typed text (a QString) when confirmed; none when cancelled or dismissed.
RouteResult showTextPrompt(Navigator &navigator, TextPromptOptions prompt);
// `content` goes on a dialog card; it pops its route (Route::pop via Navigator::routeOf) to close.
RouteResult showDialog(Navigator &navigator, QWidget *content, bool dismissible = true,
                       QString barrierLabel = QStringLiteral("Dismiss"));

} // namespace quillmar::ui
