#include "platform/ReduceMotion.h"

#include <QSettings>
#include <QStandardPaths>

namespace quillmar {

namespace {

class FixedMotion final : public ReduceMotion {
public:
    explicit FixedMotion(bool reduced) : m_reduced(reduced) {}
    bool reduced() const override { return m_reduced; }

private:
    bool m_reduced;
};

std::shared_ptr<ReduceMotion> &installed()
{
    static std::shared_ptr<ReduceMotion> layer = gtkMotionSetting(gtkSettingsPath());
    return layer;
}

} // namespace

QString gtkSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gtk-3.0/settings.ini");
}

std::shared_ptr<ReduceMotion> gtkMotionSetting(const QString &path)
{
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant enabled = settings.value(QStringLiteral("Settings/gtk-enable-animations"));
    if (!enabled.isValid())
        return std::make_shared<FixedMotion>(false);
    const QString text = enabled.toString().trimmed().toLower();
    const bool off = text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no");
    return std::make_shared<FixedMotion>(off);
}

bool motionReduced()
{
    return installed()->reduced();
}

void useReduceMotion(std::shared_ptr<ReduceMotion> layer)
{
    installed() = layer ? std::move(layer) : gtkMotionSetting(gtkSettingsPath());
}

} // namespace quillmar
