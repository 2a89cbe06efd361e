#pragma once
// The sign-in provider as the API client sees it: an authentication object with an optional
// signed-in user, whose token goes into the "Authorization" header.

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>

namespace quillmar {

class AuthUser {
public:
    virtual ~AuthUser() = default;
    // The bearer token of this user; `refresh` asks for a freshly issued one where the provider can.
    virtual QCoro::Task<QString> getIdToken(bool refresh) = 0;
};

class Auth {
public:
    virtual ~Auth() = default;
    // The signed-in user, or null when nobody is signed in.
    virtual std::shared_ptr<AuthUser> currentUser() const = 0;
};

} // namespace quillmar
