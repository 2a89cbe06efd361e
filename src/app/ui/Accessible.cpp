/*
 * Answers accessibility queries about the kit's widgets. Once installed, kitFactory is asked by Qt
 * for an interface to an object; it takes the role from kitRole() and wraps the widget in a
 * KitInterface, or returns null so that Qt uses its own. Painted items are no QObjects, so
 * KitInterface makes an ItemInterface per index on demand and keeps it registered until it is
 * destroyed itself. Neither class stores item data: both call accessibleItems() on the widget for
 * their answers.
 */
#include "ui/Accessible.h"

#include "ui/Bars.h"
#include "ui/BottomSheet.h"
#include "ui/Badge.h"
#include "ui/Button.h"
#include "ui/Choice.h"
#include "ui/Dialog.h"
#include "ui/FadingLabel.h"
#include "ui/ListRow.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Progress.h"
#include "ui/Slider.h"
#include "ui/SnackBar.h"
#include "ui/Surface.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace quillmar::ui {

namespace {

// A painted item as a child of its widget's interface. It reads the item anew on every question,
// so it stays right as the widget repaints; an item gone (the list grew shorter) answers empty.
class ItemInterface final : public QAccessibleInterface {
public:
    ItemInterface(QWidget *owner, int index) : m_owner(owner), m_index(index) {}

    // Depends on the widget alone, not on the index: an item past the end of a shortened list
    // still counts as valid and answers with default values.
    bool isValid() const override { return m_owner && !m_owner->isHidden(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        // The handle belongs to the top-level widget and is null until that window exists
        // natively.
        return m_owner ? m_owner->window()->windowHandle() : nullptr;
    }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const AccessibleItem item = this->item();
        if (t == QAccessible::Name)
            return item.name;
        if (t == QAccessible::Description)
            return item.description;
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // One snapshot serves both the emptiness test and the geometry, so the two speak of the
        // same state.
        const AccessibleItem item = this->item();
        if (!m_owner || item.rect.isEmpty())
            return {};
        // Clients expect screen coordinates: an item at (0, 48) in a widget whose corner is at
        // (100, 200) on screen is reported at (100, 248).
        return QRect(m_owner->mapToGlobal(item.rect.topLeft()), item.rect.size());
    }
    QAccessible::Role role() const override { return item().role; }
    QAccessible::State state() const override
    {
        const AccessibleItem item = this->item();
        QAccessible::State state;
        // The order of the tests matters: a destroyed widget is caught before isVisible() is
        // called on it. The empty rect of an item that is gone makes it invisible too.
        state.invisible = !m_owner || !m_owner->isVisible() || item.rect.isEmpty();
        state.selectable = true;
        state.selected = item.selected;
        state.focusable = true;
        state.focused = item.focused;
        return state;
    }

private:
    AccessibleItem item() const
    {
        // AccessibleItems is no QObject and no base of QWidget, so only a dynamic_cast can cross
        // from one to the other. A null owner gives null here as well.
        const auto *items = dynamic_cast<const AccessibleItems *>(m_owner.data());
        if (!items)
            return {};
        const std::vector<AccessibleItem> all = items->accessibleItems();
        // With three items left, index 2 is read and index 3 yields a default item with an empty
        // name and rect.
        return m_index < int(all.size()) ? all[std::size_t(m_index)] : AccessibleItem{};
    }

