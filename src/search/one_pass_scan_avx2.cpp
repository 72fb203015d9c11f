// The one pass's tile scan with AVX2, chosen at run time; twin of scan_tile_scalar, and
// the part of the engine that decides its speed at many strings.
//
// The filter (one_pass_filter.h) takes 64 positions a step: per window byte two
// nibble-table shuffles give each position its 8 bucket bits, the bits go to the tile's
// scratch, and the positions with a verified bucket's bit are appended to the candidate
// list. The confirmation, here, then compares each candidate's frame with 4 needles of a
// bucket at once and counts the hits in byte counters kept in one register; the AVX-512
// scan calls it too (confirm_tile_avx2).
#include <cstdint>
#include <limits>

#include "search/one_pass.h"
#include "search/one_pass_confirm.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/words.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("avx2,bmi,popcnt")
#include "search/vector_avx2.h"

namespace quillstone::avx2 {

/// Candidates a tally takes before its byte counters go to the totals: a candidate adds
/// at most 1 to each byte, so this many fill none.
inline constexpr std::size_t kTallyCandidates = std::numeric_limits<std::uint8_t>::max();

/// Adds the byte counters of confirm_candidates_avx2's tally to the totals.
QUILLSTONE_VECTOR_OP void add_tally(__m256i tally, std::uint64_t (&totals)[kBucketCount][kLanes]) {
  alignas(32) std::uint8_t bytes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), tally);
  for (unsigned lane = 0; lane < kLanes; ++lane) {
    for (unsigned bucket = 0; bucket < kBucketCount; ++bucket)
      totals[bucket][lane] += bytes[8 * lane + bucket];
  }
}

/// Which of needles 0 to 3 of a bucket stand in the frame `around` (the 16 bytes around a
/// candidate in both halves): all ones in the 64-bit lanes of those that do, needle n in
/// lane n. A needle matches when the frame bytes its lane picks equal its words; a lane
/// without a needle always. With kOneWord, no needle of the buckets fills a second word.
template <bool kOneWord>
QUILLSTONE_VECTOR_OP __m256i bucket_hits_avx2(__m256i around, const BucketLanes& lanes) {
  const auto* pick = reinterpret_cast<const __m256i*>(lanes.pick);
  const auto* word = reinterpret_cast<const __m256i*>(lanes.word);
  const __m256i first = _mm256_cmpeq_epi64(_mm256_shuffle_epi8(around, _mm256_load_si256(pick)),
                                           _mm256_load_si256(word));
  if (kOneWord) return first;
  return _mm256_and_si256(
      first, _mm256_cmpeq_epi64(_mm256_shuffle_epi8(around, _mm256_load_si256(pick + 1)),
                                _mm256_load_si256(word + 1)));
}

/// Adds a bucket's hits to the tally's byte counters of that bucket.
QUILLSTONE_VECTOR_OP __m256i tally_hits(__m256i tally, __m256i hits, const BucketLanes& lanes) {
  return _mm256_sub_epi8(
      tally, _mm256_and_si256(
                 hits, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.counter_byte))));
}

/// The lanes of needles longer than the frame whose frames `hits` matched, moved to the
/// bits of `bucket` in a candidate's frame hits (4 bits a bucket).
QUILLSTONE_VECTOR_OP std::uint32_t partial_frame_hits(__m256i hits, const MultiSearch& search,
                                                      unsigned bucket) {
  const auto lanes = static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(hits)));
  return (lanes & search.partial_lanes[bucket]) << (4 * bucket);
}

/// Confirms the frame `around` of one candidate against the needles of each bucket in
/// `buckets` (not empty), 4 at once, adding their hits to `tally`; with kPartial, returns
/// the lanes of needles longer than the frame whose frames matched (partial_frame_hits);
/// with kOneWord, compares the first words only (MultiSearch::one_word).
template <bool kPartial, bool kOneWord>
QUILLSTONE_VECTOR_OP std::uint32_t tally_buckets(__m256i around, std::uint64_t buckets,
                                                 const MultiSearch& search, __m256i& tally) {
  std::uint32_t partial_bits = 0;
  do {
    // The 64-bit BMI forms: with the compiler's own the index was widened at every bucket.
    const auto bucket = static_cast<std::size_t>(_tzcnt_u64(buckets));
    buckets = _blsr_u64(buckets);
    const BucketLanes& bucket_lanes = search.bucket_lanes[bucket];
    const __m256i hits = bucket_hits_avx2<kOneWord>(around, bucket_lanes);
    tally = tally_hits(tally, hits, bucket_lanes);
    if (kPartial) partial_bits |= partial_frame_hits(hits, search, bucket);
  } while (buckets != 0);
  return partial_bits;
}

