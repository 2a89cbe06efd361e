#pragma once
// Work nobody waits for. A dropped QCoro::Task keeps running but swallows its exception, so such
// work is always started through startDetached, which hands any failure to the error reporter as
// an asynchronous one ("async"), its printed line naming the work by `where`.

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

void startDetached(QCoro::Task<> task, QString where);

template<typename T>
void startDetached(QCoro::Task<T> task, QString where)
{
    startDetached([](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)),
                  std::move(where));
}

} // namespace quillmar
