#include "cli/messages.h"

#include "cli/build_date.h"
#include "cli/shift_jis_texts.h"

namespace quillstone {

void write_banner(TextStream& err) {
  err.write("Quillstone - Ver");
  err.write(kVersion);
  err.write("(");
  err.write(build_date());
  err.write(")\r\n\n");
  err.flush();
}

void write_usage(TextStream& err) {
  for (const auto line : kUsageLines) err.write(line);
  err.flush();
}

void write_read_failure(TextStream& err) {
  err.write(kCannotReadMessage);
  err.flush();
}

void write_output_failure(TextStream& err) {
  err.write(kCannotWriteMessage);
  err.flush();
}

void write_partial_row_left(TextStream& err) {
  err.write(kPartialRowLeftMessage);
  err.flush();
}

void write_argument_error(TextStream& err, ArgumentError error) {
  switch (error) {
    case ArgumentError::None:
      return;
    case ArgumentError::MissingFileName:
      err.write(kFileNameErrorMessage);
      break;
    case ArgumentError::CannotOpenFile:
      err.write(kCannotOpenMessage);
      break;
    case ArgumentError::TooManyPatterns:
      write_usage(err);
      break;
  }
  err.flush();
}

}  // namespace quillstone
