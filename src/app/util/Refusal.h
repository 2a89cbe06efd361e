#pragma once
// A failure whose text is for the user: a refusal of the service, or it could not be reached.
// Pages of the kit show the text without knowing where the failure came from (the service's
// ApiException is one).

#include <QString>

namespace quillmar {

class Refusal {
public:
    virtual ~Refusal() = default;
    // What the user reads about it.
    virtual QString userText() const = 0;
};

} // namespace quillmar
