#pragma once
// The frame of the group administration pages: a top bar on the settings background (back, the
// title, actions at the end) over a body that is a centred progress ring until the first answer,
// the shared "Couldn't load this" panel with "Try again" after a failed load, or the content.
// Short messages are the page's 4-second notices.

#include "api/ApiException.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QStackedLayout;

namespace quillmar {
namespace ui {
class IconButton;
class Progress;
class Text;
} // namespace ui
} // namespace quillmar

namespace quillmar::groups {

class PageBar : public QWidget {
    Q_OBJECT
public:
    // With `back`, a back arrow that leaves the page's route.
    PageBar(QString title, bool back, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void addAction(QWidget *action);
    ui::IconButton *backButton() const { return m_back; }
    static constexpr int kHeight = 56;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    ui::IconButton *m_back = nullptr;
    QHBoxLayout *m_row;
};

class AdminPage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, content };

    AdminPage(QString title, QWidget *parent = nullptr);

    PageBar *bar() const { return m_bar; }
    State state() const { return m_state; }
    // The failure's text while failed.
    QString failureText() const { return m_failure; }

    // Puts something between the bar and the body (a search field).
    void addUnderBar(QWidget *widget);
    void showLoading();
    void showFailed(const QString &message, std::function<void()> retry);
    // The content replaces what the body showed before (the old content is deleted).
    void showContent(QWidget *content);
    QWidget *content() const { return m_content; }
    void say(const QString &text);
    // Leaves the page's route (with `result`).
    void close(std::optional<QVariant> result = std::nullopt);

    // "Can't reach the server. Check your internet." without an answer, else the detail or
    // "Couldn't load this (code)".
    static QString loadFailure(const ApiException &error);

    // The page's load: the ring while `request` runs; a refusal shows "Couldn't load this" with
    // "Try again" running `again`. None when it failed or the page went meanwhile.
    template<typename T>
    QCoro::Task<std::optional<T>> fetch(QCoro::Task<T> request, std::function<void()> again)
    {
        QPointer<AdminPage> self(this);
        showLoading();
        std::optional<T> value;
        try {
            value = co_await std::move(request);
        } catch (const ApiException &error) {
            if (self)
                self->showFailed(loadFailure(error), std::move(again));
            co_return std::nullopt;
        }
        if (!self)
            co_return std::nullopt;
        if (QWidget *shown = self->content())
            self->showContent(shown); // a retry after a failure shows the content again
        co_return value;
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PageBar *m_bar;
    QWidget *m_under;
    QStackedLayout *m_body;
    QWidget *m_ringBox;
    QWidget *m_failedBox = nullptr;
    QWidget *m_content = nullptr;
    State m_state = State::loading;
    QString m_failure;
};

} // namespace quillmar::groups
