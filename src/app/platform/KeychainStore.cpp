// The system's secure store through QtKeychain (the Secret Service on Linux, the credential store
// on Windows).
#include "platform/SecureStore.h"

#include "util/TimeLimit.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace quillmar {

namespace {

const QString kService = QStringLiteral("Quillmar");

// What a finished job said, taken in the job's own finished signal (the job deletes itself
// right after it).
struct Outcome {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString message;
    QString text;
    DoneSignal signal;
};

QCoro::Task<std::shared_ptr<Outcome>> runJob(QKeychain::Job *job)
{
    auto outcome = std::make_shared<Outcome>();
    // QtKeychain's plain-file fallback stays off (its default): a secret never lands in a file.
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finished) {
        outcome->error = finished->error();
        outcome->message = finished->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            outcome->text = read->textData();
        outcome->done = true;
        Q_EMIT outcome->signal.done();
    });
    job->start();
    if (!outcome->done)
        co_await qCoro(&outcome->signal, &DoneSignal::done);
    co_return outcome;
}

SecureStoreError errorOf(const Outcome &outcome)
{
    const QString message = outcome.message.isEmpty() ? QStringLiteral("error %1").arg(int(outcome.error))
                                                      : outcome.message;
    switch (outcome.error) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        return SecureStoreError(SecureStoreError::Kind::Failed, message);
    default:
        // No backend, and on Linux every failure to reach the Secret Service over D-Bus (no
        // session bus, no service registered), which QtKeychain reports as OtherError.
        return SecureStoreError(SecureStoreError::Kind::Unavailable, message);
    }
}

class KeychainStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(key);
        const auto outcome = co_await runJob(job);
        if (outcome->error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (outcome->error != QKeychain::NoError)
            throw errorOf(*outcome);
        co_return outcome->text;
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setKey(key);
        job->setTextData(value);
        const auto outcome = co_await runJob(job);
        if (outcome->error != QKeychain::NoError)
            throw errorOf(*outcome);
    }

    QCoro::Task<> remove(QString key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(key);
        const auto outcome = co_await runJob(job);
        if (outcome->error != QKeychain::NoError && outcome->error != QKeychain::EntryNotFound)
            throw errorOf(*outcome);
    }
};

} // namespace

std::shared_ptr<SecureStore> systemSecureStore()
{
    return std::make_shared<KeychainStore>();
}

} // namespace quillmar
