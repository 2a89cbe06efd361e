#pragma once
// The bots the user owns, as the service lists them: each opens its settings; "New bot" goes to
// the chat with @ForgeBot, and the list loads again when that chat changes (a bot made there is
// listed). A card for developers shows the API server's address. Nothing is kept between visits.

#include "models/BotAccount.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace quillmar {

class Services;

namespace ui {
class AppBar;
class PullToRefresh;
class ScrollPage;
} // namespace ui

class MyBotsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MyBotsScreen(Services &services, QWidget *parent = nullptr);

    const std::optional<QList<BotAccount>> &bots() const { return m_bots; }
    const std::optional<QString> &error() const { return m_error; }
    QCoro::Task<> load();
    // "New bot": the forge chat, then the list again.
    QCoro::Task<> makeBot();
    QCoro::Task<> openBot(BotAccount bot);
    void retry();

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *content();

    Services &m_services;
    std::optional<QList<BotAccount>> m_bots;
    std::optional<QString> m_error;
    std::optional<qint64> m_forgeChat;
    bool m_reloadQueued = false;
    ui::AppBar *m_bar;
    QWidget *m_body;
    ui::PullToRefresh *m_pull = nullptr;
};

} // namespace quillmar
