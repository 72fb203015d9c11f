#pragma once

#include <string>

namespace quillstone::testing {

/// `text` converted from one character set to another with the system's iconv; fails the
/// current test when it cannot be converted.
std::string convert_text(const std::string& text, const char* from, const char* to);

}  // namespace quillstone::testing
