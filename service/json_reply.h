#pragma once

#include "model/json_text.h"

#include <QHttpServerResponder>
#include <QHttpServerResponse>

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
