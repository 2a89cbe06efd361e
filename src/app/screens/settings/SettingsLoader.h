#pragma once
// The account's server-side settings as a settings page holds them: loaded when the page opens,
// a failure text with a retry while the load failed, and single changes sent as they are made.
// The page shows what the service holds: a change moves nothing before the answer, and the answer
// (the whole record) replaces the record, so values changed elsewhere show too. A refused change
// says why in a notice on the page and leaves the record as it was. Results that arrive after the
// page has gone are dropped. Nothing is kept between pages: each holder loads afresh.

#include "models/UserSettings.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillmar {

class ApiClient;
class SettingsFrame;

class SettingsLoader : public QObject {
    Q_OBJECT
public:
    // `page` is where notices show; the loader goes with it.
    SettingsLoader(ApiClient &api, QWidget *page);

    const std::optional<UserSettings> &settings() const { return m_settings; }
    const std::optional<QString> &error() const { return m_error; }

    // Fetches the record; a refusal (ApiException) becomes error(), anything else goes on.
    QCoro::Task<> load();
    // Clears the error and loads again (started, not awaited).
    void retry();
    // The record once it is there; until then none, and `frame` shows the loading panel or the
    // failure with a retry.
    const UserSettings *shownIn(SettingsFrame &frame);
    // Sends the keys given; completes normally also when the service refused.
    QCoro::Task<> change(QJsonObject changes);
    // As change, but answers whether the service took it.
    QCoro::Task<bool> tryChange(QJsonObject changes);

Q_SIGNALS:
    // The record or the error changed.
    void changed();

private:
    ApiClient &m_api;
    QPointer<QWidget> m_page;
    std::optional<UserSettings> m_settings;
    std::optional<QString> m_error;
};

} // namespace quillmar
