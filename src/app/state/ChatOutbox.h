#pragma once
// The chat store's outbox bookkeeping: the uploads that run (by client message id, each with
// its cancel handle and its fraction done) and the messages to send silently. The pending
// messages themselves are records of the timelines and rows of the database; the store sends.

#include "api/TransferOptions.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace quillmar {

class ChatOutbox {
public:
    // The upload of the message starts at 0: its cancel handle, or null when it runs already.
    std::shared_ptr<UploadCancel> beginUpload(const QString &clientMsgId);
    void setProgress(const QString &clientMsgId, double fraction);
    // The upload ended; its cancel handle goes when it is still this one.
    void endUpload(const QString &clientMsgId, const std::shared_ptr<UploadCancel> &cancel);
    // Discarding the message: its upload is cancelled and its fraction goes.
    void cancelUpload(const QString &clientMsgId);
    const QHash<QString, double> &progress() const { return m_progress; }
    // The ids whose fraction appeared, changed or went since the last call.
    QSet<QString> takeTouched() { return std::exchange(m_touched, {}); }

    void markSilent(const QString &clientMsgId) { m_silent.insert(clientMsgId); }
    bool silent(const QString &clientMsgId) const { return m_silent.contains(clientMsgId); }
    // The service took the message: nothing more goes out for it.
    void acknowledged(const QString &clientMsgId) { m_silent.remove(clientMsgId); }

    // A teardown: every upload is cancelled and forgotten (the silent marks stay for the same
    // user, whose pending messages go out again).
    void stopUploads();
    // Another user: the silent marks go too.
    void clear();

private:
    QSet<QString> m_uploading;
    QHash<QString, std::shared_ptr<UploadCancel>> m_cancels;
    QHash<QString, double> m_progress;
    QSet<QString> m_touched;
    QSet<QString> m_silent;
};

} // namespace quillmar
