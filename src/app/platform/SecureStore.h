#pragma once
// The system's store for secrets (desktop login tokens): texts by key. Values never go to a
// plain file: when the system has no such store, every call fails as Unavailable.

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmar {

class SecureStoreError : public std::runtime_error {
public:
    enum class Kind {
        Unavailable, // no store on this machine, or it did not answer in time
        Failed,      // the store answered with a refusal or an error
    };

    SecureStoreError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), kind(kind) {}

    const Kind kind;
};

class SecureStore {
public:
    virtual ~SecureStore() = default;
    // The text kept under `key`, none when nothing is. Throws SecureStoreError.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The system's store: QtKeychain, which on Linux talks to the Secret Service.
std::shared_ptr<SecureStore> systemSecureStore();

} // namespace quillmar