/// The frame hits of needles longer than the frame, kept during the confirmation without a
/// branch: an entry is written at every candidate and the list grows when it has one.
struct FrameHits {
  std::uint64_t* entries;
  std::size_t count = 0;

  void add(std::size_t candidate, std::uint32_t lanes) {
    entries[count] = static_cast<std::uint64_t>(candidate) << 32 | lanes;
    count += lanes != 0;
  }
};

/// Compares the needles of the frame hits over their whole length, and counts those that
/// match. Kept out of the confirmation loops: a call there made them keep their values in
/// memory, and 20 strings of a over a text of a took 1.10 times as long.
void confirm_frame_hits(const char* text, std::size_t size, const MultiSearch& search,
                        const std::uint32_t* candidates, const FrameHits& hits,
                        std::uint64_t* counts) {
  for (std::size_t h = 0; h < hits.count; ++h) {
    const std::size_t p = candidates[hits.entries[h] >> 32];
    for (auto lanes = static_cast<std::uint32_t>(hits.entries[h]); lanes != 0; lanes &= lanes - 1) {
      const auto bit = static_cast<unsigned>(__builtin_ctz(lanes));
      const BucketNeedle& needle = search.needles[search.bucket_begin[bit / 4] + bit % 4];
      const std::size_t start = p - needle.offset;  // wraps when p < offset: out of bounds
      counts[needle.slot] += p >= needle.offset && start + needle.length <= size &&
                             equal_bytes(text + start, needle.bytes, needle.length);
    }
  }
}

/// Confirms candidates [first, last), whose frames lie in the text, with the needles of
/// each bucket 4 at once and no test per candidate of its own; with kPartial, needles
/// longer than the frame are compared whole where their frames match. Called once a tile,
/// out of line: inlined, it had the compiler keep a value of its caller in memory across
/// every candidate (1 % more instructions at 20 strings on the dense log).
template <bool kPartial, bool kOneWord>
__attribute__((noinline, aligned(64))) void confirm_inside_avx2(
    const char* text, std::size_t begin, const MultiSearch& search, const std::uint8_t* bits,
    const std::uint32_t* candidates, std::size_t first, std::size_t last,
    std::uint64_t (&totals)[kBucketCount][kLanes], FrameHits& frame_hits) {
  const __m256i zero = _mm256_setzero_si256();
  const unsigned verified = search.verified;
  for (std::size_t i = first; i < last;) {
    __m256i tally = zero;
    const std::size_t chunk_end = last - i > kTallyCandidates ? i + kTallyCandidates : last;
    for (; i < chunk_end; ++i) {
      const std::size_t p = candidates[i];
      const unsigned buckets = bits[p - begin] & verified;
      const __m256i around = _mm256_broadcastsi128_si256(load_sse2(text + p - kFrameHalf));
      const std::uint32_t partial_bits =
          tally_buckets<kPartial, kOneWord>(around, buckets, search, tally);
      if (kPartial) frame_hits.add(i, partial_bits);
    }
    add_tally(tally, totals);
  }
}

