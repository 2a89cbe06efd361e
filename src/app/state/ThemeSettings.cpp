#include "state/ThemeSettings.h"

#include "config/AppConfig.h"
#include "util/Json.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace quillmar {

namespace {

constexpr const char *kFileName = "theme.json";

} // namespace

ThemeSettings::ThemeSettings(const QString &supportFolder)
    : m_supportFolder(supportFolder), m_appearance(supportFolder)
{
    // Connected before anyone else can be: a change is on disk before its listeners hear of it.
    const auto write = [this] { save(); };
    QObject::connect(&m_appearance, &Appearance::modeChanged, &m_appearance, write);
    QObject::connect(&m_appearance, &Appearance::backgroundChanged, &m_appearance, write);
    QObject::connect(&m_appearance, &Appearance::chatBackgroundChanged, &m_appearance, write);
    QObject::connect(&m_appearance, &Appearance::requestsHidden, &m_appearance, write);
    QObject::connect(&m_homeTabs, &HomeTabs::tabsChanged, &m_homeTabs, write);
    QObject::connect(&m_homeTabs, &HomeTabs::tabFlagsChanged, &m_homeTabs, write);
    QObject::connect(&m_homeTabs, &HomeTabs::defaultTabChanged, &m_homeTabs, write);
}

std::unique_ptr<ThemeSettings> ThemeSettings::load() { return loadFrom(appSupportDir()); }

std::unique_ptr<ThemeSettings> ThemeSettings::loadFrom(const QString &supportFolder)
{
    std::unique_ptr<ThemeSettings> settings(new ThemeSettings(supportFolder));
    if (supportFolder.isEmpty())
        return settings;

    QFile file(settings->settingsFile());
    if (!file.exists())
        return settings;
    if (!file.open(QIODevice::ReadOnly)) {
        logNote(QStringLiteral("theme: could not read the settings file"));
        return settings;
    }
    const auto value = json::parse(file.readAll());
    if (!value || !value->isObject()) {
        logNote(QStringLiteral("theme: the settings file is not a JSON object"));
        return settings;
    }
    const QJsonObject object = value->toObject();
    settings->m_appearance.restore(object);
    try {
        settings->m_homeTabs.restore(object);
    } catch (const json::TypeError &error) {
        // The values read up to the fault stay; the rest keep their defaults.
        logNote(QStringLiteral("theme: settings file stopped at a damaged key: ") + QString::fromUtf8(error.what()));
    }
    return settings;
}

QJsonObject ThemeSettings::toJson() const
{
    QJsonObject o;
    m_appearance.writeInto(o);
    m_homeTabs.writeInto(o);
    return o;
}

QString ThemeSettings::settingsFile() const
{
    return m_supportFolder + QLatin1Char('/') + QLatin1String(kFileName);
}

void ThemeSettings::save() const
{
    if (m_supportFolder.isEmpty())
        return;
    QDir().mkpath(m_supportFolder);
    // Written whole to a temporary file and renamed over the old one: a crash or a full disk
    // never leaves a half-written settings file.
    QSaveFile file(settingsFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(json::serialize(toJson())) < 0 || !file.commit())
        logNote(QStringLiteral("theme: could not save the settings file"));
}

} // namespace quillmar
