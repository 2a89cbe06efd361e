#include "platform/Codecs.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace quillmar {

namespace {

using MakeCodecs = Codecs *(*)();

std::atomic<Codecs *> g_codecs = nullptr;

// libquillmar-codecs.so in the folder this library was loaded from.
QString moduleFile()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&codecsLoaded), &info) == 0 || !info.dli_fname)
        return QStringLiteral("libquillmar-codecs.so");
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("libquillmar-codecs.so"));
}

Codecs *load(QString &failure)
{
    auto *module = new QLibrary(moduleFile()); // kept for the process: the module is never unloaded
    if (auto make = reinterpret_cast<MakeCodecs>(module->resolve("quillmarCodecs")))
        return make();
    failure = module->errorString();
    delete module;
    return nullptr;
}

} // namespace

Codecs &codecs()
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] { g_codecs = load(failure); });
    Codecs *made = g_codecs;
    if (!made)
        throw CodecsMissing("the codecs module can't be loaded: " + failure.toStdString());
    return *made;
}

bool codecsLoaded() { return g_codecs != nullptr; }

} // namespace quillmar
