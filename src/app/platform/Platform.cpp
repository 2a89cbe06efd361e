#include "platform/Platform.h"

namespace quillmar {

bool isDesktop()
{
    static const bool desktop = qEnvironmentVariable("QUILLMAR_PHONE_LAYOUT") != QLatin1String("1");
    return desktop;
}

bool compactLayout()
{
    return qEnvironmentVariable("QUILLMAR_LAYOUT").trimmed().compare(QLatin1String("compact"), Qt::CaseInsensitive) == 0;
}

QString computerName()
{
    QString name = qEnvironmentVariable("COMPUTERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("HOSTNAME");
    return name.trimmed();
}

} // namespace quillmar
