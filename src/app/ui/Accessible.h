#pragma once
// What a screen reader (or any other accessibility client) reads of the kit: each control's role
// (push button, check box, radio button, page tab, list, list item, dialog, label) and name (its
// visible text or the label it was given), and the items of widgets that paint them themselves
// (list rows, tabs, emoji cells) as children with their text and place on screen.
//
// Nothing here runs unless an accessibility client asks: Qt calls the factory only once its
// accessibility is active (on Linux, when the AT-SPI bridge is switched on).

#include <QAccessible>
#include <QRect>
#include <QString>

#include <vector>

class QWidget;

namespace quillmar::ui {

// One painted item: what it says, where it stands (in its widget's coordinates), what it is.
struct AccessibleItem {
    QString name;
    QString description;
    QRect rect;
    QAccessible::Role role = QAccessible::ListItem;
    bool selected = false;
    bool focused = false;
};

// A widget that paints its items itself hands them out through this, on screen ones only.
// Being one installs the kit's factory, so the widget is read so wherever it is used.
class AccessibleItems {
public:
    AccessibleItems();
    virtual ~AccessibleItems() = default;
    virtual std::vector<AccessibleItem> accessibleItems() const = 0;
};

// Installs the kit's factory (once; later calls do nothing). The kit's controls call it as they
// are made, so every program that shows them has it.
void installAccessibility();

// Gives a widget outside the kit a role of the kit's (a rail entry is a push button, say); its
// name is its accessible name.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// The role the kit gives a widget; Client (Qt's plain widget) for what the kit does not know.
QAccessible::Role kitRole(const QWidget *widget);

} // namespace quillmar::ui
