#pragma once

#include "market/bulk_row.h"

#include <QString>
#include <optional>
#include <vector>

// A pasted sheet of "name, price" or "name | price" lines.
struct BulkSheet {
    std::vector<BulkRow> rows;
    // "item_invalid" or "item_khmer"; then there are no rows.
    std::optional<QString> error;
};

BulkSheet readBulk(const QString& text);
// One line as a row: the price follows the last "|" or "," on the line.
std::optional<BulkRow> _oneBulk(const QString& line);
