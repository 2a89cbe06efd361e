/*
 * Loads the codecs module on first use and keeps the result, success or failure, for the whole
 * process.
 */
#include "platform/Codecs.h"

#include "platform/LoadedModule.h"

#include <atomic>
#include <mutex>

namespace quillmar {

namespace {

using MakeCodecs = Codecs *(*)();

std::atomic<Codecs *> g_codecs = nullptr;

Codecs *load(QString &failure)
{
    auto make = reinterpret_cast<MakeCodecs>(moduleEntry(QStringLiteral("libquillmar-codecs.so"), "quillmarCodecs", failure));
    return make ? make() : nullptr;
}

} // namespace

Codecs &codecs()
{
    // A failed load is not tried again: the static text outlives the first call, so later callers
    // throw with the same reason.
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
