#include "service_router.h"

#include "session_tokens.h"

#include <cstdio>

ServiceRouter::ServiceRouter(QHttpServer& server, SessionTokens& tokens)
    : server_(server)
    , tokens_(tokens) {
    server_.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        writeJson(responder, errorBody("not_found"), HttpStatus::NotFound);
    });
}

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

void ServiceRouter::postLate(const char* path, LateHandler handler) {
    server_.route(path, QHttpServerRequest::Method::Post,
                  [this, handler = std::move(handler)](const QHttpServerRequest& request,
                                                       QHttpServerResponder&& responder) {
                      Json body;
                      if (auto refusal = _refuseBody(request, body)) {
                          refusal->write(std::move(responder));
                          return;
                      }
                      handler(ServiceCall{request, body, QString()}, std::move(responder));
                  });
}

void ServiceRouter::_route(const char* path, QHttpServerRequest::Method method, bool signedOnly,
                           Handler handler) {
    server_.route(path, method,
                  [this, signedOnly, path = QByteArray(path),
                   handler = std::move(handler)](const QHttpServerRequest& request) {
                      Json body = Json::object();
                      if (auto refusal = _refuseBody(request, body))
                          return std::move(*refusal);
                      QString accountId;
                      if (signedOnly) {
                          const auto account = tokens_.accountOf(bearerToken(request));
                          if (!account)
                              return errorReply("unauthorized", HttpStatus::Unauthorized);
                          accountId = *account;
                      }
                      try {
                          return handler(ServiceCall{request, body, accountId});
                      } catch (const std::exception& error) {
                          std::fprintf(stderr, "mivo-service: %s failed: %s\n", path.constData(),
                                       error.what());
                          return errorReply("failed", HttpStatus::InternalServerError);
                      }
                  });
}

std::optional<QHttpServerResponse> ServiceRouter::_refuseBody(const QHttpServerRequest& request,
                                                              Json& body) const {
    const QByteArray bytes = request.body();
    if (bytes.size() > kMaxBodyBytes)
        return errorReply("too_large", HttpStatus::PayloadTooLarge);
    if (request.method() != QHttpServerRequest::Method::Post || bytes.trimmed().isEmpty()) {
        body = Json::object();
        return std::nullopt;
    }
    auto parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object())
        return errorReply("bad_request", HttpStatus::BadRequest);
    body = std::move(*parsed);
    return std::nullopt;
}
