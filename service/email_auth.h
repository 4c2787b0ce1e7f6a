#pragma once

#include "auth_context.h"
#include "service_router.h"

// E-mail and password accounts; passwords kept as Argon2id hashes.
class EmailAuth {
public:
    explicit EmailAuth(AuthContext context);

    void install(ServiceRouter& router);

    static bool isEmailShape(const QString& email);
    static constexpr int kMinPassword = 8;

private:
    QHttpServerResponse _register(const ServiceCall& call);
    QHttpServerResponse _login(const ServiceCall& call);
    static QString _hash(const QString& password);
    // Verifies against a fixed hash when the address is unknown, so both cases
    // take the same time and give the same answer.
    bool _verify(const std::optional<QString>& hash, const QString& password);

    AuthContext ctx_;
    QString unknownHash_;
};
