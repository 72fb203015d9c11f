// The line runs (line_runs_scan.h) with SSE2, which every x86-64 CPU has; twin of
// follow_line_runs_scalar.
#include "search/line_runs.h"
#include "search/needle_confirm.h"
#include "search/needle_search.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/words.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("sse2")
#include "search/vector_sse2.h"
// The vector header first: it names the namespace of the generic body.
#include "search/line_runs_scan.h"

namespace quillstone {

std::size_t follow_line_runs_sse2(const char* text, std::size_t size, std::size_t lines_end,
                                  std::size_t readable, const NeedleSearch& needle,
                                  LineRuns& runs) {
  return sse2::follow_line_runs(text, size, lines_end, readable, needle, runs);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
