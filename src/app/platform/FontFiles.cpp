/*
 * Asks fontconfig which files belong to a family name and returns their paths as Qt strings. The
 * second function takes the first path from that list with a plain font's extension. Failures at
 * any step give an empty list, so a caller cannot tell them from a family that is not installed.
 */
#include "platform/FontFiles.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace quillmar {

QStringList fontFilesOf(const QString &family)
{
    QStringList files;
    // The configuration Qt loaded for the fonts (or, before it did, the default one).
    if (!FcInit())
        return files;
    const QByteArray name = family.toUtf8();
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    // Limits what the listing returns for each font to its file path.
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> wanted(FcObjectSetBuild(FC_FILE, nullptr),
                                                                         &FcObjectSetDestroy);
    if (!pattern || !wanted)
        return files;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> found(FcFontList(nullptr, pattern.get(), wanted.get()),
                                                                   &FcFontSetDestroy);
    if (!found)
        return files;
    for (int i = 0; i < found->nfont; ++i) {
        FcChar8 *file = nullptr;
        // The path still belongs to the font set, so it is copied before the set is destroyed.
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            files << QString::fromUtf8(reinterpret_cast<const char *>(file));
    }
    return files;
}

QString plainFontFileOf(const QString &family)
{
    // Judged by the name's ending alone: "A.TTF" passes, "A.woff2" and "A.ttc" do not.
    for (const QString &file : fontFilesOf(family))
        if (file.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)
            || file.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive))
            return file;
    return {};
}

} // namespace quillmar
