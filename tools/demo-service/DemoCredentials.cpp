// The demo's credential settings: the login password (on, change, hint, off, the removal kept, the
// reset by an e-mailed code), the owner's code and the account's e-mail address. Every code the
// demo "e-mails" is the fixed demo code, which its start-up text names.
#include "DemoService.h"

#include <QJsonObject>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// An absent key, a null and a number all give nullopt, while an empty string comes back as a
// value. Callers can therefore tell a field that was left out from one sent blank.
std::optional<QString> textOf(const FakeRequest &request, const char *key)
{
    const QJsonValue value = request.json().toObject().value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

FakeReply missing(const char *key)
{
    return FakeReply::error(400, QStringLiteral("bad_request"),
                            QStringLiteral("\"") + QLatin1String(key) + QStringLiteral("\" is expected."));
}

} // namespace

std::optional<FakeReply> DemoService::credentialRoute(const FakeRequest &request)
{
    const QByteArray &method = request.method;
    const QString route = request.route();
    // The result is the refusal, not the success: nullopt means the code was right, and a filled
    // value is the reply to send back. It captures by reference, so it must not outlive this call.
    const auto codeChecked = [&]() -> std::optional<FakeReply> {
        const std::optional<QString> code = textOf(request, "code");
        if (!code)
            return missing("code");
        if (*code != kDemoCode)
            return FakeReply::error(400, QStringLiteral("wrong_code"), QStringLiteral("That code isn't right."));
        return std::nullopt;
    };
    const auto sentTo = [&] { return FakeReply::json(QJsonObject{{"sent_to", m_email.value_or(QString())}}); };

    // The checks run in the order presence, current password, length, hint, and the members are
    // written only after all of them pass. A refused request leaves the old password and hint in
    // force.
    if (method == "PUT" && route == QLatin1String("/v1/auth/password")) {
        const std::optional<QString> password = textOf(request, "password");
        const QString hint = textOf(request, "hint").value_or(QString());
        if (!password)
            return missing("password");
        const std::optional<QString> current = textOf(request, "current");
        // An empty optional is unequal to any string, so leaving out "current" is refused like a
        // wrong one while a password is on. With the password off, "current" is not compared.
        if (m_passwordOn && current != m_password)
            return FakeReply::error(403, QStringLiteral("wrong_password"));
        // The size counts UTF-16 units: "abcde" (5) is refused and "abcdef" (6) passes.
        if (password->size() < 6)
            return FakeReply::error(400, QStringLiteral("too_short"), QStringLiteral("Use at least 6 characters."));
        // The whole password has to appear in the hint, in any letter case. For "sunset1" the hint
        // "my SUNSET1 trip" is refused, but "sunset" passes.
        if (!hint.isEmpty() && hint.contains(*password, Qt::CaseInsensitive))
            return FakeReply::error(400, QStringLiteral("hint_gives_it_away"));
        // This must run before m_passwordOn is set, or the condition could not hold. The five days
        // start when the password goes from off to on; changing an existing password keeps the
        // earlier date.
        if (!m_passwordOn)
            m_ownerReadyAt = QDateTime::currentDateTimeUtc().addDays(5);
        m_passwordOn = true;
        m_password = *password;
        m_hint = hint;
        m_options.say(current ? QStringLiteral("Login password changed") : QStringLiteral("Login password turned on"));
        return FakeReply::json(passwordState());
    }
    if (method == "POST" && route == QLatin1String("/v1/auth/password/off")) {
        if (!m_passwordOn || textOf(request, "current") != m_password)
            return FakeReply::error(403, QStringLiteral("wrong_password"));
        // m_password and m_hint keep their old values, so code that compares the password has to
        // look at m_passwordOn first, as ownerProven does.
        m_passwordOn = false;
        m_resetAt.reset();
        m_options.say(QStringLiteral("Login password turned off"));
        return FakeReply::json(passwordState());
    }
    // Clearing a removal date that isn't set does nothing, so a repeated call gets the same
    // answer.
    if (method == "POST" && route == QLatin1String("/v1/auth/password/keep")) {
        m_resetAt.reset();
        m_options.say(QStringLiteral("The login password's removal was stopped"));
        return FakeReply::json(passwordState());
    }
    // The three sending routes share one block because no code is generated or stored: the later
    // check compares with the fixed code. The address must be tested first, since the message
    // dereferences m_email.
    if (method == "POST" && (route == QLatin1String("/v1/auth/password/forgot/email")
                             || route == QLatin1String("/v1/auth/owner-code") || route == QLatin1String("/v1/auth/email/code"))) {
        if (!m_email)
            return FakeReply::error(400, QStringLiteral("no_email"), QStringLiteral("This account has no email."));
        m_options.say(QStringLiteral("A code went to ") + *m_email + QStringLiteral(" (it is ") + kDemoCode
                      + QStringLiteral(")"));
        return sentTo();
    }
    if (method == "POST" && (route == QLatin1String("/v1/auth/password/forgot/email/confirm")
                             || route == QLatin1String("/v1/auth/email/verify"))) {
        if (std::optional<FakeReply> refused = codeChecked())
            return refused;
        // Of the two routes in this block only the e-mail one ends in "verify", and it finishes
        // here without changing anything. The forgotten-password route goes on to allow a reset.
        if (route.endsWith(QLatin1String("verify")))
            return FakeReply::json(QJsonObject{});
        m_resetAllowed = true;
        return FakeReply::json(passwordState());
    }
    // The prefix matches both the plain reset route and the one ending in "/off". Both depend on
    // m_resetAllowed, which a confirmed code sets in the block above.
    if (method == "POST" && route.startsWith(QLatin1String("/v1/auth/password/reset"))) {
        if (!m_resetAllowed)
            return FakeReply::error(403, QStringLiteral("code_needed_here"));
        m_resetAllowed = false;
        m_resetAt.reset();
        // Removal returns before "password" is read, so it needs no such field.
        if (route.endsWith(QLatin1String("/off"))) {
            m_passwordOn = false;
            m_options.say(QStringLiteral("Login password removed"));
            return FakeReply::json(passwordState());
        }
        const std::optional<QString> password = textOf(request, "password");
        if (!password)
            return missing("password");
        const QString hint = textOf(request, "hint").value_or(QString());
        if (!hint.isEmpty() && hint.contains(*password, Qt::CaseInsensitive))
            return FakeReply::error(400, QStringLiteral("hint_gives_it_away"));
        m_password = *password;
        m_hint = hint;
        m_passwordOn = true;
        m_options.say(QStringLiteral("A new login password was set"));
        return FakeReply::json(passwordState());
    }
    if (method == "POST" && route == QLatin1String("/v1/auth/email/new/start")) {
        const std::optional<QString> email = textOf(request, "email");
        if (!email)
            return missing("email");
        if (m_email && email->compare(*m_email, Qt::CaseInsensitive) == 0)
            return FakeReply::error(400, QStringLiteral("same_email"));
        // The new address waits here while m_email stays in use until the code is verified. A
        // second start replaces the waiting address.
        m_pendingEmail = email->trimmed();
        m_options.say(QStringLiteral("A code went to ") + *m_pendingEmail + QStringLiteral(" (it is ") + kDemoCode
                      + QStringLiteral(")"));
        return FakeReply::json(QJsonObject{{"sent_to", *m_pendingEmail}});
    }
    if (method == "POST" && route == QLatin1String("/v1/auth/email/new/verify")) {
        if (std::optional<FakeReply> refused = codeChecked())
            return refused;
        if (!m_pendingEmail)
            return FakeReply::error(400, QStringLiteral("no_code_sent"));
        // The copy has to come before the reset. Afterwards nothing is pending, so sending the
        // same code again gets "no_code_sent".
        m_email = m_pendingEmail;
        m_pendingEmail.reset();
        m_options.say(QStringLiteral("The account's email is now ") + *m_email);
        return FakeReply::json(stagedMe());
    }
    if (method == "DELETE" && route == QLatin1String("/v1/auth/email")) {
        // From here on the routes that send a code to the account's address answer "no_email",
        // until a new address is verified.
        m_email.reset();
        m_options.say(QStringLiteral("The account's email was removed"));
        return FakeReply::json(stagedMe());
    }
    // An empty result means that no credential route matched, which differs from an error reply.
    return std::nullopt;
}

} // namespace quillmar::demo
