#include "cli/escapes.h"

namespace quillstone {
namespace {

/// The byte an escape pair stands for, or 0 when `second` makes no pair with a backslash.
char escaped_byte(char second) {
  switch (second) {
    case '\\':
      return '\\';
    case 't':
      return '\t';
    case 's':
      return ' ';
    default:
      return 0;
  }
}

}  // namespace

std::string decode_escapes(std::string_view source) {
  std::string decoded;
  decoded.reserve(source.size());
  for (std::size_t i = 0; i < source.size() && source[i] != 0; ++i) {
    if (source[i] == '\\' && i + 1 < source.size()) {
      if (const char byte = escaped_byte(source[i + 1])) {
        decoded.push_back(byte);
        ++i;
        continue;
      }
    }
    decoded.push_back(source[i]);
  }
  return decoded;
}

}  // namespace quillstone
