#pragma once

#include "auth_context.h"
#include "client_quota.h"
#include "password_hasher.h"
#include "service_router.h"

// E-mail and password accounts; passwords kept as Argon2id hashes, made and
// checked on the hasher's worker threads.
class EmailAuth {
public:
    EmailAuth(AuthContext context, PasswordHasher& hasher);

    void install(ServiceRouter& router);

    static bool isEmailShape(const QString& email);
    static constexpr int kMinPassword = 8;
    // Registrations one client address may start per hour.
    static constexpr int kRegistrationsPerHour = 10;

private:
    void _register(const ServiceCall& call, QHttpServerResponder&& responder);
    void _login(const ServiceCall& call, QHttpServerResponder&& responder);
    void _registered(const KeptResponder& answer, const QString& email, const QString& name,
                     const std::optional<QString>& hash);
    void _checked(const KeptResponder& answer, const QString& email, const QString& address,
                  bool match);

    AuthContext ctx_;
    PasswordHasher& hasher_;
    ClientQuota registrations_{kRegistrationsPerHour, 3600};
};
