#pragma once
// The second step of the phone road: where the one-time code went, the code typed on the
// screen's own keypad, asking again (or by another route) once the countdown has run out, and
// the end of the sign-in or of adding the number to the signed-in account.

#include "models/CodeSent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace quillmar {
class ApiClient;
class SessionController;
namespace ui {
class Button;
class CleanNote;
class CodeBoxes;
class CodeHead;
class CodePad;
} // namespace ui
} // namespace quillmar

namespace quillmar::signin {

class SentNote;

class CodeScreen : public QWidget {
    Q_OBJECT
public:
    // The countdown's tick and how long the note after a new code stays; tests shorten them.
    static std::chrono::milliseconds tickEvery;
    static std::chrono::milliseconds sentNoteFor;

    CodeScreen(ApiClient &api, SessionController &session, CodeSent sent, bool addPhone, QWidget *parent = nullptr);

    const CodeSent &sent() const { return m_sent; }
    QString code() const { return m_code; }
    int left() const { return m_left; }
    bool checking() const { return m_checking; }
    const std::optional<QString> &asking() const { return m_asking; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &sentNote() const { return m_sentNote; }
    // "1:00", "0:05"
    QString countdownText() const;
    // The line under the code when no sent note shows.
    QString waitNoteText() const;
    // Whether the sent note shows in place of the wait note.
    bool showsSentNote() const;
    QList<ui::Button *> askLinks() const { return m_links; }
    ui::CodeBoxes *boxes() const { return m_boxes; }
    ui::CodePad *pad() const { return m_pad; }
    ui::CodeHead *head() const { return m_head; }
    QLabel *body() const { return m_body; }

    void digit(const QString &digit);
    void back();
    void clear();
    void paste();
    void verify();
    void ask(const QString &channel);
    void changeNumber();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int secondsLeft() const;
    void count();
    void render();
    void rebuildLinks();
    void refreshHead();
    QCoro::Task<> runVerify();
    QCoro::Task<> runAsk(QString channel);

    ApiClient &m_api;
    SessionController &m_session;
    CodeSent m_sent;
    const bool m_addPhone;
    QString m_code;
    std::chrono::steady_clock::time_point m_until;
    int m_left = 0;
    bool m_checking = false;
    std::optional<QString> m_asking;
    std::optional<QString> m_error;
    std::optional<QString> m_sentNote;
    QPointer<QTimer> m_countdown;
    QPointer<QTimer> m_noteTimer;
    bool m_opened = false;

    ui::CodeHead *m_head = nullptr;
    QLabel *m_body = nullptr;
    ui::CodeBoxes *m_boxes = nullptr;
    ui::CleanNote *m_note = nullptr;
    ui::CleanNote *m_waitNote = nullptr;
    SentNote *m_sentPill = nullptr;
    QWidget *m_linkRow = nullptr;
    QHBoxLayout *m_linkLayout = nullptr;
    QList<ui::Button *> m_links;
    ui::CodePad *m_pad = nullptr;
};

} // namespace quillmar::signin
