/*
 * Wraps QHttpServer route registration so that each handler receives a ServiceCall (request,
 * parsed JSON body, client address, account id) and returns a response, while the shared refusals
 * and failure handling happen here. Plain and signed GET and POST routes go through _route: it
 * refuses oversized or malformed bodies through _refuseBody and, for signed routes, resolves the
 * bearer token to an account or answers 401. postSignedBytes is for raw bodies under a
 * caller-chosen limit, and postLate is for handlers that answer later through the responder. A
 * std::exception thrown by a handler is logged with the route path and answered with 500 "failed",
 * and unmatched paths get 404.
 */
#include "service_router.h"

#include "session_tokens.h"

#include <cstdio>

namespace {

void logFailure(const QByteArray& path, const std::exception& error) {
    std::fprintf(stderr, "mivo-service: %s failed: %s\n", path.constData(), error.what());
}

} // namespace

ServiceRouter::ServiceRouter(QHttpServer& server, SessionTokens& tokens,
                             const ClientAddress& client)
    : server_(server)
    , tokens_(tokens)
    , client_(client) {
    server_.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        writeJson(responder, errorBody("not_found"), HttpStatus::NotFound);
    });
}

// The prefix is case-sensitive: "Bearer abc" yields "abc", while "bearer abc" or a missing header
// yields an empty string.
QString ServiceRouter::bearerToken(const QHttpServerRequest& request) {
    const QByteArray value = request.value("authorization").trimmed();
    if (!value.startsWith("Bearer "))
        return QString();
    return QString::fromLatin1(value.mid(7).trimmed());
}

void ServiceRouter::get(const char* path, Handler handler) {
    _route(path, QHttpServerRequest::Method::Get, false, std::move(handler));
}

void ServiceRouter::post(const char* path, Handler handler) {
    _route(path, QHttpServerRequest::Method::Post, false, std::move(handler));
}

void ServiceRouter::getSigned(const char* path, Handler handler) {
    _route(path, QHttpServerRequest::Method::Get, true, std::move(handler));
}

void ServiceRouter::postSigned(const char* path, Handler handler) {
    _route(path, QHttpServerRequest::Method::Post, true, std::move(handler));
}

void ServiceRouter::postSignedBytes(const char* path, qsizetype maxBytes, Handler handler) {
    server_.route(path, QHttpServerRequest::Method::Post,
                  [this, maxBytes, path = QByteArray(path),
                   handler = std::move(handler)](const QHttpServerRequest& request) {
                      // The size check comes before the token lookup, and the body is not parsed
                      // as JSON; the handler gets an empty object and reads the raw bytes from the
                      // request.
                      if (request.body().size() > maxBytes)
                          return errorReply("too_large", HttpStatus::PayloadTooLarge);
                      const Json none = Json::object();
                      try {
                          const auto account = tokens_.accountOf(bearerToken(request));
                          if (!account)
                              return errorReply("unauthorized", HttpStatus::Unauthorized);
                          return handler(ServiceCall{request, none, client_.of(request), *account});
                      } catch (const std::exception& error) {
                          logFailure(path, error);
                          return errorReply("failed", HttpStatus::InternalServerError);
                      }
                  });
}

void ServiceRouter::postLate(const char* path, LateHandler handler) {
    server_.route(path, QHttpServerRequest::Method::Post,
                  [this, path = QByteArray(path), handler = std::move(handler)](
                      const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                      // These routes are unsigned, so the account id is empty; the body passes the
                      // same checks as in _route.
                      Json body;
                      if (auto refusal = _refuseBody(request, body)) {
                          refusal->write(std::move(responder));
                          return;
                      }
                      try {
                          handler(ServiceCall{request, body, client_.of(request), QString()},
                                  std::move(responder));
                      } catch (const std::exception& error) {
                          logFailure(path, error);
                          // A handler exception is answered here with 500 "failed" through the
                          // same responder.
                          writeJson(responder, errorBody("failed"),
                                    HttpStatus::InternalServerError);
                      }
                  });
}

void ServiceRouter::_route(const char* path, QHttpServerRequest::Method method, bool signedOnly,
                           Handler handler) {
    server_.route(
        path, method,
        [this, signedOnly, path = QByteArray(path),
         handler = std::move(handler)](const QHttpServerRequest& request) {
            Json body = Json::object();
            // The body is checked before the token, so an oversized body is refused with 413 even
            // without a valid token.
            if (auto refusal = _refuseBody(request, body))
                return std::move(*refusal);
            try {
                QString accountId;
                if (signedOnly) {
                    const auto account = tokens_.accountOf(bearerToken(request));
                    if (!account)
                        return errorReply("unauthorized", HttpStatus::Unauthorized);
                    accountId = *account;
                }
                return handler(ServiceCall{request, body, client_.of(request), accountId});
            } catch (const std::exception& error) {
                logFailure(path, error);
                return errorReply("failed", HttpStatus::InternalServerError);
            }
        });
}

std::optional<QHttpServerResponse> ServiceRouter::_refuseBody(const QHttpServerRequest& request,
                                                              Json& body) const {
    const QByteArray bytes = request.body();
    // kMaxBodyBytes applies to every route except postSignedBytes, which has its own limit.
    if (bytes.size() > kMaxBodyBytes)
        return errorReply("too_large", HttpStatus::PayloadTooLarge);
    // A GET request, or a POST with a blank body, gets an empty object, so _route's handlers
    // always receive a JSON object.
    if (request.method() != QHttpServerRequest::Method::Post || bytes.trimmed().isEmpty()) {
        body = Json::object();
        return std::nullopt;
    }
    auto parsed = parseJson(bytes);
    // Valid JSON that is not an object, such as "[1]", is refused like unparseable bytes.
    if (!parsed || !parsed->is_object())
        return errorReply("bad_request", HttpStatus::BadRequest);
    body = std::move(*parsed);
    return std::nullopt;
}
