// What a screen reader reads of the kit: each control's role, name and check state, and the rows
// and tabs that lists and bars paint themselves, as children with their text and place.
#include "ui/Accessible.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Choice.h"
#include "ui/Dialog.h"
#include "ui/ListRow.h"
#include "ui/ListView.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPainter>
#include <QStringListModel>

#include <functional>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

QAccessibleInterface *reader(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

class FixedRows : public ListRowDelegate {
public:
    int rowHeight(const QModelIndex &, int) const override { return 40; }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ListRowState &) const override
    {
        painter.drawText(rect, index.data().toString());
    }
};

// The painted children of an interface: those after its child widgets.
QList<QAccessibleInterface *> paintedChildren(QAccessibleInterface *iface)
{
    QList<QAccessibleInterface *> items;
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface *child = iface->child(i); child && !child->object())
            items.append(child);
    return items;
}

} // namespace

TEST(Accessible, KitControlsHaveTheirRoleNameAndCheckState)
{
    QWidget window;
    struct Case {
        const char *what;
        std::function<QWidget *()> make;
        QAccessible::Role role;
        QString name;
    };
    const QList<Case> cases = {
        {"filled button", [&] { return new Button(Button::Kind::Filled, "Start messaging", &window); },
         QAccessible::Button, "Start messaging"},
        {"icon button", [&] { return new IconButton("send", "Send", &window); }, QAccessible::Button, "Send"},
        {"checkbox", [&] { return new Checkbox(&window); }, QAccessible::CheckBox, ""},
        {"switch", [&] { return new Switch(&window); }, QAccessible::CheckBox, ""},
        {"radio", [&] { return new Radio(&window); }, QAccessible::RadioButton, ""},
        {"filter chip", [&] { return new Chip(Chip::Kind::Filter, "Unread", &window); }, QAccessible::Button, "Unread"},
        {"list row", [&] { return new ListRow({.title = "Notifications", .subtitle = "On"}, &window); },
         QAccessible::ListItem, "Notifications"},
        {"text", [&] { return new Text("Chats", Text::Role::titleLarge, &window); }, QAccessible::StaticText, "Chats"},
        {"tab bar", [&] { return new TabBar({"All", "Unread"}, &window); }, QAccessible::PageTabList, ""},
        {"dialog", [&] { return new DialogCard(new AlertContent({.title = "Leave group?"}), &window); },
         QAccessible::Dialog, "Leave group?"},
    };
    for (const Case &c : cases) {
        QWidget *widget = c.make();
        QAccessibleInterface *iface = reader(widget);
        ASSERT_NE(iface, nullptr) << c.what;
        EXPECT_EQ(iface->role(), c.role) << c.what;
        if (!c.name.isEmpty()) {
            EXPECT_EQ(iface->text(QAccessible::Name), c.name) << c.what;
        }
    }

    // A check box says whether it is checked, as it changes.
    auto *box = new Checkbox(&window);
    EXPECT_TRUE(reader(box)->state().checkable);
    EXPECT_FALSE(reader(box)->state().checked);
    box->setChecked(true);
    EXPECT_TRUE(reader(box)->state().checked);

    // The text field's editor is Qt's own editable text, named by the field's label.
    auto *field = new TextField(&window);
    field->setLabel("Username");
    EXPECT_EQ(reader(field->lineEdit())->role(), QAccessible::EditableText);
    EXPECT_EQ(reader(field->lineEdit())->text(QAccessible::Name), "Username");
}

TEST(Accessible, PaintedRowsAndTabsAreChildrenWithTextStateAndPlace)
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines.append(QStringLiteral("Row %1").arg(i));
    QStringListModel model(lines);
    QWidget window;
    auto *list = new ListView(&window);
    list->setModel(&model);
    list->setDelegate(std::make_unique<FixedRows>());
    list->setGeometry(0, 48, 300, 200);
    auto *tabs = new TabBar({"All", "Unread", "Groups"}, &window);
    tabs->setGeometry(0, 0, 300, 48);
    window.resize(300, 248);
    window.show();
    QCoreApplication::processEvents();

    QAccessibleInterface *iface = reader(list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    // Without words of its own, a row says its model's accessible text; the list gives none here.
    QList<QAccessibleInterface *> rows = paintedChildren(iface);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0]->role(), QAccessible::ListItem);

    list->setRowSpeech([&](int row) { return ListView::RowSpeech{lines[row], QStringLiteral("line")}; });
    list->scrollToRow(50);
    rows = paintedChildren(iface);
    ASSERT_EQ(rows.size(), 5);
    const QRect onScreen(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->text(QAccessible::Name), lines[50 + i]);
        EXPECT_EQ(rows[i]->text(QAccessible::Description), "line");
        EXPECT_EQ(rows[i]->rect(), QRect(onScreen.left(), onScreen.top() + 40 * i, onScreen.width(), 40)) << i;
        EXPECT_FALSE(rows[i]->state().invisible);
        EXPECT_EQ(rows[i]->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(rows[i]), iface->childCount() - 5 + i);
    }
    // The keyboard's row is the selected one, and focused while the list has the focus.
    list->setCurrentRow(51);
    list->setFocus();
    EXPECT_TRUE(rows[1]->state().selected);
    EXPECT_FALSE(rows[0]->state().selected);
    // A point on a row finds it.
    EXPECT_EQ(iface->childAt(onScreen.left() + 10, onScreen.top() + 85), rows[2]);

    // A list grown shorter leaves no stale rows: only those on screen are children.
    model.setStringList({"Only"});
    lines = QStringList{"Only"};
    rows = paintedChildren(iface);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(QAccessible::Name), "Only");

    QList<QAccessibleInterface *> tabItems = paintedChildren(reader(tabs));
    ASSERT_EQ(tabItems.size(), 3);
    tabs->setCurrent(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabItems[i]->role(), QAccessible::PageTab);
        EXPECT_EQ(tabItems[i]->state().selected, i == 1) << i;
        EXPECT_TRUE(QRect(tabs->mapToGlobal(QPoint(0, 0)), tabs->size()).contains(tabItems[i]->rect().center()));
    }
    EXPECT_EQ(tabItems[2]->text(QAccessible::Name), "Groups");
}
