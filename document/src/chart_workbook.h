// The workbook embedded beside a chart.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "chart_internal.h"

namespace pptx::detail {

// One sheet's cells by row, then column; monostate is an empty cell.
using SheetCell = std::variant<std::monostate, std::string, double>;
using Grid = std::vector<std::vector<SheetCell>>;

// "A", ..., "Z", "AA", ... for a 0-based column.
std::string column_name(std::size_t col);

// The bytes of an .xlsx file whose only sheet, "Sheet1", holds `rows`.
std::string workbook_bytes(const Grid& rows);

}  // namespace pptx::detail
