#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "count/block_counter.h"
#include "count/count_request.h"
#include "count/count_results.h"
#include "io/byte_source.h"
#include "search/kernel.h"

namespace quillstone {

/// Where the ranges of a file of `size` bytes begin when it is cut into about
/// `range_count` parts: 0, and for each later part the byte after the first LF at or past
/// an even split point, when that LF comes before the next part's split point. A part
/// without such an LF lies inside one line, whose records are its raw bytes 1024 at a
/// time from the line's start: its range begins at the first of those record starts at
/// or past the split point, and a part too short to hold one has no range of its own (the
/// range before it goes on over it). Every range thus begins at a record start and sees
/// the same records a single pass would, and finding the starts reads each byte once at
/// most.
std::vector<std::uint64_t> range_starts(const RandomAccessSource& source, std::uint64_t size,
                                        std::size_t range_count);

/// Joins the counters of the next range, in file order, into `total`: totals add up, the
/// run of string 1 carries across the joint, and the range's values are entered after
/// those already listed.
void join_range(CountResults& total, const CountResults& range, const CountRequest& request);

/// Counts the first `source.size()` bytes of `source` on up to `thread_count` threads
/// (this one among them), and joins the results. A large file is cut into ranges that
/// shrink towards its end, and each thread takes the next range in file order as it
/// finishes one, so that the threads finish together; a small one into one range per
/// thread; a single thread counts one range. Each thread finds the start of each range it
/// takes (see range_starts), and a range ends where the next one with a start begins; a
/// file with few or no LFs is thus counted side by side too. The results are those of one
/// pass, byte for byte: a range that meets the 0x1A end mark ends the input there, and
/// later ranges are left out. A failed read, or a source found shorter than its size,
/// gives ReadFailed, and the results are then incomplete. Where memory or a thread for
/// every thread cannot be had, fewer threads count, down to this one alone; when not even
/// its memory can be had, it throws std::bad_alloc and leaves the results as they were.
[[nodiscard]] CountStatus count_in_ranges(const RandomAccessSource& source,
                                          const CountRequest& request, CountResults& results,
                                          std::size_t thread_count,
                                          std::size_t block_size = kDefaultBlockSize,
                                          const SearchKernel& kernel = best_kernel());

/// How many threads suit a file of `size` bytes (-1 for unknown) on `cpus` CPUs: one per
/// CPU for a large file, and one, counting in place, for a small one.
std::size_t ranges_for(std::int64_t size, int cpus);

}  // namespace quillstone
