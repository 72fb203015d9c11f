#include "search/byte_search.h"

#include "search/words.h"
#include "search/x86.h"

namespace quillstone {

const char* find_byte(const char* text, std::size_t size, char byte) {
  std::size_t at = 0;
#ifdef QUILLSTONE_X86_64
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; at + 16 <= size; at += 16) {
    const auto hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load_sse2(text + at), wanted)));
    if (hits != 0) return text + at + static_cast<std::size_t>(__builtin_ctz(hits));
  }
#endif
  for (; at < size; ++at) {
    if (text[at] == byte) return text + at;
  }
  return nullptr;
}

const char* find_last_byte(const char* text, std::size_t size, char byte) {
  std::size_t end = size;
#ifdef QUILLSTONE_X86_64
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; end >= 16; end -= 16) {
    const auto hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(load_sse2(text + end - 16), wanted)));
    if (hits != 0) return text + end - 16 + (31 - static_cast<std::size_t>(__builtin_clz(hits)));
  }
#endif
  for (; end > 0; --end) {
    if (text[end - 1] == byte) return text + end - 1;
  }
  return nullptr;
}

bool same_bytes(const char* a, const char* b, std::size_t length) {
  return equal_bytes(a, b, length);
}

std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const char* const data = text.data();
  const std::size_t length = needle.size();
  const std::size_t last_start = text.size() - length;
  if (length == 1) {
    const char* hit = find_byte(data + from, last_start - from + 1, needle[0]);
    return hit ? static_cast<std::size_t>(hit - data) : std::string_view::npos;
  }
#ifdef QUILLSTONE_X86_64
  // The first and the last byte at 16 starts at once. The exact path searches long lines
  // this way, and in their dumps of digits a needle's first byte alone (the 7 of 777)
  // stood every few bytes: finding it and comparing the rest took 7 % of the time at 20
  // strings on the benchmark log.
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[length - 1]);
  for (; from + 16 <= last_start + 1; from += 16) {
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(load_sse2(data + from), first),
                      _mm_cmpeq_epi8(load_sse2(data + from + length - 1), last))));
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(hits));
      if (equal_bytes(data + at + 1, needle.data() + 1, length - 2)) return at;
    }
  }
#endif
  for (; from <= last_start; ++from) {
    if (data[from] == needle[0] && equal_bytes(data + from + 1, needle.data() + 1, length - 1))
      return from;
  }
  return std::string_view::npos;
}

}  // namespace quillstone
