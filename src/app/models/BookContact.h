#pragma once
// An address-book entry that is not on the service, offered for an invitation.

#include <QJsonObject>
#include <QString>

namespace quillmar {

struct BookContact {
    QString name;
    QString phone;

    QJsonObject toJson() const;

    bool operator==(const BookContact &) const = default;
};

} // namespace quillmar
