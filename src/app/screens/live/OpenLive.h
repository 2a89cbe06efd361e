#pragma once
// The way into a chat's live: with `start`, the start sheet asks for a title and the kind of live
// and the live is started; otherwise the running one is asked for. A joinable answer opens the
// live screen over the whole window; the task ends when that screen has closed, or at once with a
// short notice when the service refused, could not be reached, or the live has ended.

#include "models/Chat.h"

#include <QMetaType>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar {

class Services;

namespace live {

// What the start sheet hands back: the title (trimmed, may be empty) and whether with video.
struct LiveStart {
    QString title;
    bool video = true;
};

QCoro::Task<> openLive(Services &services, QWidget *context, ChatPtr chat, bool start = false);

// The start sheet for `chat` over the navigator nearest `context`; none when dismissed.
QCoro::Task<std::optional<LiveStart>> askLiveStart(QWidget *context, ChatPtr chat);

// The sheet's content: it pops its route with a LiveStart (as a QVariant) on "Go live".
QWidget *startSheetContent(const Chat &chat);

} // namespace live
} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::live::LiveStart)
