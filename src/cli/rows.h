#pragma once

#include "count/count_request.h"
#include "count/count_results.h"
#include "report/text_stream.h"

namespace quillstone {

/// The header row's cells: Fname, the -c column, each comparison string, and with -p
/// the PnNum cell and the marker. Lines up with the cells of write_data_row.
void write_header_row(TextStream& out, const CountRequest& request);

/// The data row's counter cells, after the file-name cell: the longest run (-c), each
/// comparison string's total, and with -p the value count and the values listed.
void write_data_row(TextStream& out, const CountRequest& request, const CountResults& results);

}  // namespace quillstone
