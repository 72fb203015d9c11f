#pragma once

#include "report/text_stream.h"

namespace quillstone {

inline constexpr const char* kVersion = "1.0";

/// "Quillstone - Ver1.0(Feb  3 2010)", CR, LF and a blank line.
void write_banner(TextStream& err);

/// The eight lines that say how to call the program.
void write_usage(TextStream& err);

/// The input file could not be read to its end: a fault, or the file was cut short.
void write_read_failure(TextStream& err);

/// Standard output did not take the whole row and its line end.
void write_output_failure(TextStream& err);

/// After the output failure: part of the row stays in the output file, because it could
/// not be taken back without risk to another program's bytes.
void write_partial_row_left(TextStream& err);

/// What stopped a run while its arguments were read.
enum class ArgumentError { None, MissingFileName, CannotOpenFile, TooManyPatterns };

/// The message for an error: one of the two file messages, or the usage text.
void write_argument_error(TextStream& err, ArgumentError error);

}  // namespace quillstone
