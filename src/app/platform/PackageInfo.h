#pragma once
// What the running app knows of itself: its version text, its build number text and the store it
// was installed from. On the desktop the version is the client's own, the build number a build
// setting (QUILLMAR_BUILD_NUMBER) and there is no installer store; tests put their own in place.

#include <QString>

#include <optional>

namespace quillmar {

struct PackageInfo {
    QString version;        // "1.59.75"
    QString buildNumber;    // "15975"; may be anything, it is read as a number where it is one
    QString installerStore; // the store's package name, empty when none installed the app
    QString packageName = QStringLiteral("example.quillmar.app"); // the app's own package identifier

    // The store that installs and updates phone apps.
    static inline const QString kPlayStore = QStringLiteral("com.android.vending");
};

PackageInfo packageInfo();
// Puts `info` in place of the app's own (none: the app's own again).
void setPackageInfo(std::optional<PackageInfo> info);

} // namespace quillmar
