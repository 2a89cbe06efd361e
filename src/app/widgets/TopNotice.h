#pragma once
// The app's one notice host. Every short message of a screen ("Link copied", "Couldn't send. Try
// again.", a result with "Undo") goes through it: a slim full-width strip at the top of the
// content, or, when a screen offers one, inside a one-line slot (`NoticeLine`, the chat header's
// subtitle). One notice at a time; a new one replaces the current one at once. Each notice carries
// a tone chosen from the words of its text, shown as a coloured icon.
//
// The strip takes its own room at the top of the host while it shows: the content is pushed down by
// the strip's height as it slides in, and comes back up as it leaves, so nothing is covered. A
// notice asked for from a page (`from`) goes with that page: it closes as soon as any route that
// holds the asker leaves its navigator. A shown notice is announced to assistive technology: the
// strip's accessible name becomes the text and a name-changed event is sent (Qt 6.4 has no
// announcement event).

#include "theme/Theme.h"
#include "ui/Text.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace quillmar::widgets {

enum class NoticeTone { done, problem, info };

struct NoticeAction {
    QString label;
    std::function<void()> onPressed;
};

struct NoticeRequest {
    QString text;               // the content as a rule: a plain text
    QWidget *content = nullptr; // content that is not a plain text (then `text` is ignored); taken over
    std::optional<NoticeAction> action;
    std::chrono::milliseconds duration{4000};
    // The widget that asks: the notice closes when a page holding it is popped. None: the notice
    // belongs to the window and lasts its time.
    QPointer<QWidget> from;
};

NoticeTone noticeTone(const QString &text);

// Hides the notice showing and shows `text` through the notice host of `context` (nothing without
// one), as a notice of the page that holds `context`.
void say(QWidget *context, const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000),
         std::optional<NoticeAction> action = std::nullopt);
// How long a notice stays: without an action at most 6 s, with one at least 5 s.
std::chrono::milliseconds noticeWait(const NoticeRequest &request);

class NoticeLine;
class NoticeStrip;

class TopNoticeMessenger : public QWidget {
    Q_OBJECT
public:
    explicit TopNoticeMessenger(QWidget *content, QWidget *parent = nullptr);
    ~TopNoticeMessenger() override;

    static TopNoticeMessenger *maybeOf(const QWidget *widget);

    void showNotice(NoticeRequest request);
    void hideCurrentNotice();
    void removeCurrentNotice();

    // What is showing: the current notice's id (0 for none), its text and where it is.
    int currentId() const;
    QString currentText() const;
    NoticeLine *currentLine() const;
    NoticeStrip *currentStrip() const;
    int remainingMs() const; // of the life timer; -1 when none runs
    QWidget *content() const { return m_content; }
    // The room the strips take at the top now (0 while none shows).
    int noticeRoom() const;

signals:
    void announced(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class NoticeLine;
    friend class NoticeStrip;
    struct Notice {
        int id = 0;
        NoticeRequest request;
        QPointer<NoticeLine> line;
        bool hasText() const { return request.content == nullptr; }
        NoticeTone tone() const { return hasText() ? noticeTone(request.text) : NoticeTone::info; }
    };

    void close(int id);
    void showInStrip();
    void dropStrip(bool animate);
    void addLine(NoticeLine *line);
    void removeLine(NoticeLine *line);
    void layOut();
    // Closes the notice `id` with the pages of `from`: the routes that hold it, in every navigator
    // around it.
    void followPages(int id, QWidget *from);
    void stopFollowingPages();

    QWidget *m_content;
    std::vector<QMetaObject::Connection> m_pageWatch;
    std::optional<Notice> m_current;
    int m_counter = 0;
    QTimer *m_life;
    std::vector<QPointer<NoticeLine>> m_lines;
    QPointer<NoticeStrip> m_strip;
};

// The strip of one notice: tone icon, up to two lines of text, an optional action.
class NoticeStrip : public QWidget {
    Q_OBJECT
public:
    NoticeStrip(QString text, QWidget *content, NoticeTone tone, std::optional<NoticeAction> action, QWidget *parent);
    QString text() const { return m_text; }
    NoticeTone tone() const { return m_tone; }
    QWidget *actionButton() const { return m_button; }
    double reveal() const { return m_reveal; }
    void animateIn();
    void animateOut(); // deletes itself at the end
    int preferredHeight(int width) const;

    // Upward speed (px/s) above which letting go closes the notice.
    static constexpr double flingSpeed = 120;

signals:
    void closeRequested();
    void actionPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool dark() const;
    QString m_text;
    QWidget *m_custom;
    NoticeTone m_tone;
    std::optional<NoticeAction> m_action;
    QWidget *m_button = nullptr;
    double m_reveal = 0;
    QVariantAnimation *m_motion;
    bool m_leaving = false;
    double m_pressY = 0, m_lastY = 0, m_speed = 0;
    qint64 m_lastTime = 0;
    bool m_dragging = false;
};

// A one-line kit text in a style of its own (a chat header's subtitle, say) that can show a
// notice in place of its text.
class NoticeLine : public ui::Text {
    Q_OBJECT
public:
    NoticeLine(QString text, theme::TextStyle style, QWidget *parent = nullptr);
    ~NoticeLine() override;
    QSize sizeHint() const override;

    double swap() const { return m_swap; }
    bool isShowingNotice() const { return m_holder != 0 && m_swap > 0; }
    TopNoticeMessenger *host() const { return m_host; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TopNoticeMessenger;
    bool takes(const NoticeRequest &request) const;
    void showNotice(int id, const QString &text, NoticeTone tone);
    void release(int id);
    void bump();
    void findHost();

    QPointer<TopNoticeMessenger> m_host;
    int m_holder = 0;
    QString m_noticeText;
    NoticeTone m_noticeTone = NoticeTone::info;
    double m_swap = 0;
    bool m_forward = true;
    QVariantAnimation *m_motion;
};

} // namespace quillmar::widgets
