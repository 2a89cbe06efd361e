#pragma once
// What the contacts benchmarks share: a made-up synced contact and a median timing.

#include "BenchAccount.h"

#include "models/SyncedContact.h"

#include <QElapsedTimer>
#include <QString>

#include <vector>

namespace quillmar::bench {

// Contact i: every other one is the peer of one of the account's private chats (ids 1001..).
inline SyncedContact contactNumber(int i)
{
    SyncedContact contact;
    contact.user.id = i % 2 == 0 ? 1001 + i : 100000 + i;
    contact.user.name = QStringLiteral("Contact %1").arg(i);
    contact.user.username = QStringLiteral("contact_%1").arg(i);
    contact.name = contact.user.name;
    contact.nickname = i % 5 == 0 ? QStringLiteral("Nick %1").arg(i) : QString();
    contact.phone = QStringLiteral("+49151%1").arg(i, 8, 10, QLatin1Char('0'));
    return contact;
}

// The median time of `runs` runs of `work`, in milliseconds.
template<typename Work>
double medianMs(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return median(times);
}

} // namespace quillmar::bench
