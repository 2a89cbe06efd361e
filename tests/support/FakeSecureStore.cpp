/*
 * Every operation awaits answer() first, which counts the call and applies the mode. When that
 * throws or stalls, the map is not touched.
 */
#include "support/FakeSecureStore.h"

#include <QCoro/QCoroSignal>

namespace quillmar::test {

QCoro::Task<> FakeSecureStore::answer()
{
    ++calls;
    switch (mode) {
    case Mode::Working:
        co_return;
    case Mode::Refusing:
        throw SecureStoreError(SecureStoreError::Kind::Failed, QStringLiteral("refused by the test"));
    case Mode::Missing:
        throw SecureStoreError(SecureStoreError::Kind::Unavailable, QStringLiteral("no secure store in this test"));
    case Mode::Stalled:
        co_await qCoro(this, &FakeSecureStore::neverEmitted);
        co_return;
    }
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    co_await answer();
    // Checked apart from the lookup, so a stored empty string stays distinct from a missing key.
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> FakeSecureStore::write(QString key, QString value)
{
    co_await answer();
    // Comes after answer(), so the mode's own error wins. A refused write is still counted and the
    // old value stays.
    if (refuseWrites)
        throw SecureStoreError(SecureStoreError::Kind::Failed, QStringLiteral("write refused by the test"));
    values.insert(key, value);
}

QCoro::Task<> FakeSecureStore::remove(QString key)
{
    co_await answer();
    values.remove(key);
}

} // namespace quillmar::test
