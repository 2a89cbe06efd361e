#pragma once
// Forwarding messages to chats the user picks. The chooser is a compact page with a search field
// over one painted list of the store's chats the user may send to, each with its avatar and a
// tick; typing narrows the list to the best matches first. "Forward" closes it with the ticked
// chats, Back with none. Once chats are picked, `onPicked` runs first, then the messages go to them one
// chat after the other (a progress notice first for more than three chats), and the outcome shows
// as a notice of 4 s. Backing out does nothing.

#include "models/ChatMessage.h"

#include <QList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <utility>
#include <vector>

namespace quillmar {

class ChatStore;
struct ForwardOutcome;

namespace ui {
class IconButton;
class SearchLine;
} // namespace ui

namespace widgets {
class ChatPickList;
}

class ForwardScreen : public QWidget {
    Q_OBJECT
public:
    ForwardScreen(ChatStore &store, int messageCount, QWidget *parent = nullptr);
    // The ticked chats, in the list's order.
    QList<qint64> ticked() const;
    QList<qint64> listed() const;
    widgets::ChatPickList *list() const { return m_list; }
    ui::SearchLine *search() const { return m_search; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tickChanged();
    widgets::ChatPickList *m_list = nullptr;
    ui::SearchLine *m_search = nullptr;
    ui::IconButton *m_send = nullptr;
};

// The outcome's notice; `onlyTargetName` names the target when there was one.
QString forwardOutcomeText(const ForwardOutcome &outcome, const QString &onlyTargetName);

QCoro::Task<> forwardMessages(QWidget *context, ChatStore &store, QList<MessagePtr> messages,
                              std::function<void()> onPicked = nullptr);

} // namespace quillmar
