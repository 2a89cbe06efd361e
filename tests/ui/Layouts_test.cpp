// Emptying a layout: every item goes, nested layouts included, and the widgets go at once or at
// the next turn (hidden first when asked).
#include "ui/Layouts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;

// Empties the same small layout under each way of dropping widgets, and checks what is gone at
// once and what only after the turn. The layout holds a widget, a spacing and a nested line with a
// second widget and a stretch. QPointers watch the objects because they turn null on deletion.
TEST(ClearLayout, TakesEveryItemAndDropsTheWidgetsAsAsked)
{
    struct Case {
        const char *name;
        Dropped dropped;
        bool goneAtOnce;
        bool hiddenAtOnce;
    };
    const Case cases[] = {
        {"now", Dropped::now, true, true},
        {"later", Dropped::later, false, false},
        {"hidden, later", Dropped::hiddenLater, false, true},
    };
    for (const Case &c : cases) {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        QPointer<QWidget> top = new QWidget;
        column->addWidget(top);
        column->addSpacing(12);
        auto *line = new QHBoxLayout;
        QPointer<QWidget> nested = new QWidget;
        line->addWidget(nested);
        line->addStretch();
        column->addLayout(line);
        QPointer<QLayout> inner = line;
        host.show();

        clearLayout(column, c.dropped);
        EXPECT_EQ(column->count(), 0) << c.name;
        EXPECT_TRUE(inner.isNull()) << c.name << ": the nested layout is deleted";
        for (const QPointer<QWidget> &widget : {top, nested}) {
            EXPECT_EQ(widget.isNull(), c.goneAtOnce) << c.name;
            // With Dropped::now both pointers are already null, so only surviving widgets are
            // asked whether they show.
            if (widget) {
                EXPECT_EQ(!widget->isVisible(), c.hiddenAtOnce) << c.name;
            }
        }
        // No event loop runs here, so the pending deletions have to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(top.isNull() && nested.isNull()) << c.name << ": every widget is gone after the turn";
    }
}
