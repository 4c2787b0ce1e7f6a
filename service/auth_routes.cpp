#include "auth_routes.h"

namespace {

Json pendingError() {
    Json answer = Json::object();
    answer["status"] = "error";
    answer["error"] = "provider_unconfigured";
    return answer;
}

Json okAnswer() {
    Json answer = Json::object();
    answer["ok"] = true;
    return answer;
}

} // namespace

AuthRoutes::AuthRoutes(AuthContext context)
    : ctx_(context) {}

void AuthRoutes::install(ServiceRouter& router) {
    const auto passkeys = [](const ServiceCall&) {
        return errorReply("passkey_unconfigured", HttpStatus::ServiceUnavailable);
    };
    for (const char* path : {"/v1/auth/passkey/login/start", "/v1/auth/passkey/login/finish",
                             "/v1/auth/passkey/register/start", "/v1/auth/passkey/register/finish"})
        router.post(path, passkeys);
    router.post("/v1/auth/provider/start", [](const ServiceCall&) {
        return errorReply("provider_unconfigured", HttpStatus::ServiceUnavailable);
    });
    router.server().route("/v1/auth/pending/<arg>", QHttpServerRequest::Method::Get,
                          [](const QString&) { return jsonReply(pendingError()); });
    router.postSigned("/v1/auth/logout", [this](const ServiceCall& call) {
        ctx_.tokens.revoke(ServiceRouter::bearerToken(call.request));
        return jsonReply(okAnswer());
    });
}
