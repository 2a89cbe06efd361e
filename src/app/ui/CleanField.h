#pragma once
// The form kit's text field: a caption above, an underlined input (a QLineEdit, or a
// QPlainTextEdit when more than one line is allowed), one line of help or error text below, an
// optional live counter, an optional show/hide control for passwords and a gentle focus prompt
// when the page opens. The counter and the length limit count user-perceived characters
// (grapheme clusters): a flag or a letter with a combining mark is one.
//
// The field holds its text (the page reads it through text() and learns of edits through
// onChanged and onSubmitted); the owner changes the help, error and end view in place, so the
// typed text and the caret stay.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace quillmar::ui {
class IconButton;
class Text;
} // namespace quillmar::ui

namespace quillmar::ui {

// The number of grapheme clusters of `text`.
int graphemeCount(const QString &text);
// The first `count` grapheme clusters of `text`.
QString firstGraphemes(const QString &text, int count);

// A one-shot timer of 450 ms owned by `owner`: when it fires and `node` is still shown, `node`
// takes the focus unless a text input has it (this build has no soft keyboard to ask for).
QTimer *nudgeKeyboard(QWidget *node, QObject *owner);
// Whether `widget` is a text input (a line edit or a text editor, or a widget that takes input
// method text).
bool isTextInput(const QWidget *widget);

struct CleanFieldOptions {
    QString label;
    QString initialText;
    QString hint;
    QString help;
    QString errorText;
    QString prefixText;
    QString prefixLabel;
    bool obscure = false;
    bool autofocus = false;
    bool enabled = true;
    bool showCounter = true;
    std::optional<int> maxLength;
    int maxLines = 1;
    QWidget *suffix = nullptr; // taken over; ignored when `obscure`
    std::function<void(const QString &)> onChanged;
    std::function<void(const QString &)> onSubmitted;
};

class CleanField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNudgeMs = 450;

    explicit CleanField(CleanFieldOptions options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    const CleanFieldOptions &options() const { return m_options; }
    void setHelp(const QString &help);
    void setHint(const QString &hint);
    // Changes the text of the label before the input (only a field built with one has it).
    void setPrefixLabel(const QString &prefix);
    void setErrorText(const QString &error);
    // Replaces the end view (taken over; the old one is deleted).
    void setSuffix(QWidget *suffix);
    void setEnabledInput(bool enabled);

    // What is written under the input: the error, else the help (empty: nothing).
    QString supportingText() const;
    bool showsError() const { return !m_options.errorText.isEmpty(); }
    // The counter's text ("3/140"), empty when no counter is shown.
    QString counterText() const;
    bool isObscured() const { return m_obscured; }
    ui::IconButton *eye() const { return m_eye; }
    QColor underlineColour() const;
    double underlineWidth() const;
    // The input (line edit or plain text edit) that takes the focus.
    QWidget *input() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    QTimer *nudgeTimer() const { return m_nudge; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited();
    void refreshSupporting();
    void refreshCounter();
    void setObscured(bool obscured);

    CleanFieldOptions m_options;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QWidget *m_inputRow = nullptr;
    ui::Text *m_label = nullptr;
    ui::Text *m_counter = nullptr;
    ui::Text *m_prefixLabel = nullptr;
    ui::Text *m_supporting = nullptr;
    ui::IconButton *m_eye = nullptr;
    QPointer<QWidget> m_suffix;
    QWidget *m_endArea = nullptr;
    QPointer<QTimer> m_nudge;
    bool m_obscured = true;
    bool m_shownOnce = false;
    bool m_limiting = false;
};

} // namespace quillmar::ui
