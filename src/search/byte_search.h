#pragma once

// The plain byte searches of the record, range and value code, written here rather than
// taken from the C runtime: MinGW links msvcrt, whose memchr and memcmp go a byte at a
// time. They read only the bytes they are given.

#include <cstddef>
#include <string_view>

namespace quillstone {

/// The first `byte` in [text, text + size), or null.
const char* find_byte(const char* text, std::size_t size, char byte);
/// The last `byte` in [text, text + size), or null.
const char* find_last_byte(const char* text, std::size_t size, char byte);
/// Whether the `length` bytes at a and b are equal.
bool same_bytes(const char* a, const char* b, std::size_t length);
/// Offset of the first match of `needle` in `text` at or after `from`, or npos; an empty
/// needle matches at `from` itself.
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace quillstone
