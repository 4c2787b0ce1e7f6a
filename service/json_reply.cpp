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
