#pragma once

#include <string>
#include <vector>

#include "cli/fixed_texts.h"
#include "cli/run.h"

namespace quillstone::testing {

/// The log that most whole runs count, as app.log: three lines, two markers ID=.
inline constexpr char kAppLog[] = "ERROR ID=A001\nERROR ERROR ID=B002\nWARN ID=A001\n";

struct CapturedRun {
  std::string out;
  std::string err;
  int status = -1;
};

/// Runs the program in-process with these arguments (the program path left out).
CapturedRun run_captured(const std::vector<std::string>& arguments, const Consoles& consoles = {});

/// The banner's bytes as they reach standard error, CR LF translation included.
std::string banner_bytes();

/// The usage text's bytes as they are written, by default in Shift_JIS.
std::string usage_bytes(TextCharset charset = TextCharset::Cp932);

/// `text` with every LF turned into CR LF, as the program's streams write it.
std::string as_written(const std::string& text);

}  // namespace quillstone::testing
