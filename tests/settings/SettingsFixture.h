#pragma once
// The settings pages over the signed-in desktop shell (user 7, "Seven", username "seven") against
// the fake service, which keeps the account's settings record and answers its changes with the
// whole record. Pages open as the app opens them (compact pages over the shell); helpers find
// their parts by name, answer the dialog on top, read the notice shown and save pictures of a
// page in both themes into settings-shots/ in the tests' build folder.

#include "desktop/ShellFixture.h"
#include "support/Press.h"

#include "config/AppConfig.h"
#include "desktop/CompactPage.h"
#include "state/ChatSounds.h"
#include "theme/Theme.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "ui/Route.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QDir>
#include <QTest>

namespace quillmar::test {

inline QJsonObject userJson(qint64 id, const QString &name, const QString &username = {}, bool bot = false)
{
    QJsonObject user{{"id", id}, {"name", name}, {"is_bot", bot}};
    if (!username.isEmpty())
        user.insert("username", username);
    return user;
}

class SettingsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ChatSounds::reset();
        QFile::remove(QDir(appSupportDir()).filePath(ChatSounds::kFile));
        record = QJsonObject{{"last_seen_privacy", "everyone"}, {"groups_privacy", "everyone"},
                             {"phone_privacy", "contacts"},     {"phone_find", "everyone"},
                             {"calls_privacy", "contacts"},     {"read_receipts", true},
                             {"notify_private", true},          {"notify_groups", false},
                             {"notify_channels", true},         {"notify_preview", true}};
        service.on("GET", "/v1/me/settings", [this](const FakeRequest &) {
            return unreachable ? FakeReply{.dropBeforeHead = true} : FakeReply::json(record);
        });
        // Through later() so that a test can hold the answers back.
        later("PATCH", "/v1/me/settings", [this](const FakeRequest &request, FakeService::Answer answer) {
            if (!refusals.isEmpty()) {
                answer(refusals.takeFirst());
                return;
            }
            const QJsonObject changes = request.json().toObject();
            for (auto it = changes.begin(); it != changes.end(); ++it)
                record.insert(it.key(), it.value());
            answer(FakeReply::json(record));
        });
        service.on("GET", "/v1/me/blocked", [this](const FakeRequest &) { return FakeReply::json(blocked); });
    }
    void TearDown() override
    {
        theme::CurrentTheme::instance().setBrightness(Brightness::Light);
        ShellTest::TearDown();
        ChatSounds::reset();
    }

    Services &services() const { return *tree->services; }

    // Opens the page as a compact page over the shell and waits until it shows.
    template<typename Screen>
    Screen *show(Screen *screen)
    {
        quillmar::openCompact(shell(), screen);
        EXPECT_TRUE(waitUntil([&] { return screen->isVisible(); }, 3s));
        settle(450ms);
        return screen;
    }
    template<typename T = QWidget>
    static T *part(const QWidget *in, const QString &name)
    {
        // Rebuilt pages hide their old parts until they go.
        for (T *found : in->findChildren<T *>(name))
            if (found->isVisibleTo(const_cast<QWidget *>(in)))
                return found;
        return nullptr;
    }
    // The part once it is there (rebuilt pages make new parts).
    template<typename T = QWidget>
    static T *waitPart(const QWidget *in, const QString &name, std::chrono::milliseconds limit = 3s)
    {
        T *found = nullptr;
        waitUntil([&] { return (found = part<T>(in, name)) != nullptr; }, limit);
        return found;
    }
    // Clicks once the page it stands on has finished moving in (a moving page takes no input).
    static void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        waitUntil([&] { return widget->isEnabled(); }, 3s);
        clickAsUser(widget);
        settle(60ms);
    }
    QString notice() const
    {
        widgets::TopNoticeMessenger *host = shell() ? widgets::TopNoticeMessenger::maybeOf(shell()) : nullptr;
        return host ? host->currentText() : QString();
    }
    bool waitNotice(const QString &text, std::chrono::milliseconds limit = 3s) const
    {
        return waitUntil([&] { return notice() == text; }, limit);
    }
    // The shown widget of the kind (and name) anywhere in the window, once it is there.
    template<typename T = QWidget>
    T *shown(const QString &name = {}) const
    {
        T *found = nullptr;
        waitUntil([&] {
            for (T *widget : window->findChildren<T *>(name))
                if (widget->isVisible())
                    found = widget;
            return found != nullptr;
        }, 3s);
        return found;
    }
    // Closes the dialog or sheet that holds `content` with `value` (none: dismissed).
    static void close(QWidget *content, std::optional<QVariant> value)
    {
        ASSERT_NE(content, nullptr);
        ui::Navigator *navigator = ui::Navigator::of(content);
        ASSERT_NE(navigator, nullptr);
        ui::Route *route = navigator->routeOf(content);
        ASSERT_NE(route, nullptr);
        route->pop(std::move(value));
        settle(300ms);
    }
    // The question on show, answered.
    void answer(std::optional<QVariant> value)
    {
        settle(250ms);
        close(shown<ui::AlertContent>(), std::move(value));
    }
    static QStringList textsIn(const QWidget *widget)
    {
        QStringList words;
        if (widget)
            for (const ui::Text *text : widget->findChildren<ui::Text *>())
                words << text->text();
        return words;
    }
    // The bodies of the changes sent to the route (PATCH, PUT and POST).
    QStringList sent(const QString &route) const
    {
        QStringList bodies;
        for (const FakeRequest &request : service.requestsTo(route))
            if (request.method != "GET")
                bodies << QString::fromUtf8(QJsonDocument(request.json().toObject()).toJson(QJsonDocument::Compact));
        return bodies;
    }
    // Pictures of what shows in the window, light and dark.
    void shoot(const QString &name)
    {
        const QString shots = QDir::current().filePath("settings-shots");
        QDir().mkpath(shots);
        for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            theme().set(mode);
            settle(350ms);
            window->grab().save(QDir(shots).filePath(name + (mode == ThemeMode::Dark ? "-dark.png" : "-light.png")));
        }
        theme().set(ThemeMode::Light);
        settle(200ms);
    }

    // As open(), for a long chat list, or with each account slot's sign-in picked by `authOf`.
    void openMany(int listed, Accounts::AuthOf authOf = {})
    {
        tree = std::make_unique<TestTree>(folder.path(), std::move(authOf));
        window = std::make_unique<QWidget>();
        window->resize(1180, 760);
        app = new App(*tree->services, *tree->openers, window.get());
        app->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(waitUntil([&] { return shell() != nullptr; }, 10s));
        ASSERT_TRUE(waitUntil([&] { return store().chats().size() == listed; }, 120s));
        settle();
    }

    // Answers the route when the test lets it (routes without an answer of their own).
    void later(const QByteArray &method, const QString &route, FakeService::LaterHandler handler)
    {
        m_later.insert(QString::fromLatin1(method) + " " + route, std::move(handler));
        service.otherwise([this](const FakeRequest &request, FakeService::Answer answer) {
            const auto found = m_later.constFind(QString::fromLatin1(request.method) + " " + request.route());
            if (found == m_later.constEnd())
                answer(FakeReply::error(404, "not_found"));
            else
                (*found)(request, std::move(answer));
        });
    }

    QJsonObject record;
    QJsonArray blocked;
    QList<FakeReply> refusals; // the next changes' answers, before the record's
    bool unreachable = false;  // the settings' loads get no answer

private:
    QHash<QString, FakeService::LaterHandler> m_later;
};

} // namespace quillmar::test
