#pragma once

#include "model/json_text.h"

#include <QByteArray>
#include <optional>
#include <simdjson.h>

// Parses a large JSON text (the snapshot) with simdjson into the same tree
// parseJson builds: the same member order, the same number kinds (a
// non-negative integer unsigned, a negative one signed, anything with a
// fraction or exponent a real). A text simdjson refuses goes to parseJson, so
// exactly the texts parseJson reads, read.
std::optional<Json> parseLargeJson(const QByteArray& utf8);

// One value of simdjson's document as the tree parseLargeJson builds.
Json jsonTree(simdjson::dom::element e);
