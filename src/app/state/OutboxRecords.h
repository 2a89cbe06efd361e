#pragma once
// Small records of the chat store's sending and forwarding: the named arguments of a text send
// and the outcome of forwarding to many chats.

#include "models/Story.h"

#include <QJsonArray>
#include <QString>

#include <optional>

namespace quillmar {

// The named arguments of ChatStore::send, built with chained setters (not an aggregate, so it
// may be made inside a co_await expression):
//   store.room(chatId)->send(text, SendOptions().replyingTo(seq).silently())
class SendOptions {
public:
    SendOptions() {}

    QJsonArray entities;             // entity objects in their JSON form
    bool noPreview = false;          // no link preview for the text
    std::optional<qint64> replyToSeq;
    bool silent = false;             // the recipients get no sound
    std::optional<StoryRef> story;   // the story this text answers

    SendOptions withEntities(QJsonArray list) const
    {
        SendOptions next = *this;
        next.entities = std::move(list);
        return next;
    }
    SendOptions withoutPreview() const
    {
        SendOptions next = *this;
        next.noPreview = true;
        return next;
    }
    SendOptions replyingTo(std::optional<qint64> seq) const
    {
        SendOptions next = *this;
        next.replyToSeq = seq;
        return next;
    }
    SendOptions silently() const
    {
        SendOptions next = *this;
        next.silent = true;
        return next;
    }
    SendOptions answeringStory(std::optional<StoryRef> ref) const
    {
        SendOptions next = *this;
        next.story = std::move(ref);
        return next;
    }
};

// What ChatStore::forwardMany achieved.
struct ForwardOutcome {
    int done = 0;                       // target chats that got every message
    int total = 0;                      // target chats asked for
    std::optional<qint64> failedChatId; // the first target at which forwarding failed
    std::optional<QString> error;       // the first service error's text
    bool aborted = false;               // an error that is not a service error ended the run

    bool operator==(const ForwardOutcome &) const = default;
};

} // namespace quillmar
