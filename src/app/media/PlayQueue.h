#pragma once
// What of a message the voice player can play: its kind (a voice message, or a file whose content
// is playable audio), its key, and the local file to hand the player. The continuation from one
// message to the next lives with the chat store (state/PlayNext.h).

#include "models/ChatMessage.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class MediaCache;

enum class PlayKind { voice, audio };

// None for a deleted message, one without media or local attachment, and a quick video; "voice"
// gives voice, a "file" of playable audio gives audio.
std::optional<PlayKind> playKindOf(const ChatMessage &message);
// False for "wma" and "audio/x-ms-wma"; true for any other "audio/..." type; otherwise by the
// extension (kPlayableExtensions).
bool isPlayableAudio(const QString &mime, const QString &fileName);
// The lower-case text after the last "."; empty without one or when the name ends with it.
QString extensionOf(const QString &fileName);
inline const QStringList kPlayableExtensions{
    QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("ogg"),
    QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("wav"), QStringLiteral("flac"),
    QStringLiteral("amr"), QStringLiteral("3gp"), QStringLiteral("mka"), QStringLiteral("weba")};

// The key of the message's item: the media id, else the local attachment's path, else the client
// message id.
QString playKeyOf(const ChatMessage &message);

// The local file to play: the local attachment while it exists, else the cached whole file
// (downloaded when needed). A file without an extension is played from a copy beside it that has
// one the player recognises ("m4a" for a voice message, an audio file's own when it is one of
// kPlayableExtensions; else no copy is made). None when no file can be had; never throws.
QCoro::Task<std::optional<QString>> playablePath(ChatMessage message, MediaCache &cache);

} // namespace quillmar
