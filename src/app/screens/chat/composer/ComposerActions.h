#pragma once
// What the composer bar shows (its state, handed by the chat screen's sending state) and what it
// asks of its host. Apart from the bar, so what the bar holds (the record button) can run them
// without knowing the bar.

#include "models/ChatMessage.h"
#include "models/MediaInfo.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace quillmar::chat {

struct ComposerState {
    MessagePtr replyTo;
    QString replyName;
    QString replyQuote;
    MessagePtr editing;
    std::optional<LocalAttachment> replacement;
    std::optional<QString> noPreviewLink;
    bool panelOpen = false;
    bool panelToKeyboard = false; // closed because the user went back to the keyboard
    bool editAttach = false;       // the edited message may take media here (the attach button shows)
    QString editAttachLabel;       // "Add a photo, video or file" or "Replace"
};

// What the composer asks of its host and waits for: the bar tells what its buttons and keys did by
// its signals (Composer.h); these answer something, or are run by the record button it holds.
struct ComposerActions {
    std::function<QCoro::Task<>(LocalAttachment)> voice; // send a finished voice message or quick video
    std::function<void(const QString &)> snack;          // a short notice at the bottom
    std::function<bool()> pasteMedia;    // true when the clipboard's files or picture were taken
    std::function<bool()> editLast;      // true when an edit started
};

} // namespace quillmar::chat
