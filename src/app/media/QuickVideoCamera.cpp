/*
 * Keeps the user's camera choice in one process-wide Choice, backed by a small JSON file. chosen()
 * fills it from disk on first use, choose() replaces it and saves, and forget() empties it so that
 * the next question reads the file again. Nothing here locks, so calls from several threads need
 * their own ordering.
 */
#include "media/QuickVideoCamera.h"

#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace quillmar {

namespace {

struct Choice {
    bool read = false;
    std::optional<QString> camera;
};

Choice &choice()
{
    static Choice kept;
    return kept;
}

QString settingsPath()
{
    return QDir(appSupportDir()).filePath(QStringLiteral("quick_video.json"));
}

std::optional<QString> readChoice()
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue camera = document.object().value(QStringLiteral("camera"));
    if (camera == QJsonValue(QStringLiteral("front")) || camera == QJsonValue(QStringLiteral("back")))
        return camera.toString();
    return std::nullopt;
}

} // namespace

std::optional<QString> QuickVideoCamera::chosen()
{
    Choice &kept = choice();
    if (!kept.read) {
        // Set before the result is known, so a missing or damaged file is also remembered and not
        // tried again.
        kept.read = true;
        kept.camera = readChoice();
    }
    return kept.camera;
}

QString QuickVideoCamera::label()
{
    const std::optional<QString> camera = chosen();
    if (!camera)
        return QStringLiteral("Not chosen yet");
    return *camera == QLatin1String("back") ? QStringLiteral("Back camera") : QStringLiteral("Front camera");
}

void QuickVideoCamera::choose(const QString &camera)
{
    const QString value = camera == QLatin1String("back") ? QStringLiteral("back") : QStringLiteral("front");
    // Memory is updated before the disk: if saving fails, the choice still holds until the process
    // ends or forget() is called.
    Choice &kept = choice();
    kept.read = true;
    kept.camera = value;
    QDir().mkpath(appSupportDir());
    // QSaveFile replaces the old file only on commit(), so an interrupted write leaves the earlier
    // choice intact.
    QSaveFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("camera"), value}}).toJson(QJsonDocument::Compact));
    file.commit();
}

void QuickVideoCamera::forget()
{
    choice() = Choice();
}

} // namespace quillmar
