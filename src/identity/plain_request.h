#pragma once

#include "model/json_text.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

// Service calls that must not hang: a time limit, and no error ever reaches
// the caller. The answer is the body's JSON object, or none for a status other
// than 200, a time-out, a network error, or a body that is not a JSON object.

// The time limits of the rate card and road route requests.
inline constexpr std::chrono::milliseconds kCardTimeLimit{8000};
inline constexpr std::chrono::milliseconds kRouteTimeLimit{12000};

// GET baseUrl + path with no headers.
QCoro::Task<std::optional<Json>> plainGet(QString baseUrl, QString path,
                                          std::chrono::milliseconds limit);

// POST baseUrl + path with the JSON body, "content-type" and, when the token is
// not empty, "authorization": "Bearer " + token.
QCoro::Task<std::optional<Json>> plainPost(QString baseUrl, QString path, Json body, QString token,
                                           std::chrono::milliseconds limit);
