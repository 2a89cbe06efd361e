#pragma once
// A secure store in memory for tests: values by key, with switches that make it refuse, act as
// missing, or never answer. Counts the calls it got.

#include "platform/SecureStore.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace quillmar::test {

class FakeSecureStore : public QObject, public SecureStore {
    Q_OBJECT
public:
    enum class Mode {
        Working,
        Refusing,   // every call fails as Failed
        Missing,    // every call fails as Unavailable (no store on the machine)
        Stalled,    // no call ever answers
    };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    Mode mode = Mode::Working;
    bool refuseWrites = false; // only writes fail (as Failed)
    QMap<QString, QString> values;
    int calls = 0;

Q_SIGNALS:
    void neverEmitted();

private:
    QCoro::Task<> answer();
};

} // namespace quillmar::test
