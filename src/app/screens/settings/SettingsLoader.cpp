/*
 * Fetches the account's settings through the client, keeps the record or a failure text, and emits
 * changed() so that the page can ask shownIn() again for what to show. load() and tryChange() each
 * take a QPointer to the loader before they wait and look at it afterwards, since the page that
 * owns the loader may be destroyed in between.
 */
#include "screens/settings/SettingsLoader.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "screens/settings/SettingsFrame.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QWidget>

namespace quillmar {

SettingsLoader::SettingsLoader(ApiClient &api, QWidget *page) : QObject(page), m_api(api), m_page(page) {}

const UserSettings *SettingsLoader::shownIn(SettingsFrame &frame)
{
    // The error is asked first, so a failed reload hides a record fetched earlier.
    if (m_error) {
        frame.showFailed(*m_error, [this] { retry(); });
        return nullptr;
    }
    if (!m_settings) {
        frame.showLoading();
        return nullptr;
    }
    return &*m_settings;
}

QCoro::Task<> SettingsLoader::load()
{
    QPointer<SettingsLoader> self(this);
    try {
        UserSettings got = co_await m_api.settings();
        if (!self)
            co_return;
        m_settings = std::move(got);
        m_error.reset();
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        if (error.status == 0)
            m_error = QStringLiteral("Can't reach the server. Check your internet.");
        else
            m_error = error.detail && !error.detail->isEmpty() ? *error.detail : error.code;
    }
    Q_EMIT changed();
}

void SettingsLoader::retry()
{
    m_error.reset();
    Q_EMIT changed();
    startDetached(load(), QStringLiteral("SettingsLoader.retry"));
}

QCoro::Task<> SettingsLoader::change(QJsonObject changes)
{
    co_await tryChange(std::move(changes));
}

QCoro::Task<bool> SettingsLoader::tryChange(QJsonObject changes)
{
    QPointer<SettingsLoader> self(this);
    try {
        UserSettings got = co_await m_api.updateSettings(std::move(changes));
        // The service has taken the change by now, so the answer is true even with no loader left
        // to hold the record.
        if (!self)
            co_return true;
        m_settings = std::move(got);
        Q_EMIT changed();
        co_return true;
    } catch (const ApiException &error) {
        if (self && m_page)
            widgets::say(m_page, failureText(error, QStringLiteral("save")));
        co_return false;
    }
}

} // namespace quillmar
