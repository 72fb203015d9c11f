/*
 * Runs the program in-process against two string sinks, and builds the bytes a run is expected to
 * write by passing the banner and usage text through one shared line-end translation.
 */
#include "support/run_capture.h"

#include <string_view>

#include "cli/build_date.h"
#include "cli/fixed_texts.h"
#include "cli/run.h"
#include "report/byte_sink.h"

namespace quillstone::testing {

CapturedRun run_captured(const std::vector<std::string>& arguments, const Consoles& consoles) {
  std::vector<Argument> views(arguments.begin(), arguments.end());
  StringSink out;
  StringSink err;
  CapturedRun captured;
  captured.status = run(views, out, err, consoles);
  captured.out = out.bytes();
  captured.err = err.bytes();
  return captured;
}

std::string as_written(const std::string& text) {
  std::string written;
  for (const char c : text) {
    // A CR already before the LF is kept and another added, so \r\n\n comes out as \r\r\n\r\n.
    if (c == '\n') written += '\r';
    written += c;
  }
  return written;
}

std::string banner_bytes() {
  return as_written("Quillstone - Ver1.0(" + std::string(build_date()) + ")\r\n\n");
}

std::string usage_bytes(TextCharset charset) {
  std::string usage;
  for (const FixedText& line : kUsageLines) usage += line.in(charset);
  return as_written(usage);
}

}  // namespace quillstone::testing
