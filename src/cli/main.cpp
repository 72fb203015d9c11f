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
  consoles.err_is_console = quillstone::is_console(2);
  consoles.out_charset = quillstone::charset_shown(1);
  consoles.err_charset = quillstone::charset_shown(2);
  try {
    const quillstone::CommandLine line = quillstone::command_line(argc, argv);
    return quillstone::run(line.arguments, out, err, consoles);
  } catch (const std::bad_alloc&) {
    // run() reports its own; this is the command line's copy.
    return quillstone::run_without_memory(out, err, consoles.err_charset);
  }
}
