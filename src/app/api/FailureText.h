#pragma once
// The words of a failed operation: "Couldn't <verb> (code)", or the service's own words when it
// gave some. One place, so every failure reads alike.

#include "api/ApiException.h"

#include <QString>

namespace quillmar {

// "Couldn't <verb> (<code>)" followed by `after` (such as "." or ". Trying again…").
QString codedFailureText(const QString &verb, const QString &code, const QString &after = {});

// The service's detail when it gave a non-empty one, else "Couldn't <verb> (<code>)" + `after`.
QString failureText(const ApiException &error, const QString &verb, const QString &after = {});

// "Couldn't <verb>. Check your connection.": the operation got no answer.
QString unreachedFailureText(const QString &verb);

} // namespace quillmar
