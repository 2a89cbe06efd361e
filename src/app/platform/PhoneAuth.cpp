#include "platform/PhoneAuth.h"

#include <map>
#include <memory>

namespace quillmar {

namespace {

[[noreturn]] void unsupported(const char *operation)
{
    throw UnsupportedOperation(std::string("Not available in this build: ") + operation);
}

} // namespace

PhoneAuth &PhoneAuth::forSlot(const QString &slot)
{
    static std::map<QString, std::unique_ptr<PhoneAuth>> facades;
    auto &facade = facades[slot];
    if (!facade)
        facade = std::make_unique<PhoneAuth>();
    return *facade;
}

QCoro::Task<> PhoneAuth::signOut()
{
    // Nobody is ever signed in here.
    co_return;
}

QCoro::Task<> PhoneAuth::signInWithEmailAndPassword(QString, QString)
{
    unsupported("signInWithEmailAndPassword");
    co_return;
}

QCoro::Task<> PhoneAuth::createUserWithEmailAndPassword(QString, QString)
{
    unsupported("createUserWithEmailAndPassword");
    co_return;
}

QCoro::Task<> PhoneAuth::sendPasswordResetEmail(QString)
{
    unsupported("sendPasswordResetEmail");
    co_return;
}

QCoro::Task<> PhoneAuth::signInWithCustomToken(QString)
{
    unsupported("signInWithCustomToken");
    co_return;
}

} // namespace quillmar
