#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "count/count_request.h"
#include "count/count_results.h"

namespace quillstone {

/// The value bytes after one marker occurrence, zero-filled beyond the record's end.
using ValueCandidate = std::array<char, ValueTable::kMaxValueLength>;

/// Enters the first `length` bytes of `candidate` into `table` unless the value is
/// already listed, begins with a zero byte, or finds all slots taken.
void enter_value(const ValueCandidate& candidate, std::size_t length, ValueTable& table);

/// What a value's bytes are read from: a record as the text-mode translation gives it, or
/// the file's raw bytes, whose CR LF pairs the translation has yet to turn into LF.
enum class ValueBytes { Record, Raw };

/// Enters the value that starts at `at` into `table`: the request's `length` bytes that the
/// record holds from there, zero-filled where the record ends, after its LF or at `end`.
/// From raw bytes, a CR before an LF drops out, as the translation drops it. This is the
/// one rule for a value's bytes; collect_values and the blocks both come here.
void enter_value_at(const char* at, const char* end, std::size_t length, ValueBytes bytes,
                    ValueTable& table);

/// enter_value_at with raw bytes for the value after each of the `count` marker matches
/// at `markers`, offsets from `text`, up to `end`; the loop of the blocks' values, which
/// stops where the table is full.
void enter_values_after(const char* text, const char* end, const std::uint32_t* markers,
                        std::size_t count, std::size_t marker_length, std::size_t length,
                        ValueTable& table);

/// Enters the value after every occurrence of the marker in `record` into `table`: the
/// request's length of bytes right after the marker, zero-filled beyond the record's end.
/// Overlapping marker occurrences all count.
void collect_values(std::string_view record, const ValueRequest& request, ValueTable& table);

}  // namespace quillstone
