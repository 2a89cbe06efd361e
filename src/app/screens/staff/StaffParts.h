#pragma once
// What the console's views share: the text of a refused request.

#include <QString>

namespace quillmar {

class ApiException;

namespace staff {

// The service's detail text, else its error code.
QString failureOf(const ApiException &error);

} // namespace staff

} // namespace quillmar
