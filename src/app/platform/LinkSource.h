#pragma once
// Where links come from: the one that started the program, then a stream of later ones (on the
// desktop, LinkHandOff: the program's arguments and what a second copy hands over).

#include <QObject>
#include <QString>

#include <optional>

namespace quillmar {

class LinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<QString> initialLink() const = 0;

Q_SIGNALS:
    void linkArrived(const QString &link);
};

} // namespace quillmar
