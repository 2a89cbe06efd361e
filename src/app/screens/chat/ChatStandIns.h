#pragma once
// Pages the chat screen opens whose own screens come later: each names itself and what it was
// opened for, so a person trying the app sees where the way leads. Replaced in place by the real
// screens: the live (`openLive`).

#include "models/Chat.h"
#include "models/Story.h"
#include "widgets/SeamPage.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillmar::chat {

// A page that says what it stands for: the screen's name and one line.
class StandInPage : public SeamPage {
    Q_OBJECT
public:
    StandInPage(QString title, QString line, QWidget *parent = nullptr);
    QString line() const { return m_line; }

private:
    QString m_line;
};

// The live of `chat`: joined, or started when `start`.
QCoro::Task<> openLive(QWidget *context, ChatPtr chat, bool start);

} // namespace quillmar::chat
