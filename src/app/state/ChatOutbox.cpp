/*
 * Tracks uploads by client message id, from beginUpload() through setProgress() to endUpload().
 * Each step also notes the id as touched, so that takeTouched() can tell whose fraction to show
 * anew.
 */
#include "state/ChatOutbox.h"

namespace quillmar {

std::shared_ptr<UploadCancel> ChatOutbox::beginUpload(const QString &clientMsgId)
{
    // An id counts as running until endUpload() or stopUploads(), even after cancelUpload().
    if (m_uploading.contains(clientMsgId))
        return nullptr;
    m_uploading.insert(clientMsgId);
    m_progress.insert(clientMsgId, 0.0);
    m_touched.insert(clientMsgId);
    auto cancel = std::make_shared<UploadCancel>();
    m_cancels.insert(clientMsgId, cancel);
    return cancel;
}

void ChatOutbox::setProgress(const QString &clientMsgId, double fraction)
{
    m_progress.insert(clientMsgId, fraction);
    m_touched.insert(clientMsgId);
}

void ChatOutbox::endUpload(const QString &clientMsgId, const std::shared_ptr<UploadCancel> &cancel)
{
    // After stopUploads() the same id can begin again with a new handle, which an older upload's
    // end must not remove.
    if (m_cancels.value(clientMsgId) == cancel)
        m_cancels.remove(clientMsgId);
    m_uploading.remove(clientMsgId);
    m_progress.remove(clientMsgId);
    m_touched.insert(clientMsgId);
}

void ChatOutbox::cancelUpload(const QString &clientMsgId)
{
    // take() removes the handle, so a second call cancels nothing.
    if (const std::shared_ptr<UploadCancel> cancel = m_cancels.take(clientMsgId))
        cancel->cancel();
    m_progress.remove(clientMsgId);
    m_touched.insert(clientMsgId);
}

void ChatOutbox::stopUploads()
{
    m_uploading.clear();
    // Ids are noted before the fractions are cleared, or nobody would learn that they went.
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it)
        m_touched.insert(it.key());
    m_progress.clear();
    // Uploads of this run end unheard; they stop instead of sending on.
    for (const std::shared_ptr<UploadCancel> &cancel : std::as_const(m_cancels))
        cancel->cancel();
    m_cancels.clear();
}

void ChatOutbox::clear()
{
    stopUploads();
    m_silent.clear();
}

} // namespace quillmar
