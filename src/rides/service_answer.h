#pragma once

#include "model/json_text.h"

#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <optional>

class QNetworkReply;

// A request to the service for the rides calls: a plain request with no
// session header, given up after limitMs.
QNetworkRequest serviceRequest(const QString& url, int limitMs);

// The decoded body of a 200 answer, or none for anything else (another status,
// no answer within limitMs, a body that is not JSON). Never throws; the reply is
// released when done.
QCoro::Task<std::optional<Json>> serviceAnswer(QNetworkReply* reply, int limitMs);
