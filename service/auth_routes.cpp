/*
 * Installs sign-out as a signed POST route that revokes the request's bearer token through the
 * shared token store and answers {"ok": true}.
 */
#include "auth_routes.h"

namespace {

Json okAnswer() {
    Json answer = Json::object();
    answer["ok"] = true;
    return answer;
}

} // namespace

AuthRoutes::AuthRoutes(AuthContext context)
    : ctx_(context) {}

void AuthRoutes::install(ServiceRouter& router) {
    router.postSigned("/v1/auth/logout", [this](const ServiceCall& call) {
        ctx_.tokens.revoke(ServiceRouter::bearerToken(call.request));
        return jsonReply(okAnswer());
    });
}
