#pragma once
// What the console's views share: the text of a refused request and emptying a view's layout
// before it is built again.

#include <QString>

class QLayout;

namespace quillmar {

class ApiException;

namespace staff {

// The service's detail text, else its error code.
QString failureOf(const ApiException &error);
// Takes every item out of `layout` (nested layouts too); their widgets go at the next turn.
void clearLayout(QLayout *layout);

} // namespace staff

} // namespace quillmar
