#pragma once
// The names under which the signed-in user keeps people in their contacts, as the contacts
// service last published them. A process-wide lookup; bots are never published.

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace quillmar {

class PeopleNames : public QObject {
    Q_OBJECT
public:
    static std::optional<QString> of(qint64 userId);

    // Replaces the whole map; listeners hear of it only when it differs.
    static void publish(QHash<qint64, QString> names);
    static void clear();

    // Notifies (changed) whenever the published names change.
    static PeopleNames &changes();

Q_SIGNALS:
    void changed();

private:
    PeopleNames() = default;
    QHash<qint64, QString> m_names;
};

} // namespace quillmar
