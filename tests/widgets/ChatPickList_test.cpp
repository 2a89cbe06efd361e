// The painted chat pick list: what a query shows and in which order, and ticks that keep the
// list's own order whatever is shown.
#include "widgets/ChatPickList.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar::widgets;

namespace {

QList<PickChat> chats()
{
    return {{1, "Bob Annan", std::nullopt, false},
            {2, "Anna Berg", QStringLiteral("anna"), false},
            {3, "Annabel", std::nullopt, false},
            {4, "Notes", std::nullopt, true}};
}

TEST(ChatPickList, AQueryShowsTheBestMatchesFirst)
{
    ChatPickList list(chats());
    list.resize(320, 400);
    struct Case {
        QString query;
        QList<qint64> shown;
    };
    const QList<Case> cases{
        {"", {1, 2, 3, 4}},
        {"   ", {1, 2, 3, 4}},
        {"@anna", {2, 3, 1}}, // the handle itself first, then names starting with it, then later words
        {"ann", {2, 3, 1}},
        {"berg", {2}},
        {"anabel", {3}}, // one letter off
        {"zzz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ((list.setQuery(c.query), list.shown()), c.shown) << c.query.toStdString();
}

TEST(ChatPickList, ClicksAndTheKeyboardTickRowsInTheListsOrder)
{
    ChatPickList list(chats());
    list.resize(320, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    int changes = 0;
    QObject::connect(&list, &ChatPickList::tickedChanged, [&] { ++changes; });
    list.setQuery("annabel");
    QTest::mouseClick(&list, Qt::LeftButton, {}, list.rowRect(0).center());
    list.setQuery("");
    QTest::mouseClick(&list, Qt::LeftButton, {}, list.rowRect(0).center());
    EXPECT_EQ(list.ticked(), (QList<qint64>{1, 3}));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(list.ticked(), (QList<qint64>{1, 2, 3}));
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(list.ticked(), (QList<qint64>{2, 3})) << "a second tick takes it off";
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(list.heightForWidth(320), 4 * ChatPickList::kRowHeight + 8);
}

} // namespace
