#pragma once
// The phone's update popup and the update actions the strip and the settings row share.
//
// `openUpdate` starts the update and says how it went: on the desktop nothing more once the
// download page opened; on a phone the store takes over, or a notice says the download started.
// `showUpdatePopup` opens the popup (a dialog a tap outside does not close) and returns when it
// closes. `UpdatePopupHost` takes no room: on a phone it opens the popup once per process when
// the service asks builds below its "prompt" build to update.

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

namespace quillmar {
class AppUpdates;
}

namespace quillmar::ui {
class Button;
class Text;
} // namespace quillmar::ui

namespace quillmar::updates {

inline const QString kDownloadFailed = QStringLiteral("Couldn't download the update. Check your connection and try again.");

QCoro::Task<> openUpdate(QWidget *place, AppUpdates &updates);
QCoro::Task<> showUpdatePopup(QWidget *place, AppUpdates &updates);

class UpdatePopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;

    explicit UpdatePopup(AppUpdates &updates, QWidget *parent = nullptr);

    bool started() const { return m_started; }
    bool failed() const { return m_failed; }
    ui::Button *updateButton() const { return m_updateNow; }
    ui::Button *laterButton() const { return m_later; }
    // Every text the popup shows now, top to bottom (the buttons' labels last).
    QStringList texts() const;

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

private:
    void rebuild();
    QCoro::Task<> runUpdate();
    void close();

    AppUpdates &m_updates;
    QWidget *m_body = nullptr;
    ui::Button *m_updateNow;
    ui::Button *m_later;
    bool m_started = false;
    bool m_failed = false;
    bool m_running = false;
};

class UpdatePopupHost : public QWidget {
    Q_OBJECT
public:
    explicit UpdatePopupHost(AppUpdates &updates, QWidget *parent = nullptr);
    bool scheduled() const { return m_scheduled; }

private:
    bool wanted() const;
    void consider();
    QCoro::Task<> showWhenDue();

    AppUpdates &m_updates;
    bool m_scheduled = false;
};

} // namespace quillmar::updates
