#include <cstdlib>
#include <new>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/run.h"
#include "report/byte_sink.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

namespace {

/// What the C++ runtime sets aside as it starts, to throw in the exception of an
/// allocation that fails (about 72 KiB with GCC's), with room to spare. Where an
/// address-space limit left no room for it, the run's first failed allocation would end
/// it in an abort instead of its message.
constexpr std::size_t kThrowReserve = 96 * 1024;

/// Whether as much memory as that reserve can be had now. Nothing given back since the
/// start, where it could not be had then it cannot now; where it cannot now, the run
/// could not have its buffers either.
bool room_to_throw() {
  // Stored where the compiler must put it: a block freed unused may be taken for one
  // that was had, and the call left out (clang does).
  static void* volatile probe;
  probe = std::malloc(kThrowReserve);
  const bool had = probe != nullptr;
  std::free(probe);
  return had;
}

}  // namespace

#ifdef _WIN32
// The wide arguments (linked with -municode): a file is opened by the name typed, not by
// its look-alike in the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  // The program writes CR LF itself; the C runtime must not translate a second time.
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
#else
int main(int argc, char** argv) {
  // A reader that has gone must show as a failed write, reported and in the exit
  // status, not end the run before it can say so.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a file-size limit (ulimit -f): a failed write, so that the part of the row
  // already in the file can be taken back and the run can say why it failed.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  quillstone::DescriptorSink out(1);
  quillstone::DescriptorSink err(2);
  quillstone::Consoles consoles;
  if (!room_to_throw()) return quillstone::run_without_memory(out, err, consoles.err_charset);
  try {
    const bool out_is_console = quillstone::is_console(1);
    consoles.err_is_console = quillstone::is_console(2);
    // The locale is read once, and only where a terminal is there to show its texts.
    if (out_is_console || consoles.err_is_console) {
      const quillstone::TextCharset shown = quillstone::terminal_charset();
      if (out_is_console) consoles.out_charset = shown;
      if (consoles.err_is_console) consoles.err_charset = shown;
    }
    const quillstone::CommandLine line = quillstone::command_line(argc, argv);
    return quillstone::run(line.arguments, out, err, consoles);
  } catch (const std::bad_alloc&) {
    // run() reports its own; this is the command line's copy.
    return quillstone::run_without_memory(out, err, consoles.err_charset);
  }
}
