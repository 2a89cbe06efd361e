#include "platform/Auth.h"

namespace quillmar {

AuthError::AuthError(QString code, std::optional<QString> message)
    : std::runtime_error(("sign-in refused (" + code + ")").toStdString()),
      code(std::move(code)),
      message(std::move(message))
{
}

} // namespace quillmar
