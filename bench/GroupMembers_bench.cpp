// The members page of a group with 10,000 cached members beside a bare QListView over the same
// names filtered with QString::contains:
//   First paint  the page made, shown and painted over the cached members;
//   Keystroke    one search keystroke ("Person 12"): the matching rows listed and painted;
//   and the information page's first paint, whose members card lists them all too.
// The first paint also in this thread's CPU time, which a busy machine does not inflate.
// Target: both within 2x of the bare view. The debug test build runs this code unoptimised
// beside Qt's optimised library: a Release build gives the numbers that count.
//
//   quillmar_GroupMembers_bench
#include "BenchContacts.h"
#include "BenchServices.h"

#include "screens/groups/GroupInfoScreen.h"
#include "screens/groups/PeopleList.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"

#include "support/FakeService.h"

#include <QApplication>
#include <QJsonArray>
#include <QListView>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
constexpr qint64 kGroup = 3; // a group of the account
constexpr int kMembers = 10000;
constexpr int kRuns = 9;

QJsonArray memberList()
{
    QJsonArray list;
    list.append(QJsonObject{{"user", QJsonObject{{"id", kUser}, {"name", "Me"}}}, {"role", "owner"}});
    for (int i = 1; i < kMembers; ++i)
        list.append(QJsonObject{{"user", QJsonObject{{"id", 5000 + i}, {"name", QStringLiteral("Person %1").arg(i)},
                                                      {"username", QStringLiteral("person_%1").arg(i)}}},
                                {"role", i % 500 == 0 ? "admin" : "member"}});
    return list;
}

// The median of `runs` runs of `work` in this thread's CPU time: on a busy machine the wall clock
// also counts the time other processes held the CPU.
template<typename Work>
double medianCpuMs(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        times.push_back((end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Paints `widget` now, as a shown window would.
void paintNow(QWidget *widget)
{
    widget->repaint();
    QCoreApplication::processEvents();
}

void members(const QString &folder)
{
    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    const QJsonArray answer = memberList();
    service.on("GET", QStringLiteral("/v1/chats/%1/members").arg(kGroup), test::FakeReply::json(answer));
    buildAccount(kUser, accountChats());
    Services services(benchParts(folder));
    QObject owner;
    auto started = services.store().start(kUser, &owner);
    runUntil([&] { return services.store().chats().size() == kChats; });
    std::shared_ptr<ChatRoom> room = services.store().room(kGroup);
    auto fetch = room->members(true);
    runUntil([&] { return room->cachedMembers().has_value(); });

    QStringList names;
    for (const QJsonValue &member : answer)
        names.append(member.toObject().value("user").toObject().value("name").toString());

    std::unique_ptr<groups::GroupInfoScreen> page;
    const auto firstPaint = [&] {
        page = std::make_unique<groups::GroupInfoScreen>(services, kGroup, true);
        page->resize(480, 760);
        page->show();
        paintNow(page.get());
    };
    const double ours = medianMs(kRuns, firstPaint);
    const qsizetype listed = page->memberList()->people().rows().size();
    // Where the first paint goes: making the page, and showing and painting it.
    page.reset();
    const double made = medianMs(kRuns, [&] {
        page = std::make_unique<groups::GroupInfoScreen>(services, kGroup, true);
        page->resize(480, 760);
    });
    std::printf("  of which making the page %8.3f ms\n", made);
    page.reset();
    const double oursCpu = medianCpuMs(kRuns, firstPaint);
    QStringListModel model;
    std::unique_ptr<QListView> bareView;
    const auto bareFirstPaint = [&] {
        bareView = std::make_unique<QListView>();
        bareView->setUniformItemSizes(true);
        model.setStringList(names);
        bareView->setModel(&model);
        bareView->resize(480, 760);
        bareView->show();
        paintNow(bareView.get());
    };
    const double bare = medianMs(kRuns, bareFirstPaint);
    std::printf("First paint %8.3f ms   bare %8.3f ms   ratio %.2f   (%lld rows)\n", ours, bare, ours / bare, qlonglong(listed));
    const double bareCpu = medianCpuMs(kRuns, bareFirstPaint);
    std::printf("  in CPU time %8.3f ms   bare %8.3f ms   ratio %.2f\n", oursCpu, bareCpu, oursCpu / bareCpu);

    int round = 0;
    const double ourKey = medianMs(kRuns, [&] {
        page->searchFor(++round % 2 ? QStringLiteral("Person 12") : QStringLiteral("Person 1"));
        paintNow(page.get());
    });
    const double bareKey = medianMs(kRuns, [&] {
        const QString wanted = ++round % 2 ? QStringLiteral("person 12") : QStringLiteral("person 1");
        QStringList shown;
        for (const QString &name : std::as_const(names))
            if (name.contains(wanted, Qt::CaseInsensitive))
                shown.append(name);
        model.setStringList(shown);
        paintNow(bareView.get());
    });
    std::printf("Keystroke   %8.3f ms   bare %8.3f ms   ratio %.2f\n", ourKey, bareKey, ourKey / bareKey);
    page.reset();
    // The information page lists every member in its card as well, below the other cards.
    std::unique_ptr<groups::GroupInfoScreen> info;
    const double infoPaint = medianMs(kRuns, [&] {
        info = std::make_unique<groups::GroupInfoScreen>(services, kGroup, false);
        info->resize(480, 760);
        info->show();
        paintNow(info.get());
    });
    std::printf("Info page first paint %8.3f ms (%lld rows in its members card)\n", infoPaint,
                qlonglong(info->memberList()->people().rows().size()));
    info.reset();
    services.store().dispose();
    runUntil([&] { return !services.store().myId(); });
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    members(home.path());
    return 0;
}
