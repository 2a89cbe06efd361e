#pragma once
// The saved accounts (up to three, in the slots "[DEFAULT]", "account2" and "account3") and the
// authentication object of each. Only what the request pipeline needs lives here so far: which
// slot is current, and the sign-in facade of a slot.

#include <QObject>
#include <QString>

namespace quillmar {

class Auth;

class Accounts : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultSlot = QStringLiteral("[DEFAULT]");

    explicit Accounts(QObject *parent = nullptr);

    const QString &currentSlot() const { return m_currentSlot; }
    void setCurrentSlot(const QString &slot);

    // The authentication object of the current account: on the desktop its desktop sign-in
    // facade, elsewhere the phone sign-in provider of its slot. Never fails.
    Auth &auth() const;
    static Auth &authFor(const QString &slot);

Q_SIGNALS:
    void changed();

private:
    QString m_currentSlot = kDefaultSlot;
};

} // namespace quillmar
