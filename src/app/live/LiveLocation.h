#pragma once
// Sharing one's live location in chats. This class is the inert service (nothing is shared);
// the content subsystem replaces it.

#include <QObject>

namespace quillmar {

class ApiClient;
class ChatStore;

class LiveLocation : public QObject {
    Q_OBJECT
public:
    LiveLocation(ApiClient &api, ChatStore &store, QObject *parent = nullptr)
        : QObject(parent), m_api(api), m_store(store) {}

    ChatStore &store() const { return m_store; }

Q_SIGNALS:
    void changed();

protected:
    ApiClient &m_api;
    ChatStore &m_store;
};

} // namespace quillmar
