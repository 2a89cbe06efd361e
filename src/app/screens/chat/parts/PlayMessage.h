#pragma once
// The one way a voice or audio tile starts playback. The message already in the voice player is
// paused, resumed or sought at once; any other is looked up as a playable file (downloaded when
// needed), handed to the player with its titles and its continuation through the chat, and every
// attempt that got past the file search leaves one debug event with its outcome. Failures are
// short notices at the bottom of the page; an audio file the player refuses is opened in another
// program instead.

#include "models/ChatMessage.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace quillmar {

class ChatStore;
class MediaCache;
class VoicePlayer;

namespace chat {

// What playback needs from its screen: the app-wide player, the media cache and the chat store.
struct PlayServices {
    VoicePlayer *player = nullptr;
    MediaCache *cache = nullptr;
    ChatStore *store = nullptr;
};

// How long the player may take to answer a start before it counts as stuck. Tests shorten it.
inline std::chrono::milliseconds playAnswerLimit{15000};

inline const QString kAudioRefused = QStringLiteral("This audio can't be played on this computer");

// `onLoading` hears true when a file search starts and false when it ends; `startAt` is a
// fraction 0..1. `view` is where notices and dialogs show; it may go while the attempt runs.
QCoro::Task<> playMessage(QWidget *view, PlayServices services, ChatMessage message,
                          std::function<void(bool)> onLoading = {}, std::optional<double> startAt = std::nullopt);

// A notice at the bottom of the page that holds `view`, for 4 seconds.
void showNotice(QWidget *view, const QString &text);

} // namespace chat
} // namespace quillmar
