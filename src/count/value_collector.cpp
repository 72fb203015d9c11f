#include "count/value_collector.h"

#include <cstring>

#include "count/record.h"
#include "count/record_search.h"
#include "search/words.h"

namespace quillstone {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kTopBits = 0x8080808080808080;

/// The mask of the first `length` bytes (at most 8) of a word as it lies in memory.
std::uint64_t word_mask(std::size_t length) {
  return length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
}

/// The masks of the two words of a value of `length` bytes.
struct ValueMasks {
  explicit ValueMasks(std::size_t length)
      : low(word_mask(length)), high(length > 8 ? word_mask(length - 8) : 0) {}
  std::uint64_t low;
  std::uint64_t high;
};

/// The top bit of each byte of `word` that is `byte`, exact up to the first such byte
/// (a borrow may set bits above it).
std::uint64_t bytes_equal_to(std::uint64_t word, char byte) {
  const std::uint64_t diff = word ^ (kEveryByte * static_cast<unsigned char>(byte));
  return (diff - kEveryByte) & ~diff & kTopBits;
}

/// The index entry where the search for a value with these words begins.
std::size_t index_entry(std::uint64_t low, std::uint64_t high) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15;
  return static_cast<std::size_t>(((low ^ high * kMix) * kMix) >> 58) &
         (ValueTable::kIndexEntries - 1);
}

/// enter_value for the value whose bytes are the words `low` and `high`, zero past its
/// length.
void enter_words(std::uint64_t low, std::uint64_t high, ValueTable& table) {
  if ((low & 0xFF) == 0) return;
  // Values that never fill the table are looked up at every marker: a compare call per
  // slot in use made 3 strings with -lID= -p1 (20 values) take 3.7 times as long as the
  // count without values. The index leads to the one or two slots the value can be in,
  // whose bytes past the value's length are zero like the value's own.
  std::size_t entry = index_entry(low, high);
  for (; table.index[entry] != 0; entry = (entry + 1) & (ValueTable::kIndexEntries - 1)) {
    const auto& bytes = table.slots[table.index[entry] - 1];
    if (load_word(bytes.data()) == low && load_word(bytes.data() + 8) == high) return;
  }
  if (table.taken == ValueTable::kSlots) return;
  auto& bytes = table.slots[table.taken];
  std::memcpy(bytes.data(), &low, 8);
  std::memcpy(bytes.data() + 8, &high, 8);
  ++table.taken;
  table.index[entry] = static_cast<std::uint8_t>(table.taken);
}

}  // namespace

void enter_value(const ValueCandidate& candidate, std::size_t length, ValueTable& table) {
  const ValueMasks masks(length);
  enter_words(load_word(candidate.data()) & masks.low, load_word(candidate.data() + 8) & masks.high,
              table);
}

namespace {

/// enter_value_at with the masks of the value's length.
inline void enter_value_from(const char* at, const char* end, std::size_t length,
                             const ValueMasks& masks, ValueBytes bytes, ValueTable& table) {
  if (end - at >= ValueTable::kMaxValueLength) {
    // Read as two words where no line-end byte stands among the value's: built byte by
    // byte, the value's words were then read back from the bytes just stored, which
    // waited for every one of those stores.
    const std::uint64_t low = load_word(at) & masks.low;
    const std::uint64_t high = load_word(at + 8) & masks.high;
    const std::uint64_t line_ends =
        ((bytes_equal_to(low, '\n') | bytes_equal_to(low, '\r')) & masks.low) |
        ((bytes_equal_to(high, '\n') | bytes_equal_to(high, '\r')) & masks.high);
    if (line_ends == 0) return enter_words(low, high, table);
  }
  ValueCandidate candidate{};
  std::size_t filled = 0;
  for (; filled < length && at < end; ++at) {
    if (bytes == ValueBytes::Raw && drops_out(at, end)) continue;
    candidate[filled++] = *at;
    if (*at == '\n') break;  // a record holds an LF only as its last byte
  }
  enter_value(candidate, length, table);
}

}  // namespace

void enter_value_at(const char* at, const char* end, std::size_t length, ValueBytes bytes,
                    ValueTable& table) {
  enter_value_from(at, end, length, ValueMasks(length), bytes, table);
}

void enter_values_after(const char* text, const char* end, const std::uint32_t* markers,
                        std::size_t count, std::size_t marker_length, std::size_t length,
                        ValueTable& table) {
  const ValueMasks masks(length);
  for (std::size_t i = 0; i < count; ++i) {
    enter_value_from(text + markers[i] + marker_length, end, length, masks, ValueBytes::Raw, table);
  }
}

void collect_values(std::string_view record, const ValueRequest& request, ValueTable& table) {
  const std::string_view marker = request.marker;
  const std::string_view text = searchable_part(record);
  for (auto at = find_bytes(text, marker); at != std::string_view::npos;
       at = find_bytes(text, marker, at + 1)) {
    enter_value_at(record.data() + at + marker.size(), record.data() + record.size(),
                   request.length, ValueBytes::Record, table);
  }
}

}  // namespace quillstone
