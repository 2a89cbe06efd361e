/*
 * Keeps the preset table behind chat backdrops and converts the user's own background photo to and
 * from JSON. Lookups by id and the two defaults hand out references into one static table, so
 * callers may keep pointers to its entries. A stored photo is accepted only if its file name has
 * an allowed form, and its two numbers are brought into range while it is read.
 */
#include "models/ChatBackground.h"

#include <algorithm>
#include <array>

namespace quillmar {

namespace {

const std::array<ChatBackground, 12> &presets()
{
    // Built on first use and kept until the program ends. With fewer than twelve rows the code
    // would still compile, leaving presets with an empty id at the end.
    static const std::array<ChatBackground, 12> table = {{
        {"mint", "Mint teal", 0xFFD4E6E3, 0xFF2E9C92, 0xFF35B59B, std::nullopt, std::nullopt, false},
        {"classic", "Classic", 0xFFDDE3EC, 0xFF3F6FE0, 0xFF6C7BE8, 0xFF159C82, 0xFF35B59B, false},
        {"sand", "Warm sand", 0xFFEBE2D1, 0xFFB08A4A, 0xFFC9A05A, std::nullopt, std::nullopt, false},
        {"sage", "Sage green", 0xFFD8E6D7, 0xFF4E9A6B, 0xFF5DB47C, std::nullopt, std::nullopt, false},
        {"sky", "Sky blue", 0xFFD5E4F2, 0xFF3F7FD0, 0xFF5B9BE8, std::nullopt, std::nullopt, false},
        {"ocean", "Ocean", 0xFFCFE3EA, 0xFF1F8FB0, 0xFF3AA8C8, std::nullopt, std::nullopt, false},
        {"lavender", "Lavender", 0xFFE1DDF1, 0xFF7A62D0, 0xFF8C7BE8, std::nullopt, std::nullopt, false},
        {"rose", "Rose", 0xFFF1DDE3, 0xFFC85A7C, 0xFFE07A9A, std::nullopt, std::nullopt, false},
        {"peach", "Peach", 0xFFF3E0D2, 0xFFD9794A, 0xFFE8946A, std::nullopt, std::nullopt, false},
        {"lemon", "Lemon", 0xFFEEEACB, 0xFFA89A2E, 0xFFC8B84A, std::nullopt, std::nullopt, false},
        {"slate", "Slate", 0xFFDCE0E4, 0xFF5F6F80, 0xFF8A9AAB, std::nullopt, std::nullopt, false},
        {"plain", "Plain", 0xFFE6E8EB, 0xFF7C8996, 0xFF8A9AAB, std::nullopt, std::nullopt, true},
    }};
    return table;
}

} // namespace

QRgb ChatBackground::accentFor(BackdropKind kind, Brightness brightness) const
{
    const bool dark = brightness == Brightness::Dark;
    // Each crowd accent falls back on its own. In the light theme a group on "classic" gets
    // 0xFF159C82, while one on "mint", which sets no crowd accent, gets 0xFF2E9C92.
    if (kind == BackdropKind::Crowd)
        return dark ? crowdAccentDark.value_or(accentDark) : crowdAccent.value_or(accent);
    return dark ? accentDark : accent;
}

std::span<const ChatBackground> ChatBackground::all() { return presets(); }

// Both defaults are picked by position in the table, so moving rows changes which preset they
// return.
const ChatBackground &ChatBackground::darkDefault() { return presets()[1]; }
const ChatBackground &ChatBackground::lightDefault() { return presets()[3]; }

const ChatBackground &ChatBackground::byId(const std::optional<QString> &id, Brightness brightness)
{
    if (id) {
        for (const ChatBackground &preset : presets())
            if (preset.id == *id)
                return preset;
    }
    return brightness == Brightness::Dark ? darkDefault() : lightDefault();
}

bool BackgroundPhoto::isOwnBareName(const QString &file)
{
    // "bg-a.jpg" passes, "bg-a/b.jpg" does not. The backslash counts because Windows treats it as
    // a separator, and the zero character because C file functions end a name there.
    return file.startsWith(QLatin1String("bg-")) && !file.contains(QLatin1Char('/'))
           && !file.contains(QLatin1Char('\\')) && !file.contains(QChar(0));
}

std::optional<BackgroundPhoto> BackgroundPhoto::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue file = o.value(QLatin1String("file"));
    if (!file.isString())
        return std::nullopt;
    BackgroundPhoto photo;
    photo.file = file.toString();
    // Only the two forms the app writes: a full path the user picked, or its own copy's name.
    // Anything else (a relative path, "../x") could reach outside the backgrounds folder.
    if (!photo.isFullPath() && !isOwnBareName(photo.file))
        return std::nullopt;
    const QJsonValue light = o.value(QLatin1String("light"));
    const QJsonValue blur = o.value(QLatin1String("blur"));
    // A light of 2.5 becomes 1.0. A missing value or a text such as "0.5" gives 0 and does not
    // reject the photo.
    photo.light = light.isDouble() ? std::clamp(light.toDouble(), -1.0, 1.0) : 0.0;
    photo.blur = blur.isDouble() ? std::clamp(blur.toDouble(), 0.0, 1.0) : 0.0;
    return photo;
}

QJsonObject BackgroundPhoto::toJson() const
{
    return {{QStringLiteral("file"), file}, {QStringLiteral("light"), light}, {QStringLiteral("blur"), blur}};
}

} // namespace quillmar
