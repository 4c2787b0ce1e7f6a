#pragma once

#include "client_address.h"
#include "json_reply.h"

#include <QHttpServer>
#include <QString>
#include <functional>
#include <optional>

class SessionTokens;

// What a route handler is given: the request, its JSON object body (an empty
// object for GET), the client's address and, on routes that need one, the
// caller's account id.
struct ServiceCall {
    const QHttpServerRequest& request;
    const Json& body;
    QString client;
    QString accountId;
};

// The HTTP routes of the service. It enforces what every route shares: the
// body limit, JSON object bodies, bearer tokens, the client's address and a
// 500 answer for any failure, the token check's included. A WebSocket endpoint
// can sit beside it on the same server().
class ServiceRouter {
public:
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;

    using Handler = std::function<QHttpServerResponse(const ServiceCall&)>;
    using LateHandler = std::function<void(const ServiceCall&, QHttpServerResponder&&)>;

    ServiceRouter(QHttpServer& server, SessionTokens& tokens, const ClientAddress& client);

    void get(const char* path, Handler handler);
    void post(const char* path, Handler handler);
    // Only with a valid bearer token; 401 {"error": "unauthorized"} otherwise.
    void getSigned(const char* path, Handler handler);
    void postSigned(const char* path, Handler handler);
    // A signed POST whose body is taken as raw bytes (the handler reads
    // call.request.body()), up to `maxBytes`; the gate must let bodies of that
    // size through to its path (HttpGate::Limits::largeBodies).
    void postSignedBytes(const char* path, qsizetype maxBytes, Handler handler);
    // Answers later through the responder (for calls that wait on another server
    // or a worker thread); the caller's token is not looked at. A handler that
    // fails must do so before it takes the responder.
    void postLate(const char* path, LateHandler handler);

    QHttpServer& server() { return server_; }

    // The bearer token of a request, or an empty text.
    static QString bearerToken(const QHttpServerRequest& request);

private:
    void _route(const char* path, QHttpServerRequest::Method method, bool signedOnly,
                Handler handler);
    std::optional<QHttpServerResponse> _refuseBody(const QHttpServerRequest& request,
                                                   Json& body) const;

    QHttpServer& server_;
    SessionTokens& tokens_;
    const ClientAddress& client_;
};
