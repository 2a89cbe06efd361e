#pragma once
// The search inside one chat, as a compact page beside the chat: the search line, and the
// messages whose text holds every typed word at a word's start, newest first. It searches 300 ms
// after the last key: first the messages the store holds, then the service's pages (each further
// page before the last message listed), each message once. Every row reads its sender, its date
// and the text with the found words marked; a chosen row closes the page with its seq.

#include "models/ChatMessage.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace quillmar {

class Services;
class ChatSearchModel;

namespace ui {
class ListView;
class SearchLine;
class Text;
}

class ChatSearchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay{300};
    static constexpr int kRowHeight = 72;

    ChatSearchScreen(Services &services, qint64 chatId, QWidget *parent = nullptr);

    // Opens the page as a compact page over `context`: the chosen seq, or none.
    static QCoro::Task<std::optional<qint64>> open(QWidget *context, Services &services, qint64 chatId);

    ui::SearchLine &line() const { return *m_line; }
    ui::ListView &list() const { return *m_list; }
    // Runs the search for the line's text at once (the line runs it kDelay after the last key).
    QCoro::Task<> search();
    // The next page from the service, while the last one was not empty.
    QCoro::Task<> loadMore();
    const QList<ChatMessage> &results() const { return m_results; }
    QString status() const { return m_status; }
    // The query's words, as the rows mark them.
    const QStringList &words() const { return m_words; }
    // Closes the page with result `index`'s seq.
    void choose(int index);

signals:
    void resultsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks the service for a page (before `beforeSeq`) and lists what is new.
    QCoro::Task<> fetchPage(std::optional<qint64> beforeSeq);
    void add(const QList<ChatMessage> &messages);
    void showResults();

    Services &m_services;
    qint64 m_chatId;
    ui::SearchLine *m_line;
    ui::ListView *m_list;
    ChatSearchModel *m_model;
    ui::Text *m_statusLine;
    QTimer m_delay;
    QString m_query;
    QStringList m_words;
    int m_generation = 0;
    bool m_loading = false;
    bool m_more = false;
    QList<ChatMessage> m_results;
    QString m_status;
};

} // namespace quillmar
