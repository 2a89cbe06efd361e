#pragma once
// The search inside one chat: a field, and the messages whose text matches, newest first. Enter
// asks the service; a tapped result closes the page with that message's seq.

#include "models/ChatMessage.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace quillmar {

class ApiClient;

namespace ui {
class TextField;
}

class ChatSearchScreen : public QWidget {
    Q_OBJECT
public:
    ChatSearchScreen(ApiClient &api, qint64 chatId, QWidget *parent = nullptr);

    // Pushes the page on the navigator of `context`: the chosen seq, or none.
    static QCoro::Task<std::optional<qint64>> open(QWidget *context, ApiClient &api, qint64 chatId);

    ui::TextField &field() const { return *m_field; }
    // Runs the search for the field's text.
    QCoro::Task<> search();
    const QList<ChatMessage> &results() const { return m_results; }
    QString status() const { return m_status; }
    // Closes the page with result `index`'s seq.
    void choose(int index);

signals:
    void resultsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showResults();

    ApiClient &m_api;
    qint64 m_chatId;
    ui::TextField *m_field;
    QWidget *m_rows;
    QList<ChatMessage> m_results;
    QString m_status;
};

} // namespace quillmar
