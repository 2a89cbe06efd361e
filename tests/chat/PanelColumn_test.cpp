// The scrolling column the composer's panels are built on, and how their rows leave at a rebuild:
// hidden at once, deleted only once the event that led to the rebuild is over.
#include "screens/chat/composer/PanelColumn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar::chat;

// The owner sits on the stack and the scroll area is its child, so nothing the panel makes needs
// deleting by hand.
TEST(PanelColumn, AFramelessVerticalScrollAroundAColumnThatPaintsNothing)
{
    QWidget owner;
    const PanelColumn panel = makePanelColumn(&owner, QMargins(4, 4, 4, 6));
    ASSERT_NE(panel.scroll, nullptr);
    ASSERT_NE(panel.inner, nullptr);
    ASSERT_NE(panel.column, nullptr);
    EXPECT_EQ(panel.scroll->parentWidget(), &owner);
    EXPECT_EQ(panel.scroll->widget(), panel.inner);
    EXPECT_EQ(panel.inner->layout(), panel.column);
    EXPECT_EQ(panel.scroll->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(panel.scroll->widgetResizable());
    EXPECT_EQ(panel.scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Only "always off" is ruled out, so that a column taller than the panel can still be
    // scrolled.
    EXPECT_NE(panel.scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget turns the widget's background filling on, so it has to be cleared
    // after that call for the panel behind to show through.
    EXPECT_FALSE(panel.scroll->viewport()->autoFillBackground());
    EXPECT_FALSE(panel.inner->autoFillBackground());
    EXPECT_EQ(panel.column->contentsMargins(), QMargins(4, 4, 4, 6));
    EXPECT_EQ(panel.column->spacing(), 0);

    // Rows added to the column show inside the scroll area.
    auto *row = new QWidget;
    row->setFixedHeight(40);
    panel.column->addWidget(row);
    EXPECT_TRUE(panel.inner->isAncestorOf(row));
    EXPECT_TRUE(panel.scroll->isAncestorOf(row));
}

TEST(PanelColumn, RetiredRowsHideAtOnceAndGoAfterTheirEvent)
{
    QWidget owner;
    const PanelColumn panel = makePanelColumn(&owner, QMargins());
    QList<QWidget *> rows;
    QList<QPointer<QWidget>> watched;
    for (int i = 0; i < 3; ++i) {
        auto *row = new QWidget(panel.inner);
        panel.column->addWidget(row);
        rows << row;
        // A QPointer turns null when its widget is deleted, so it can be asked after the deletion,
        // where a raw pointer could not.
        watched << row;
    }
    // A child counts as visible only while its parents are shown; without this the later check for
    // hidden rows would prove nothing.
    owner.show();
    for (QWidget *row : std::as_const(rows))
        ASSERT_TRUE(row->isVisible());

    retireRows(rows);
    EXPECT_TRUE(rows.isEmpty());
    for (const QPointer<QWidget> &row : std::as_const(watched)) {
        ASSERT_FALSE(row.isNull()) << "a row went while its event may still be running";
        EXPECT_FALSE(row->isVisible());
    }

    // Naming the event type delivers the pending deletions here, without going back to an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget> &row : std::as_const(watched))
        EXPECT_TRUE(row.isNull());
    // A deleted widget takes its layout item with it.
    EXPECT_EQ(panel.column->count(), 0);
}
