/*
 * Puts the banner, version, usage text and messages on a stream, fixed texts in that stream's
 * character set; each public writer flushes once its text is complete.
 */
#include "cli/messages.h"

#include "cli/build_date.h"

namespace quillstone {
namespace {

// Leaves flushing to the callers, since the banner still adds a blank line. run_without_memory
// writes the same pieces unbuffered, so the two must change together.
void write_banner_line(TextStream& stream) {
  stream.write("Quillstone - Ver");
  stream.write(kVersion);
  stream.write("(");
  stream.write(build_date());
  stream.write(")\r\n");
}

}  // namespace

// The banner is ASCII, so it reads the same in both character sets.
void write_banner(MessageStream err) {
  write_banner_line(err.text);
  err.text.write("\n");
  err.text.flush();
}

void write_version(MessageStream out) {
  write_banner_line(out.text);
  out.text.flush();
}

void write_usage(MessageStream err) {
  for (const FixedText& line : kUsageLines) err.text.write(line.in(err.charset));
  err.text.flush();
}

void write_message(MessageStream err, const FixedText& message) {
  err.text.write(message.in(err.charset));
  err.text.flush();
}

void write_argument_error(MessageStream err, ArgumentError error) {
  switch (error) {
    case ArgumentError::None:
      return;
    case ArgumentError::MissingFileName:
      write_message(err, kFileNameErrorMessage);
      return;
    case ArgumentError::CannotOpenFile:
      write_message(err, kCannotOpenMessage);
      return;
    // The caller returns kMisused for this error, but kFailed for the two file errors.
    case ArgumentError::TooManyPatterns:
      write_usage(err);
      return;
  }
}

}  // namespace quillstone
