#pragma once
// Pressing a widget as a user's press would reach it: scrolled into view first, then clicked
// only where a real press lands on it. A widget that lets presses fall through, or one covered by
// another, fails the test instead of being clicked from behind.

#include "support/RunTask.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace quillmar::test {

inline void clickAsUser(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
{
    ASSERT_NE(widget, nullptr);
    // A user presses once the page has come to rest.
    const QPointer<QWidget> held(widget);
    waitUntil(
        [&] {
            if (!held)
                return true;
            for (ui::Navigator *navigator = ui::Navigator::of(widget); navigator;
                 navigator = navigator->parentWidget() ? ui::Navigator::of(navigator->parentWidget()) : nullptr)
                if (navigator->isTransitioning())
                    return false;
            return true;
        },
        std::chrono::seconds(3));
    ASSERT_TRUE(held) << "the widget was replaced before it could be pressed";
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(widget, 0, 0);
            break;
        }
    QApplication::processEvents();
    QWidget *window = widget->window();
    const QPoint spot = widget->mapTo(window, widget->rect().center());
    QWidget *hit = window->childAt(spot);
    std::string reached = hit ? std::string() : std::string("nothing");
    for (QWidget *at = hit; at && at != window; at = at->parentWidget())
        reached += std::string(at == hit ? "" : " in ") + at->metaObject()->className() + " "
            + at->objectName().toStdString();
    EXPECT_TRUE(!window->rect().contains(spot) || (hit && (hit == widget || widget->isAncestorOf(hit))))
        << "a press on " << widget->metaObject()->className() << " " << widget->objectName().toStdString()
        << " reaches " << reached;
    QTest::mouseClick(widget, button, {}, widget->rect().center());
}

} // namespace quillmar::test
