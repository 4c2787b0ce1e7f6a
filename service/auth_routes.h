#pragma once

#include "auth_context.h"
#include "service_router.h"

// Sign-out, and the sign-in ways this service does not offer yet: passkeys and
// outside providers answer that they are not configured.
class AuthRoutes {
public:
    explicit AuthRoutes(AuthContext context);

    void install(ServiceRouter& router);

private:
    AuthContext ctx_;
};
