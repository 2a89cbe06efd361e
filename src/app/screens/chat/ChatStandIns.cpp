#include "screens/chat/ChatStandIns.h"

#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "widgets/Opening.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::chat {

StandInPage::StandInPage(QString title, QString line, QWidget *parent)
    : SeamPage(title, line, parent), m_line(line)
{
    setObjectName(QStringLiteral("stand-in"));
}

QCoro::Task<> openLive(QWidget *context, ChatPtr chat, bool start)
{
    if (!context || !chat)
        co_return;
    const QString line = (start ? QStringLiteral("Start a live in ") : QStringLiteral("Join the live of "))
        + chat->displayName();
    auto *page = new StandInPage(QStringLiteral("openLive"), line);
    co_await openCompact(context, page, 560);
}

} // namespace quillmar::chat
