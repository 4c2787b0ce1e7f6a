/*
 * Keeps its own copy of AuthContext, whose references still point at the shared services.
 */
#pragma once

#include "auth_context.h"
#include "service_router.h"

// Sign-out.
class AuthRoutes {
public:
    explicit AuthRoutes(AuthContext context);

    void install(ServiceRouter& router);

private:
    AuthContext ctx_;
};
