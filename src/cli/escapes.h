#pragma once

#include <string>
#include <string_view>

namespace quillstone {

/// Decodes the escape pairs of comparison strings and the marker, byte by byte from the
/// left: backslash-backslash gives a backslash, backslash-t a TAB, backslash-s a SPACE.
/// Any other byte, a lone backslash included, is copied as it is; pairs do not overlap,
/// and a zero byte ends the text. Works on bytes, not characters, so the 0x5C second
/// byte of a Shift_JIS character pairs with what follows it, as it always has.
std::string decode_escapes(std::string_view source);

}  // namespace quillstone
