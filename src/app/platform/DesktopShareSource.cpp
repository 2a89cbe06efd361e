/*
 * Passes batches of file paths from the hand-off to a callback, the first of them possibly from
 * inside the constructor, so the callback must be ready to run by then.
 */
#include "platform/DesktopShareSource.h"

#include "platform/LinkHandOff.h"

namespace quillmar {

DesktopShareSource::DesktopShareSource(LinkHandOff &links, Publish publish, QObject *parent)
    : QObject(parent), m_publish(std::move(publish))
{
    connect(&links, &LinkHandOff::filesArrived, this, [this](const QStringList &paths) { this->publish(paths); });
    if (!links.initialFiles().isEmpty())
        this->publish(links.initialFiles());
}

void DesktopShareSource::publish(const QStringList &paths) const
{
    if (!paths.isEmpty() && m_publish)
        m_publish(paths);
}

} // namespace quillmar
