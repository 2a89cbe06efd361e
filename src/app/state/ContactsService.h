#pragma once
// The contacts of the signed-in user, started and stopped by the signed-in root with an owner:
// a stop by anyone but the owner of the last start does nothing. This class is the inert service
// (it keeps no contacts and syncs nothing); the contacts subsystem replaces it.

#include <QObject>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class ContactsService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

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
        Q_EMIT changed();
    }
    // Reloads the contacts from the service; failures are ignored.
    virtual QCoro::Task<> refresh() { co_return; }

    std::optional<qint64> userId() const { return m_userId; }
    const QObject *owner() const { return m_owner; }

Q_SIGNALS:
    void changed();

private:
    const QObject *m_owner = nullptr;
    std::optional<qint64> m_userId;
};

} // namespace quillmar
