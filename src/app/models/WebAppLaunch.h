#pragma once
// The service's answer to launching a bot's mini app.

#include <QJsonObject>
#include <QString>

namespace quillmar {

struct WebAppLaunch {
    QString botName;  // empty when absent
    QString initData; // handed to the mini app's page
    QString url;      // the address the mini-app screen loads; only data here

    // Throws json::TypeError without a text "init_data" or "url", and on a "bot_name" that is
    // not text.
    static WebAppLaunch fromJson(const QJsonObject &json);

    bool operator==(const WebAppLaunch &) const = default;
};

} // namespace quillmar
