#pragma once
// The parts of a signed-in client for the benchmarks that start the real services against the
// fake service: the account file in `folder`, an API client with a fixed token, push, the media
// cache and the theme stored in `folder`. The caller may still set the store before making the
// services.

#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/PushService.h"
#include "state/ThemeSettings.h"

#include <QDir>
#include <QString>

#include <memory>
#include <optional>

namespace quillmar::bench {

inline Services::Parts benchParts(const QString &folder)
{
    Services::Parts parts;
    parts.accounts = Accounts::loadFrom(QDir(folder).filePath(Accounts::kFileName), &platformAuthOf);
    parts.api = std::make_unique<ApiClient>(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> {
        co_return QString("tok");
    });
    parts.push = std::make_unique<PushService>(*parts.api);
    parts.media = std::make_unique<MediaCache>();
    parts.theme = ThemeSettings::loadFrom(folder);
    return parts;
}

} // namespace quillmar::bench
