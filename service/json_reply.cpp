/*
 * Builds JSON HTTP answers with an explicit UTF-8 content type. An answer is either returned at
 * once, or written later through a KeptResponder, which holds the responder in a shared_ptr beside
 * a QPointer to its socket.
 */
#include "json_reply.h"

namespace {
const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");
}

QHttpServerResponse jsonReply(const Json& body, HttpStatus status) {
    return QHttpServerResponse(kJsonType, QByteArray::fromStdString(dumpJson(body)), status);
}

Json errorBody(const char* code) {
    Json body = Json::object();
    body["error"] = code;
    return body;
}

QHttpServerResponse errorReply(const char* code, HttpStatus status) {
    return jsonReply(errorBody(code), status);
}

void writeJson(QHttpServerResponder& responder, const Json& body, HttpStatus status) {
    responder.write(QByteArray::fromStdString(dumpJson(body)), kJsonType, status);
}

KeptResponder::KeptResponder(QHttpServerResponder&& responder)
    : socket_(responder.socket())
    , responder_(std::make_shared<QHttpServerResponder>(std::move(responder))) {}

// Once the server has deleted the socket, the QPointer reads null and the answer is dropped
// without error.
void KeptResponder::json(const Json& body, HttpStatus status) const {
    if (socket_)
        writeJson(*responder_, body, status);
}

void KeptResponder::error(const char* code, HttpStatus status) const {
    json(errorBody(code), status);
}