    // Turns null when the widget is destroyed, which may happen while a client still holds this
    // interface.
    QPointer<QWidget> m_owner;
    int m_index;
};

// A widget of the kit: its role, its name (the accessible name the widget set, which is its
// visible text or the label it was given), its check state, and its painted items after its
// child widgets.
class KitInterface final : public QAccessibleWidget {
public:
    KitInterface(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    ~KitInterface() override
    {
        // Past the application's end the registry is going away and deletes every item itself.
        if (!QCoreApplication::instance())
            return;
        // The items were registered under ids, so they leave through the registry, which deletes
        // them too; a plain delete would leave ids pointing at freed objects.
        for (QAccessibleInterface *item : m_items)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }

    QString text(QAccessible::Text t) const override
    {
        // Qt's answer comes first, so a name set on the card itself wins over one found in its
        // content. Of the direct children, the first with a name is used.
        QString said = QAccessibleWidget::text(t);
        // A card or sheet is named by its content (an alert's title, say).
        if (t == QAccessible::Name && said.isEmpty() && role() == QAccessible::Dialog)
            for (const QWidget *content : widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (!content->accessibleName().isEmpty())
                    return content->accessibleName();
        return said;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A Checkable always reports a check state; among chips only the filter kind does, with
        // its selection as the state.
        if (const auto *checkable = qobject_cast<const Checkable *>(widget())) {
            state.checkable = true;
            state.checked = checkable->isChecked();
        } else if (const auto *chip = qobject_cast<const Chip *>(widget()); chip && chip->kind() == Chip::Kind::Filter) {
            state.checkable = true;
            state.checked = chip->isSelected();
        }
        if (role() == QAccessible::Dialog)
            state.modal = true;
        return state;
    }

    // Indices run through the child widgets first, then the painted items: with 2 widgets and 3
    // items, children 0 and 1 are widgets and 2 to 4 are items. child(), indexOfChild() and
    // childAt() all rely on this split.
    int childCount() const override { return QAccessibleWidget::childCount() + itemCount(); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int item = index - widgets;
        if (item >= itemCount())
            return nullptr;
        // Fills up to the wanted item so that the position in m_items equals the item's index:
        // asking first for item 2 makes 0, 1 and 2. Interfaces beyond a shortened list stay here
        // and serve again when it grows.
        while (int(m_items.size()) <= item) {
            auto *made = new ItemInterface(widget(), int(m_items.size()));
            QAccessible::registerAccessibleInterface(made);
            m_items.push_back(made);
        }
        return m_items[std::size_t(item)];
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A known interface whose item is now past the end gives -1, in line with childCount().
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == child)
                return int(i) < itemCount() ? QAccessibleWidget::childCount() + int(i) : -1;
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Walks backwards, so where items overlap the later one is found, and items are tried
        // before child widgets. Both the point and rect() are in screen coordinates.
        for (int i = itemCount() - 1; i >= 0; --i) {
            QAccessibleInterface *item = child(QAccessibleWidget::childCount() + i);
            if (item && item->rect().contains(x, y))
                return item;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    int itemCount() const
    {
        // Counts a freshly built list, so the number follows the widget without any change notice.
        const auto *items = dynamic_cast<const AccessibleItems *>(widget());
        return items ? int(items->accessibleItems().size()) : 0;
    }

    // Mutable because the const child() fills it. Raw pointers, because deletion goes through the
    // accessibility registry.
    mutable std::vector<QAccessibleInterface *> m_items;
};

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QAccessible::Role role = kitRole(widget);
    // kitRole() already answers List for an otherwise unknown widget with painted items, so the
    // cast only matters where setAccessibleRole() gave such a widget Client: its items must stay
    // reachable.
    if (role == QAccessible::Client && !dynamic_cast<AccessibleItems *>(widget))
        return nullptr; // Qt's own interface (text fields, plain widgets)
    return new KitInterface(widget, role);
}

} // namespace

namespace {
// The dynamic property that carries a role from setAccessibleRole() to kitRole(); it lives and
// dies with the widget.
constexpr const char *kRoleProperty = "quillmarAccessibleRole";
} // namespace

AccessibleItems::AccessibleItems()
{
    installAccessibility();
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installAccessibility();
    // Set this before a client first asks about the widget: KitInterface takes its role once, in
    // its constructor.
    widget->setProperty(kRoleProperty, int(role));
}

// The first match wins, so the order of the tests is part of the result. A TabBar is both a
// ChoiceRow and an AccessibleItems; it becomes a PageTabList rather than a List because the
// ChoiceRow test comes first.
QAccessible::Role kitRole(const QWidget *widget)
{
    // An explicitly given role beats the type tests below; an invalid variant means that none was
    // set.
    if (const QVariant given = widget->property(kRoleProperty); given.isValid())
        return QAccessible::Role(given.toInt());
    if (qobject_cast<const Checkbox *>(widget) || qobject_cast<const Switch *>(widget))
        return QAccessible::CheckBox;
    if (qobject_cast<const Radio *>(widget))
        return QAccessible::RadioButton;
    if (qobject_cast<const ListRow *>(widget))
        return QAccessible::ListItem;
    if (qobject_cast<const Control *>(widget)) // buttons, chips, pressable surfaces
        return QAccessible::Button;
    if (qobject_cast<const ListView *>(widget))
        return QAccessible::List;
    if (qobject_cast<const ChoiceRow *>(widget))
        return QAccessible::PageTabList;
    if (qobject_cast<const SegmentedChoice *>(widget))
        return QAccessible::Grouping;
    if (qobject_cast<const DialogCard *>(widget) || qobject_cast<const BottomSheet *>(widget))
        return QAccessible::Dialog;
    if (qobject_cast<const PopupMenu *>(widget))
        return QAccessible::PopupMenu;
    if (qobject_cast<const AppBar *>(widget))
        return QAccessible::ToolBar;
    if (qobject_cast<const Text *>(widget) || qobject_cast<const Badge *>(widget)
        || qobject_cast<const FadingLabel *>(widget))
        return QAccessible::StaticText;
    if (qobject_cast<const SnackBarHost *>(widget))
        return QAccessible::AlertMessage;
    if (qobject_cast<const Progress *>(widget))
        return QAccessible::ProgressBar;
    if (qobject_cast<const Slider *>(widget))
        return QAccessible::Slider;
    if (qobject_cast<const Tooltip *>(widget))
        return QAccessible::ToolTip;
    if (dynamic_cast<const AccessibleItems *>(widget)) // a painted grid or list of its own
        return QAccessible::List;
    return QAccessible::Client;
}

void installAccessibility()
{
    // A local static runs its initialiser on the first call only, so the many constructors that
    // call this merely pay for a check.
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    (void)installed;
}

} // namespace quillmar::ui
