#pragma once

#include "cli/fixed_texts.h"
#include "report/text_stream.h"

namespace quillstone {

inline constexpr const char* kVersion = "1.0";

/// The program's texts on one stream, in the character set its reader shows.
struct MessageStream {
  TextStream& text;
  TextCharset charset = TextCharset::Cp932;
};

/// "Quillstone - Ver1.0(Feb  3 2010)", CR, LF and a blank line.
void write_banner(MessageStream err);

/// The banner's first line and its line end alone: what --version answers.
void write_version(MessageStream out);

/// The eight lines that say how to call the program.
void write_usage(MessageStream err);

/// One fixed text, such as a message, in the stream's character set.
void write_message(MessageStream err, const FixedText& message);

/// What stopped a run while its arguments were read.
enum class ArgumentError { None, MissingFileName, CannotOpenFile, TooManyPatterns };

/// The message for an error: one of the two file messages, or the usage text.
void write_argument_error(MessageStream err, ArgumentError error);

}  // namespace quillstone
