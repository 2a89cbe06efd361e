#pragma once
// The application-wide call controller, started and stopped by the signed-in root with an owner
// (a stop by anyone but the owner of the last start does nothing). This class is the inert
// controller (no calls ring or connect); the calls subsystem replaces it.

#include <QObject>

#include <optional>

namespace quillmar {

class ApiClient;
class ChatStore;

class CallService : public QObject {
    Q_OBJECT
public:
    CallService(ApiClient &api, ChatStore &store, QObject *parent = nullptr)
        : QObject(parent), m_api(api), m_store(store) {}

    virtual void start(qint64 userId, const QObject *owner)
    {
        m_owner = owner;
        m_userId = userId;
    }
    virtual void stop(const QObject *owner)
    {
        if (owner != m_owner)
            return;
        m_owner = nullptr;
        m_userId.reset();
    }
    // The app came to the front: show or take up a call in progress or ringing.
    virtual void cameToFront() {}
    // A call is outgoing, incoming, connecting or active.
    virtual bool inCall() const { return false; }

    ChatStore &store() const { return m_store; }
    std::optional<qint64> userId() const { return m_userId; }

Q_SIGNALS:
    void changed();

protected:
    ApiClient &m_api;
    ChatStore &m_store;

private:
    const QObject *m_owner = nullptr;
    std::optional<qint64> m_userId;
};

} // namespace quillmar
