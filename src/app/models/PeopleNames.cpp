/*
 * Keeps one process-wide map from user id to contact name, which is read by id and replaced as a
 * whole.
 */
#include "models/PeopleNames.h"

namespace quillmar {

PeopleNames &PeopleNames::changes()
{
    static PeopleNames *instance = new PeopleNames; // lives for the process, like the map it guards
    return *instance;
}

std::optional<QString> PeopleNames::of(qint64 userId)
{
    const auto &names = changes().m_names;
    const auto found = names.constFind(userId);
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

void PeopleNames::publish(QHash<qint64, QString> names)
{
    PeopleNames &self = changes();
    if (self.m_names == names)
        return;
    self.m_names = std::move(names);
    // Emitted after the map is replaced, so a listener that calls of() already gets the new names.
    Q_EMIT self.changed();
}

void PeopleNames::clear()
{
    publish({});
}

} // namespace quillmar
