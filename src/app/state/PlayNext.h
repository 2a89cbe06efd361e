#pragma once
// The voice player's titles and its continuation, worked out from what the chat store holds: no
// queue is kept. When an item ends, the next one is the chat's first later message of the same
// kind (voice follows voice, audio follows audio) that is sent, not gone, and has a file.

#include "media/PlayQueue.h"
#include "media/VoicePlayer.h"

#include <QString>

#include <utility>

namespace quillmar {

class ChatStore;
class MediaCache;

// (label, title): a voice message is labelled "Voice message" and titled by its sender ("You",
// the channel's title in a channel); an audio file is titled by its file name without the
// extension and labelled by the sender.
std::pair<QString, QString> playTitles(const ChatStore &store, const ChatMessage &message);
// The continuation that yields the item after `message`, or none.
PlayContinuation nextAfter(ChatStore &store, MediaCache &cache, ChatMessage message);

} // namespace quillmar
