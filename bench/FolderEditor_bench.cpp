// The folder editor over 10,000 chats: one keystroke in its search field to the repainted list,
// beside a plain QListView whose QSortFilterProxyModel filters the same names (lower-cased
// display names of the same chats, matched as a fixed string without case). Each run types one
// more character of "person 12" (and the last run clears it) and waits for the synchronous
// repaint of the list's viewport.
// Target: within 2x. The debug test build runs this code unoptimised beside Qt's optimised
// library: a Release build gives the numbers that count.
//
//   quillmar_FolderEditor_bench
#include "BenchContacts.h"
#include "BenchServices.h"

#include "screens/settings/FolderEditScreen.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/ListView.h"

#include "support/FakeService.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <cstdio>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
const QString kTyped = QStringLiteral("person 12");

void keystrokes(const QString &folder)
{
    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    buildAccount(kUser, accountChats());
    Services services(benchParts(folder));
    QObject owner;
    auto started = services.store().start(kUser, &owner);
    runUntil([&] { return services.store().chats().size() == kChats; });

    FolderEditScreen editor(services, std::nullopt);
    editor.resize(480, 760);
    editor.show();
    idleFor(200);
    int step = 0;
    const auto nextText = [&] {
        step = step % (int(kTyped.size()) + 1) + 1;
        return step > kTyped.size() ? QString() : kTyped.left(step);
    };
    const double ours = medianMs(int(kTyped.size()) + 1, [&] {
        editor.searchField()->setText(nextText());
        editor.list()->viewport()->repaint();
    });
    const qsizetype shownOurs = editor.shown().size();

    QStringList names;
    for (const ChatPtr &chat : services.store().chats())
        names << chat->displayName().toLower();
    QStringListModel source(names);
    QSortFilterProxyModel filter;
    filter.setSourceModel(&source);
    filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView plain;
    plain.setUniformItemSizes(true);
    plain.setModel(&filter);
    plain.resize(480, 760);
    plain.show();
    QLineEdit field;
    QObject::connect(&field, &QLineEdit::textChanged, &filter,
                     [&filter](const QString &text) { filter.setFilterFixedString(text.trimmed()); });
    idleFor(200);
    step = 0;
    const double bare = medianMs(int(kTyped.size()) + 1, [&] {
        field.setText(nextText());
        plain.viewport()->repaint();
    });
    std::printf("Keystroke   %8.3f ms   bare %8.3f ms   ratio %.2f   (%lld and %lld shown at the end)\n", ours, bare,
                ours / bare, qlonglong(shownOurs), qlonglong(filter.rowCount()));
    services.store().dispose();
    runUntil([&] { return !services.store().myId(); });
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    keystrokes(home.path());
    return 0;
}
