#pragma once
// The call history: one row per call with the other person, the direction, when and how long,
// and a button to call that person again. It loads when first built, on pull-to-refresh or F5,
// on "Tap to retry", and each time a call of this app ends.

#include "models/CallInfo.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {

class ApiClient;
class CallService;
class ChatStore;
class PhotoLoader;
enum class CallPhase;

namespace ui {
class Button;
class ListView;
class Progress;
class PullToRefresh;
} // namespace ui

namespace calls {

class CallsTab : public QWidget {
    Q_OBJECT
public:
    // `photos` may be null (the avatars show their initials).
    CallsTab(ApiClient &api, ChatStore &store, CallService &calls, PhotoLoader *photos, QWidget *parent = nullptr);
    ~CallsTab() override;

    // The date text of a row: "12:15 AM" today, "Yesterday, 11:50 PM", "3 Mar, 9:05 AM" this
    // year, "3 Mar 2025" before.
    static QString when(const std::optional<QDateTime> &time, const QDateTime &now);
    // "" under a second, else "  ·  m:ss" (minutes past 59 stay minutes: "60:00").
    static QString durationText(qint64 seconds);

    // For tests and the benchmark: what the tab shows.
    const std::optional<QList<CallInfo>> &history() const { return m_history; }
    const std::optional<QString> &error() const { return m_error; }
    int loads() const { return m_loads; }
    ui::ListView *list() const { return m_list; }
    // The two lines and the icon of a row as drawn.
    struct RowLook {
        QString title;
        QColor titleColour;
        QString line;
        QString icon;
        QColor iconColour;
        QString buttonIcon; // empty without a peer
        QString buttonTip;
        QString initials;
        qint64 avatarKey = 0;
    };
    RowLook rowLook(int row, const QDateTime &now) const;
    // The clock the date texts read (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The peer's loaded photo for a row (null while it loads or without one).
    QPixmap photoFor(int row, QSize size) const;
    // Where a row's call button sits.
    static QRectF buttonRect(const QRect &row);
    ui::PullToRefresh *pull() const { return m_pull; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _load();
    void startLoad(std::function<void()> done = {});
    void rebuild();
    void onCallsChanged();

    ApiClient &m_api;
    ChatStore &m_store;
    CallService &m_calls;
    QPointer<PhotoLoader> m_photos;
    std::optional<QList<CallInfo>> m_history;
    std::optional<QString> m_error;
    std::optional<CallPhase> m_lastPhase;
    int m_loads = 0;
    std::function<QDateTime()> m_clock;

    ui::Progress *m_spinner = nullptr;
    ui::Button *m_retry = nullptr;
    ui::ListView *m_list = nullptr;
    ui::PullToRefresh *m_pull = nullptr;
    class Model;
    Model *m_model = nullptr;
};

} // namespace calls
} // namespace quillmar
