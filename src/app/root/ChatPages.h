#pragma once
// The chat opener of the running app: chat screens over the services, links through the link
// openers.

#include "startup/ChatOpener.h"

namespace quillmar {

class Services;

class ChatPages : public ChatOpener {
public:
    explicit ChatPages(Services &services) : m_services(services) {}

    QWidget *chatPage(qint64 chatId, std::optional<qint64> atSeq = std::nullopt, QString start = {}) override;
    QCoro::Task<> openLink(QWidget *context, QString link) override;

private:
    Services &m_services;
};

} // namespace quillmar
