#pragma once
// Code entry: codes of digits are typed on a pad of keys, never in a text field. `CodeHead` (icon,
// title, explanation), `CodeBoxes` (one box per digit), `CodePad` (digits, Paste, Delete and the
// main button) and the e-mail code page that `showCodePage` opens, with its resend countdown.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace quillmar {
namespace ui {
class Icon;
class Navigator;
class Text;
} // namespace ui
} // namespace quillmar

namespace quillmar::ui {

class CleanButton;
class CleanNote;

// A head of code pages: the icon in a circle (only on screens at least 720 high), the title and
// the body view.
class CodeHead : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconFromHeight = 720;
    CodeHead(QString icon, QString title, QWidget *body, QWidget *parent = nullptr);
    bool showsIcon() const;
    ui::Text *title() const { return m_title; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    QWidget *m_circle;
    ui::Text *m_title;
};

// A centred row of boxes, one per digit. Assistive technology reads `label` and, as the value,
// the typed digits separated by single spaces.
class CodeBoxes : public QWidget {
    Q_OBJECT
public:
    CodeBoxes(QString typed, int length, bool busy, bool hasError, QString label, QWidget *parent = nullptr);
    void set(QString typed, bool busy, bool hasError);
    QString typed() const { return m_typed; }
    bool hasError() const { return m_error; }
    // "1 2 3"
    QString accessibleValue() const;
    // The frame of box `index`: its colour (invalid: none) and width.
    std::pair<QColor, double> frameOf(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF boxRect(int index) const;
    QString m_typed;
    int m_length;
    bool m_busy;
    bool m_error;
};

struct CodePadHandlers {
    std::function<void(const QString &)> onDigit;
    std::function<void()> onPaste;
    std::function<void()> onBackspace;
    std::function<void()> onClear;
    std::function<void()> onAction;
};

// The digit pad: rows 1-3, 4-6, 7-9 and Paste, 0, Delete, then the main button. Every key is
// named "code-key-" and its digit or label. While busy nothing reacts.
class CodePad : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    CodePad(CodePadHandlers handlers, QString actionLabel, bool busy, bool danger = false, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    CleanButton *mainButton() const { return m_main; }
    // The key named "code-key-<name>".
    QWidget *key(const QString &name) const;

private:
    CodePadHandlers m_handlers;
    bool m_busy;
    CleanButton *m_main;
    QList<QWidget *> m_keys;
};

using CodeHandler = std::function<QCoro::Task<>(QString code)>;
using ResendHandler = std::function<QCoro::Task<>()>;

struct CodePageOptions {
    QString title = QStringLiteral("Check your email");
    QString text;
    QString action = QStringLiteral("Continue");
    bool danger = false;
    ResendHandler onResend;
    CodeHandler onCode;
};

// The e-mail code page (six digits, fixed).
class CodePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 6;
    static constexpr int kResendAfter = 45;
    // One step of the resend countdown (a second; tests shorten it).
    static std::chrono::milliseconds tick;

    static inline const QString kPasteHint = QStringLiteral("Copy the 6-digit code from the email first, then press Paste");
    static inline const QString kAllSix = QStringLiteral("Enter all six digits of the code");
    static inline const QString kOtherFailure = QStringLiteral("Something went wrong. Try again.");

    explicit CodePage(CodePageOptions options, QWidget *parent = nullptr);

    QString code() const { return m_code; }
    int left() const { return m_left; }
    bool busy() const { return m_busy; }
    bool sending() const { return m_sending; }
    const std::optional<QString> &error() const { return m_error; }
    // What the line under the boxes says ("Checking…", the error, or nothing).
    QString noteText() const;
    // The countdown line, or empty while the resend button shows.
    QString countdownText() const;
    QWidget *resendButton() const;
    CodeBoxes *boxes() const { return m_boxes; }
    CodePad *pad() const { return m_pad; }
    CodeHead *head() const { return m_head; }

    void digit(const QString &digit);
    void back();
    void clear();
    void paste();
    void go();
    void again();

signals:
    // The code was accepted; the page closes with true.
    void accepted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void count();
    void render();
    QCoro::Task<> submit();
    QCoro::Task<> resend();

    CodePageOptions m_options;
    QString m_code;
    int m_left = kResendAfter;
    QPointer<QTimer> m_timer;
    bool m_busy = false;
    bool m_sending = false;
    std::optional<QString> m_error;
    bool m_opened = false;

    CodeHead *m_head;
    CodeBoxes *m_boxes;
    CleanNote *m_note;
    CleanNote *m_countdown;
    QWidget *m_resend;
    CodePad *m_pad;
};

// Pushes the code page on `navigator`; true when it closed after `onCode` succeeded, false when
// the user left it any other way.
QCoro::Task<bool> showCodePage(ui::Navigator &navigator, CodePageOptions options);

} // namespace quillmar::ui
