/*
 * Converts a whole text in one iconv call and reports a missing converter or unconvertible input
 * as a non-fatal test failure, so the caller still gets a string back.
 */
#include "support/iconv_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

namespace quillstone::testing {

std::string convert_text(const std::string& text, const char* from, const char* to) {
  iconv_t converter = iconv_open(to, from);
  // iconv_open fails with (iconv_t)-1, a pointer with all bits set.
  if (reinterpret_cast<std::intptr_t>(converter) == -1) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    return {};
  }
  std::string input = text;
  std::string output(input.size() * 4 + 16, '\0');
  char* in = input.data();
  char* out = output.data();
  size_t in_left = input.size();
  size_t out_left = output.size();
  const size_t result = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  EXPECT_NE(result, static_cast<size_t>(-1)) << "not " << from << ": " << text;
  // out_left is what iconv left unused: 9 input bytes get a 52-byte buffer, and 6 bytes written
  // leave 46 to cut.
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace quillstone::testing
