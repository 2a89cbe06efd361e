#pragma once
// The chat-background presets (a fixed table of twelve), the user's own background photo and
// the choice a chat backdrop draws.

#include "util/Brightness.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QRgb>
#include <QString>

#include <optional>
#include <span>

namespace quillmar {

// One-to-one chats (also the empty chat pane and picker previews) or groups and channels.
enum class BackdropKind { Person, Crowd };

struct ChatBackground {
    QString id;
    QString name;
    QRgb base;       // base colour in the light theme
    QRgb accent;     // accents for one-to-one chats
    QRgb accentDark;
    std::optional<QRgb> crowdAccent; // accents for groups and channels, when they differ
    std::optional<QRgb> crowdAccentDark;
    bool plain;      // the gradient only, without doodles

    // The accent for a kind of chat under a brightness.
    QRgb accentFor(BackdropKind kind, Brightness brightness) const;

    // The twelve presets in picker order.
    static std::span<const ChatBackground> all();
    // The preset with exactly this id; for none, "photo" or an unknown id the default of the
    // brightness ("classic" dark, "sage" light). Never fails.
    static const ChatBackground &byId(const std::optional<QString> &id, Brightness brightness);
    static const ChatBackground &darkDefault();  // "classic"
    static const ChatBackground &lightDefault(); // "sage"

    // Two presets are the same preset when their ids are equal.
    bool operator==(const ChatBackground &other) const { return id == other.id; }
};

// A background photo the user picked. `file` is a bare name inside the backgrounds folder (one
// the app made: "bg-" and the rest) or a full path beginning with "/".
struct BackgroundPhoto {
    QString file;
    double light = 0; // veil over the photo: above 0 lightens, below 0 darkens (-1..1)
    double blur = 0;  // 0..1

    // A stored photo record: an object whose "file" is a string of one of the two forms above;
    // "light" and "blur" are clamped numbers, else 0. Anything else is no photo.
    static std::optional<BackgroundPhoto> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool isFullPath() const { return file.startsWith(QLatin1Char('/')); }
    // A name the app itself gave a copy: "bg-" followed by no path separator at all.
    static bool isOwnBareName(const QString &file);

    bool operator==(const BackgroundPhoto &) const = default;
};

// What a backdrop draws: the preset (under a photo, the fallback pattern) and the photo.
struct BackgroundChoice {
    const ChatBackground *background = nullptr;
    std::optional<BackgroundPhoto> photo;
};

} // namespace quillmar

// Carried in a QVariant as the result of the photo background page.
Q_DECLARE_METATYPE(quillmar::BackgroundPhoto)
