#pragma once
// The user's appearance and home-tab settings, kept together in "theme.json" in the
// application-support folder. The settings belong to the installation; all accounts share them.
//
// Every change of either part is written at once (the whole file, atomically). Write failures
// are ignored: the settings in memory stay in force and the next change tries again.

#include "state/Appearance.h"
#include "state/HomeTabs.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace quillmar {

class ThemeSettings {
public:
    // Builds the settings with the defaults and reads "theme.json" from the application-support
    // folder. Never fails: a missing file gives the defaults, a damaged one the values read
    // before the fault.
    static std::unique_ptr<ThemeSettings> load();
    // The same from a given folder; an empty folder means none is known (no file, no
    // backgrounds folder).
    static std::unique_ptr<ThemeSettings> loadFrom(const QString &supportFolder);

    Appearance &appearance() { return m_appearance; }
    const Appearance &appearance() const { return m_appearance; }
    HomeTabs &homeTabs() { return m_homeTabs; }
    const HomeTabs &homeTabs() const { return m_homeTabs; }

    QJsonObject toJson() const;

private:
    explicit ThemeSettings(const QString &supportFolder);
    void save() const;
    QString settingsFile() const;

    QString m_supportFolder; // empty: none known
    Appearance m_appearance;
    HomeTabs m_homeTabs;
};

} // namespace quillmar
