#pragma once

#include "market/bulk_row.h"

#include <QString>
#include <optional>
#include <vector>

// A pasted sheet of "name, price" or "name | price" lines.
struct BulkSheet {
    std::vector<BulkRow> rows;
    // "item_invalid", "item_khmer" or "item_comma"; then there are no rows.
    std::optional<QString> error;
    // For "item_comma", the line of the text (from 1) it is about.
    int row = 0;
};

BulkSheet readBulk(const QString& text);
// One line as a row: the price follows the last "|" or "," on the line.
std::optional<BulkRow> _oneBulk(const QString& line);
// A line whose last comma stands between digits with one or two after it, and
// which has another separator before that comma: its price is written with a
// decimal comma ("ភួយ, 4,50"), so no column can be told from it.
bool _decimalComma(const QString& line);
