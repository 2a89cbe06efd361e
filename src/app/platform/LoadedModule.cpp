#include "platform/LoadedModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace quillmar {

namespace {

// `file` in the folder this library was loaded from.
QString besideCore(const QString &file)
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&moduleEntry), &info) == 0 || !info.dli_fname)
        return file;
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(file);
}

} // namespace

void *moduleEntry(const QString &file, const char *entry, QString &failure)
{
    auto *module = new QLibrary(besideCore(file)); // kept for the process: a module is never unloaded
    if (QFunctionPointer found = module->resolve(entry))
        return reinterpret_cast<void *>(found);
    failure = module->errorString();
    delete module;
    return nullptr;
}

} // namespace quillmar