/// The candidates confirmed with the needles of a bucket compared 4 at once: the frame
/// around each candidate, broadcast to both halves, against the frames of needles 0 and 1
/// and of needles 2 and 3, a needle matching when both its words do. Candidates near the
/// text's edges, and buckets the frames cannot serve, go needle by needle.
QUILLSTONE_VECTOR_OP void confirm_candidates_avx2(
    const char* text, std::size_t size, std::size_t begin, const MultiSearch& search,
    const std::uint8_t* bits, const std::uint32_t* candidates, std::size_t count,
    std::uint64_t* frame_hit_entries, std::uint64_t* counts) {
  // The counts live in one register while candidates are confirmed: byte b of lane k
  // counts the hits of lane k's needle in bucket b, and they go to the totals before a
  // byte can overflow. Counters in memory, added at every candidate, cost 6 % of the time
  // at 20 strings on the benchmark log, each add waiting for the one before it.
  std::uint64_t totals[kBucketCount][kLanes] = {};
  const unsigned verified = search.verified;
  const unsigned one_by_one = search.one_by_one;
  FrameHits frame_hits{frame_hit_entries};
  if (one_by_one != 0) {
    // Candidates of a bucket the frames cannot serve go needle by needle, tested one by
    // one with those near the edges. (Testing only those, as below, made 20 strings of a
    // over a text of a 1.17 times as long, in as many instructions.)
    __m256i tally = _mm256_setzero_si256();
    std::size_t tallied = 0;  // candidates since the totals were last brought up to date
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t p = candidates[i];
      unsigned buckets = bits[p - begin] & verified;
      // A frame inside the text holds every needle of these buckets within the text.
      if ((buckets & one_by_one) != 0 || p < kFrameHalf || p + kFrameHalf > size) {
        confirm_candidate(text, size, p, buckets, search, counts);
        continue;
      }
      const __m256i around = _mm256_broadcastsi128_si256(load_sse2(text + p - kFrameHalf));
      frame_hits.add(i, tally_buckets<true, false>(around, buckets, search, tally));
      if (++tallied == kTallyCandidates) {
        add_tally(tally, totals);
        tally = _mm256_setzero_si256();
        tallied = 0;
      }
    }
    add_tally(tally, totals);
  } else {
    // Only the first and last candidates (they ascend) can have a frame that leaves the
    // text; the rest are confirmed with no test of that. At 20 strings on the benchmark
    // log the whole run took 0.79 times as long as with the test at every candidate
    // (paired runs, one core).
    std::size_t first = 0;
    while (first < count && candidates[first] < kFrameHalf) ++first;
    std::size_t last = count;
    while (last > first && candidates[last - 1] + kFrameHalf > size) --last;
    auto needle_by_needle = [&](std::size_t i) {
      const std::size_t p = candidates[i];
      confirm_candidate(text, size, p, bits[p - begin] & verified, search, counts);
    };
    for (std::size_t i = 0; i < first; ++i) needle_by_needle(i);
    if (search.partial != 0) {
      confirm_inside_avx2<true, false>(text, begin, search, bits, candidates, first, last, totals,
                                       frame_hits);
    } else if (search.one_word) {
      confirm_inside_avx2<false, true>(text, begin, search, bits, candidates, first, last, totals,
                                       frame_hits);
    } else {
      confirm_inside_avx2<false, false>(text, begin, search, bits, candidates, first, last, totals,
                                        frame_hits);
    }
    for (std::size_t i = last; i < count; ++i) needle_by_needle(i);
  }
  confirm_frame_hits(text, size, search, candidates, frame_hits, counts);
  for (unsigned rest = verified & ~one_by_one; rest != 0; rest &= rest - 1) {
    const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
    for (unsigned lane = 0; lane < kLanes; ++lane) {
      const std::uint32_t slot = search.lane_slot[bucket][lane];
      if (slot != MultiSearch::kNoLaneSlot) counts[slot] += totals[bucket][lane];
    }
  }
}

/// The confirmation of a tile whose filter has filled the scratch, inlined into the AVX2
/// scan.
QUILLSTONE_VECTOR_OP void confirm_tile(const char* text, std::size_t size, std::size_t begin,
                                       std::size_t end, const MultiSearch& search,
                                       TileScratch& scratch, std::size_t count,
                                       const std::uint64_t* exact_bits, std::uint64_t* counts) {
  confirm_candidates_avx2(text, size, begin, search, scratch.bits, scratch.candidates, count,
                          scratch.frame_hits, counts);
  add_exact_counts(size, begin, end, search, scratch.bits, exact_bits, counts);
}

}  // namespace quillstone::avx2

// The vector header and confirm_tile first: the generic body uses both.
#include "search/one_pass_filter.h"

namespace quillstone {

// The AVX-512 tile scan's confirmation: the same code as the AVX2 scan's, which its target
// (a superset of AVX2) may call. One call per tile, out of line, so that the AVX2 scan
// keeps its confirmation inlined as it was. Aligned to a page, not only to a cache line:
// code added elsewhere moved it 0x1900 bytes, its instructions and their alignment within
// each line the same, and 20 strings of a over lines of a (where each position has
// candidates) took 1.02 to 1.03 times as long; at a page's start, 0.99 to 1.00.
__attribute__((aligned(4096))) void confirm_tile_avx2(const char* text, std::size_t size,
                                                      std::size_t begin, std::size_t end,
                                                      const MultiSearch& search,
                                                      TileScratch& scratch, std::size_t count,
                                                      const std::uint64_t* exact_bits,
                                                      std::uint64_t* counts) {
  avx2::confirm_tile(text, size, begin, end, search, scratch, count, exact_bits, counts);
}

// Aligned to a cache line, so that the speed of its loops does not hang on the code that
// is linked before it: with 20 strings of a over a text of a, where every position
// matches, a change elsewhere that moved it made the whole run 1.2 times as long.
__attribute__((aligned(64))) void scan_tile_avx2(const char* text, std::size_t size,
                                                 std::size_t begin, std::size_t end,
                                                 const MultiSearch& search, TileScratch& scratch,
                                                 std::uint64_t* counts) {
  avx2::scan_tile(text, size, begin, end, search, scratch, counts);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
