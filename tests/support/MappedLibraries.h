#pragma once
// Which of some libraries are mapped into a process, read from its memory map: a start that
// must not load a module shows it there.

#include <QFile>
#include <QStringList>

#include <span>

namespace quillmar::test {

// Those of `libraries` (parts of file names) that /proc/<pid>/maps names; "self" by default.
inline QStringList mappedOf(std::span<const char *const> libraries, const QString &pid = QStringLiteral("self"))
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(the maps can't be read)")};
    const QByteArray mapped = maps.readAll();
    QStringList found;
    for (const char *library : libraries)
        if (mapped.contains(library))
            found << QString::fromLatin1(library);
    return found;
}

} // namespace quillmar::test
