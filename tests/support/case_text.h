#pragma once

// How a failing random case shows itself: its bytes written as in a C string literal, cut
// in the middle when long, so that the message can be read and the case rebuilt.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillstone::testing {

/// `bytes` in double quotes, \n, \r, \t, \\, \" and every byte outside printable ASCII
/// escaped (\xNN), with the middle left out when there are more than `limit` bytes.
inline std::string shown(std::string_view bytes, std::size_t limit = 160) {
  auto escape = [](std::string_view part) {
    std::string out;
    for (const char c : part) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\\' || c == '"') {
        out += '\\';
        out += c;
      } else if (byte < 0x20 || byte >= 0x7F) {
        static const char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      } else {
        out += c;
      }
    }
    return out;
  };
  if (bytes.size() <= limit) return '"' + escape(bytes) + '"';
  return '"' + escape(bytes.substr(0, limit / 2)) + "\" ... (" +
         std::to_string(bytes.size() - limit) + " bytes left out) ... \"" +
         escape(bytes.substr(bytes.size() - limit / 2)) + '"';
}

/// Each string shown, in brackets.
inline std::string shown(const std::vector<std::string>& strings) {
  std::string out = "[";
  for (std::size_t i = 0; i < strings.size(); ++i) out += (i ? ", " : "") + shown(strings[i]);
  return out + "]";
}

/// The seed of round `round` of a random test seeded with `seed`: each round has its own,
/// so that a failed round is rebuilt from the two numbers it prints.
inline std::uint32_t round_seed(std::uint32_t seed, int round) {
  return seed * 2654435761u + static_cast<std::uint32_t>(round);
}

}  // namespace quillstone::testing
