// The desktop's positions over Qt Positioning's GeoClue2 plugin; part of the media module, so
// nothing of Qt Positioning is mapped until a screen first asks where the device is.
#include "platform/QtPositions.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QCoro/QCoroSignal>

#include <cmath>

namespace quillmar {

namespace {

// Qt marks what a source did not measure as NaN; the wire never carries one.
double measured(const QGeoPositionInfo &info, QGeoPositionInfo::Attribute attribute)
{
    if (!info.hasAttribute(attribute))
        return 0;
    const double value = info.attribute(attribute);
    return std::isfinite(value) ? value : 0;
}

std::optional<GeoPosition> positionOf(const QGeoPositionInfo &info)
{
    if (!info.isValid())
        return std::nullopt;
    const QGeoCoordinate point = info.coordinate();
    if (!point.isValid())
        return std::nullopt;
    return GeoPosition{point.latitude(), point.longitude(),
                       measured(info, QGeoPositionInfo::HorizontalAccuracy),
                       measured(info, QGeoPositionInfo::Direction)};
}

// What one requestUpdate brought: a position or an error.
class OneAnswer : public QObject {
    Q_OBJECT
public:
    std::optional<GeoPosition> position;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;
Q_SIGNALS:
    void over();
};

// GNOME's control centre has a location page; other desktops offer none we know of.
QString settingsProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
}

class DesktopPositions final : public PositionSource {
public:
    explicit DesktopPositions(const QString &desktopId)
    {
        QVariantMap parameters;
        parameters.insert(QStringLiteral("desktopId"), desktopId);
        m_source = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, this);
        if (!m_source)
            return;
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            if (const auto position = positionOf(info))
                Q_EMIT positionUpdated(*position);
        });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                [this](QGeoPositionInfoSource::Error error) {
                    if (error == QGeoPositionInfoSource::AccessError)
                        m_denied = true;
                    if (error != QGeoPositionInfoSource::UpdateTimeoutError)
                        Q_EMIT updateFailed();
                });
    }

    bool servicesOn() override
    {
        return m_source && m_source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods &&
               m_source->error() != QGeoPositionInfoSource::UnknownSourceError;
    }

    // GeoClue asks its agent when a position is first wanted; an access error is its "no".
    // Linux has no "denied for good".
    LocationPermission permission() override
    {
        return m_denied ? LocationPermission::denied : LocationPermission::granted;
    }

    QCoro::Task<LocationPermission> requestPermission() override
    {
        m_denied = false;
        const auto position = co_await currentPosition(std::chrono::seconds(15));
        Q_UNUSED(position);
        co_return permission();
    }

    QCoro::Task<std::optional<GeoPosition>> currentPosition(std::chrono::milliseconds limit) override
    {
        if (!m_source)
            throw PositionError("no position source");
        auto answer = std::make_shared<OneAnswer>();
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, answer.get(),
                [a = answer.get()](const QGeoPositionInfo &info) {
                    a->position = positionOf(info);
                    Q_EMIT a->over();
                });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, answer.get(),
                [a = answer.get()](QGeoPositionInfoSource::Error error) {
                    a->error = error;
                    Q_EMIT a->over();
                });
        m_source->requestUpdate(int(limit.count()));
        co_await qCoro(answer.get(), &OneAnswer::over, limit + std::chrono::seconds(1));
        if (answer->error == QGeoPositionInfoSource::AccessError)
            co_return std::nullopt;
        if (answer->error != QGeoPositionInfoSource::NoError &&
            answer->error != QGeoPositionInfoSource::UpdateTimeoutError)
            throw PositionError("the position source failed");
        co_return answer->position;
    }

    std::optional<GeoPosition> lastKnown() override
    {
        if (!m_source)
            return std::nullopt;
        return positionOf(m_source->lastKnownPosition());
    }

    void startUpdates() override
    {
        if (m_source)
            m_source->startUpdates();
    }

    void stopUpdates() override
    {
        if (m_source)
            m_source->stopUpdates();
    }

    bool canOpenSettings(LocationSettings page) override
    {
        return page == LocationSettings::device && !settingsProgram().isEmpty();
    }

    void openSettings(LocationSettings page) override
    {
        if (!canOpenSettings(page))
            return;
        QProcess::startDetached(settingsProgram(), {QStringLiteral("location")});
    }

private:
    QGeoPositionInfoSource *m_source = nullptr;
    bool m_denied = false;
};

} // namespace

std::shared_ptr<PositionSource> makeQtPositions(const QString &desktopId)
{
    return std::make_shared<DesktopPositions>(desktopId);
}

} // namespace quillmar

#include "QtPositions.moc"
