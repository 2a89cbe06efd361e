#pragma once
// Process-wide configuration: the service's origin and the application-support folder.

#include <QString>

#include <optional>

namespace quillmar {

// Origin of the service's API ("https://host", no trailing slash). A build setting that the
// environment variable QUILLMAR_API_BASE overrides at run time.
QString apiBase();

// The application-support folder (Qt's AppDataLocation, or QUILLMAR_HOME when set). Created on demand.
QString appSupportDir();

// The service sends media and photo paths relative to its origin; this makes them full URLs.
std::optional<QString> absoluteUrl(const std::optional<QString> &pathOrUrl);

} // namespace quillmar
