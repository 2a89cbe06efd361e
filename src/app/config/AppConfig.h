#pragma once
// Process-wide configuration: the service's origins and the application-support folder.

#include <QString>

#include <optional>

namespace quillmar {

// Origin of the service's API ("https://host", no trailing slash). A build setting that the
// environment variable QUILLMAR_API_BASE overrides at run time.
QString apiBase();

// The service's web site: its host name ("quillmar.example" unless set), and the origin its
// public links start with ("https://" and webDomain unless set; no trailing slash). Build
// settings that QUILLMAR_WEB_DOMAIN and QUILLMAR_WEB_ORIGIN override at run time.
QString webDomain();
QString webOrigin();
// Another messenger's short-link domain (a build setting, "short.example" unless set;
// QUILLMAR_SHORT_LINK_DOMAIN overrides it at run time), lower-cased.
QString shortLinkDomain();

// The application-support folder (Qt's AppDataLocation, or QUILLMAR_HOME when set). Created on demand.
QString appSupportDir();

// The service sends media and photo paths relative to its origin; this makes them full URLs.
std::optional<QString> absoluteUrl(const std::optional<QString> &pathOrUrl);

} // namespace quillmar
