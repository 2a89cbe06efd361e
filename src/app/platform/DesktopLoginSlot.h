#pragma once
// What the desktop sign-in needs of an account slot: a place to hand the login token it got.
// DesktopAuth is the one implementation; start-up hands the screens a DesktopLoginOf, so no
// screen sees how or where the token is kept.

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>

namespace quillmar {

class DesktopLoginSlot {
public:
    virtual ~DesktopLoginSlot() = default;
    // Holds the token at once, then keeps it and reports the signed-in user. Returns whether it
    // could be kept past this run (when not, the slot stays signed in until the program ends).
    virtual QCoro::Task<bool> signInWithToken(QString token) = 0;
};

// The desktop login of an account slot, as start-up hands it to the screens that sign in.
using DesktopLoginOf = std::function<DesktopLoginSlot &(const QString &slot)>;

} // namespace quillmar
