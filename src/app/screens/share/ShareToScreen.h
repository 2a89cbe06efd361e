#pragma once
// The page that sends what another program handed to the app (files given on the command line,
// dropped on the empty pane) into a chat the user picks: the subject (shown, not sent), the text
// (editable, sent first as a message of its own), the files as rows (name and size, pictures as
// pictures) and the chats that can be written to, searched by name, one picked. A share aimed at
// a chat the store knows comes with that chat picked.
//
// "Send" looks at every file again: one that went, a folder, a pipe, an unreadable file or one
// over its kind's limit is skipped, all of them named in one notice; with nothing left to send
// the page stays. Otherwise the page closes, the chat opens and the text goes, then the files
// (at most chat::ChatSending::kDropMax). Back sends nothing.

#include "state/ShareInbox.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace quillmar {

class Services;

namespace ui {
class Button;
class CleanField;
class SearchLine;
} // namespace ui
namespace widgets {
class ChatPickList;
}

class ShareFileRows;

class ShareToScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMoreText = QStringLiteral("Up to 10 files can be shared at once. The first 10 are here.");
    // "One file couldn't be read from the other app." or "<n> files couldn't be read from the other app."
    static QString failedText(qint64 failed);
    // Why a file would not be sent now, or none: it went, is a folder or no plain file, can't be
    // read, or is over its kind's limit.
    static std::optional<QString> refusal(const SharedFile &file);

    ShareToScreen(Services &services, IncomingShare share, QWidget *parent = nullptr);

    const IncomingShare &share() const { return m_share; }
    std::optional<qint64> chosen() const;
    void choose(qint64 chatId);
    QString text() const;
    void setText(const QString &text);
    ui::Button &sendButton() const { return *m_send; }
    widgets::ChatPickList &chats() const { return *m_chats; }
    ShareFileRows &files() const { return *m_files; }
    // The notes shown under the files (more, failed), in order.
    QStringList notes() const { return m_notes; }

    // What "Send" does; false when the page stays.
    QCoro::Task<bool> send();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncSend();

    Services &m_services;
    IncomingShare m_share;
    ui::CleanField *m_text = nullptr;
    ShareFileRows *m_files = nullptr;
    ui::SearchLine *m_search = nullptr;
    widgets::ChatPickList *m_chats = nullptr;
    ui::Button *m_send = nullptr;
    QStringList m_notes;
    std::optional<qint64> m_last; // the one pick
    bool m_sending = false;
};

} // namespace quillmar
