#pragma once
// A bot's mini app as a full-screen page: the app bar with the title and a close button, and
// the bot's page in the browser engine's view (MiniAppView). Opening asks the service to launch
// the app (ApiClient::launchWebApp) and loads the address it answers with the launch's initData.
//
// Only https addresses or the service's own origin are loaded, both the address a caller gives
// (inline button, reply key, menu pill) and the one the service answers: initData is the user's
// login for the bot, so any other address is refused like an unopenable link ("That link can't
// be opened: " and the address) and nothing is loaded.

#include "screens/miniapp/MiniAppView.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>


namespace quillmar {

class ApiClient;
class Services;

namespace ui {
class AppBar;
class Progress;
class Text;
}

class MiniAppScreen : public QWidget {
    Q_OBJECT
public:
    struct Target {
        qint64 botId = 0;
        QString title;
        QString url;
        std::optional<qint64> chatId;
        std::optional<qint64> seq;
    };
    // What the page reaches: the service, its origin, and where leaving links go.
    struct Places {
        ApiClient *api = nullptr;
        QUrl serviceOrigin;
        std::function<void(QWidget *context, const QString &link)> openLink;
    };
    static Places placesOf(Services &services);

    // Pushes the page over `context`'s navigator and completes when it is closed; an address
    // that may not be loaded is refused at once.
    static QCoro::Task<> open(QWidget *context, Places places, Target target);
    static QCoro::Task<> open(QWidget *context, Services &services, qint64 botId, QString title, QString url,
                              std::optional<qint64> chatId = std::nullopt, std::optional<qint64> seq = std::nullopt);

    MiniAppScreen(Places places, Target target, QWidget *parent = nullptr);
    ~MiniAppScreen() override;

    // "loading", "shown", "failed" or "refused": what the page shows.
    QString stage() const { return m_stage; }
    QString message() const;
    MiniAppView *view() const { return m_view.get(); }
    QUrl loadedUrl() const { return m_loaded; }
    const Target &target() const { return m_target; }

Q_SIGNALS:
    void stageChanged(const QString &stage);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> launch();
    void setStage(QString stage, QString text = {});
    void leave(const QUrl &url);

    Places m_places;
    Target m_target;
    ui::AppBar *m_bar = nullptr;
    ui::Progress *m_progress = nullptr;
    ui::Text *m_text = nullptr;
    std::unique_ptr<MiniAppView> m_view;
    QString m_stage = QStringLiteral("loading");
    QUrl m_loaded;
    bool m_started = false;
};

// The opener the bot views call: MiniAppScreen::open with the running app's places.
QCoro::Task<> openMiniApp(QWidget *context, Services &services, qint64 botId, QString title, QString url,
                          std::optional<qint64> chatId = std::nullopt, std::optional<qint64> seq = std::nullopt);

} // namespace quillmar
