#pragma once

#include "model/json_text.h"

#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpSocket>
#include <memory>

using HttpStatus = QHttpServerResponder::StatusCode;

// JSON answers carry their charset, since clients decode a body without one
// as Latin-1.
QHttpServerResponse jsonReply(const Json& body, HttpStatus status = HttpStatus::Ok);
// {"error": code}
QHttpServerResponse errorReply(const char* code, HttpStatus status);
// The same answers, written through a responder kept for a late reply.
void writeJson(QHttpServerResponder& responder, const Json& body,
               HttpStatus status = HttpStatus::Ok);
Json errorBody(const char* code);

// A responder kept for an answer that comes later; it writes only while the
// caller's connection lives, since the server deletes the socket on hang-up.
class KeptResponder {
public:
    explicit KeptResponder(QHttpServerResponder&& responder);

    void json(const Json& body, HttpStatus status = HttpStatus::Ok) const;
    void error(const char* code, HttpStatus status) const;

private:
    QPointer<QTcpSocket> socket_;
    std::shared_ptr<QHttpServerResponder> responder_;
};
