#include "platform/DesktopAuth.h"

#include <map>

namespace quillmar {

namespace {

class StoredTokenUser final : public AuthUser {
public:
    explicit StoredTokenUser(QString token) : m_token(std::move(token)) {}
    QCoro::Task<QString> getIdToken(bool) override { co_return m_token; }

private:
    const QString m_token;
};

} // namespace

DesktopAuth::DesktopAuth(QString slot) : m_slot(std::move(slot)) {}

DesktopAuth &DesktopAuth::forSlot(const QString &slot)
{
    static std::map<QString, std::unique_ptr<DesktopAuth>> facades;
    auto &facade = facades[slot];
    if (!facade)
        facade.reset(new DesktopAuth(slot));
    return *facade;
}

std::shared_ptr<AuthUser> DesktopAuth::currentUser() const
{
    return m_user;
}

void DesktopAuth::setStoredToken(std::optional<QString> token)
{
    if (token && !token->isEmpty())
        m_user = std::make_shared<StoredTokenUser>(std::move(*token));
    else
        m_user.reset();
}

} // namespace quillmar
