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

/// The top bit of each byte of `word` below 0x0E, the bytes up to CR (LF among them),
/// exact up to the first such byte (a borrow may set bits above it).
std::uint64_t bytes_up_to_cr(std::uint64_t word) {
  return (word - kEveryByte * 0x0E) & ~word & kTopBits;
}

/// The bytes of a slot: the longest value and its terminating zero.
constexpr std::size_t kSlotBytes = ValueTable::kMaxValueLength + 1;

/// The index entry where the search for a value with these words begins.
std::size_t index_entry(std::uint64_t low, std::uint64_t high) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15;
  return static_cast<std::size_t>(((low ^ high * kMix) * kMix) >> 56) &
         (ValueTable::kIndexEntries - 1);
}

/// enter_words for a value whose first byte is not zero.
inline bool enter_listable_words(std::uint64_t low, std::uint64_t high, ValueTable& table) {
  // Values that never fill the table are looked up at every marker: a compare call per
  // slot in use made 3 strings with -lID= -p1 (20 values) take 3.7 times as long as the
  // count without values. The index leads to the one or two slots the value can be in,
  // whose bytes past the value's length are zero like the value's own.
  std::size_t entry = index_entry(low, high);
  // A slot's bytes found from the table's bytes: through slots[] the entry took four more
  // operations a lookup, to be narrowed, widened and taken one off.
  static_assert(sizeof table.slots == ValueTable::kSlots * kSlotBytes, "slots lie end to end");
  const char* const slot_bytes = reinterpret_cast<const char*>(&table.slots);
  for (std::size_t in_entry; (in_entry = table.index[entry]) != 0;
       entry = (entry + 1) & (ValueTable::kIndexEntries - 1)) {
    const char* const bytes = slot_bytes + (in_entry - 1) * kSlotBytes;
    if (load_word(bytes) == low && load_word(bytes + 8) == high) return false;
  }
  if (table.taken == ValueTable::kSlots) return false;
  auto& bytes = table.slots[table.taken];
  std::memcpy(bytes.data(), &low, 8);
  std::memcpy(bytes.data() + 8, &high, 8);
  ++table.taken;
  table.index[entry] = static_cast<std::uint8_t>(table.taken);
  return true;
}

/// enter_value for the value whose bytes are the words `low` and `high`, zero past its
/// length. Returns whether it took a slot.
inline bool enter_words(std::uint64_t low, std::uint64_t high, ValueTable& table) {
  return (low & 0xFF) != 0 && enter_listable_words(low, high, table);
}

}  // namespace

void enter_value(const ValueCandidate& candidate, std::size_t length, ValueTable& table) {
  const ValueMasks masks(length);
  enter_words(load_word(candidate.data()) & masks.low, load_word(candidate.data() + 8) & masks.high,
              table);
}

namespace {

/// Whether the value whose words, read at its start, are `low` and `high` holds no byte
/// up to CR.
inline bool holds_no_byte_up_to_cr(std::uint64_t low, std::uint64_t high, const ValueMasks& masks) {
  return ((bytes_up_to_cr(low) & masks.low) | (bytes_up_to_cr(high) & masks.high)) == 0;
}

/// Whether the value whose words, read at its start, are `low` and `high` holds no
/// line-end byte, so that those words are its bytes.
inline bool holds_no_line_end(std::uint64_t low, std::uint64_t high, const ValueMasks& masks) {
  // One test for every byte up to CR first: a value without them, as nearly all are,
  // then takes three operations a word, not eight. A TAB or another such byte only
  // leads to the exact test of the line-end bytes.
  if (holds_no_byte_up_to_cr(low, high, masks)) return true;
  const std::uint64_t line_ends =
      ((bytes_equal_to(low, '\n') | bytes_equal_to(low, '\r')) & masks.low) |
      ((bytes_equal_to(high, '\n') | bytes_equal_to(high, '\r')) & masks.high);
  return line_ends == 0;
}

/// enter_value_at for a value whose bytes are taken one by one, as its record holds them.
void enter_value_by_bytes(const char* at, const char* end, std::size_t length, ValueBytes bytes,
                          ValueTable& table) {
  ValueCandidate candidate{};
  std::size_t filled = 0;
  for (; filled < length && at < end; ++at) {
    if (bytes == ValueBytes::Raw && drops_out(at, end)) continue;
    candidate[filled++] = *at;
    if (*at == '\n') break;  // a record holds an LF only as its last byte
  }
  enter_value(candidate, length, table);
}

/// enter_value_at, kept out of the loop of enter_values_after, which comes here only for
/// the few values that lie near a line's end or hold a control byte.
__attribute__((noinline)) void enter_value_exactly(const char* at, const char* end,
                                                   std::size_t length, ValueBytes bytes,
                                                   ValueTable& table) {
  const ValueMasks masks(length);
  // Read as two words where the value lies before `end` and holds no line-end byte: built
  // byte by byte, the value's words were read back from the bytes just stored, which
  // waited for every one of those stores.
  if (end - at >= ValueTable::kMaxValueLength) {
    const std::uint64_t low = load_word(at) & masks.low;
    const std::uint64_t high = load_word(at + 8) & masks.high;
    if (holds_no_line_end(low, high, masks)) {
      enter_words(low, high, table);
      return;
    }
  }
  enter_value_by_bytes(at, end, length, bytes, table);
}

}  // namespace

void enter_value_at(const char* at, const char* end, std::size_t length, ValueBytes bytes,
                    ValueTable& table) {
  enter_value_exactly(at, end, length, bytes, table);
}

void enter_values_after(const char* text, const char* end, const std::uint32_t* markers,
                        std::size_t count, std::size_t marker_length, std::size_t length,
                        ValueTable& table) {
  if (table.taken == ValueTable::kSlots) return;
  const ValueMasks masks(length);
  const char* const values = text + marker_length;
  for (const std::uint32_t* marker = markers; marker != markers + count; ++marker) {
    const char* const at = values + *marker;
    // Most values lie inside their line and hold no byte up to CR: their words are their
    // bytes, and the table's fill is looked at only where one of them took a slot.
    if (end - at >= ValueTable::kMaxValueLength) {
      const std::uint64_t low = load_word(at) & masks.low;
      const std::uint64_t high = load_word(at + 8) & masks.high;
      if (holds_no_byte_up_to_cr(low, high, masks)) {  // so its first byte is not zero
        if (!enter_listable_words(low, high, table)) continue;
      } else {
        enter_value_exactly(at, end, length, ValueBytes::Raw, table);
      }
    } else {
      enter_value_exactly(at, end, length, ValueBytes::Raw, table);
    }
    // Once every slot is taken, no later value changes the table.
    if (table.taken == ValueTable::kSlots) return;
  }
}

void collect_values(std::string_view record, const ValueRequest& request, ValueTable& table) {
  if (table.taken == ValueTable::kSlots) return;  // no later value changes a full table
  const std::string_view marker = request.marker;
  const std::string_view text = searchable_part(record);
  for (auto at = find_bytes(text, marker); at != std::string_view::npos;
       at = find_bytes(text, marker, at + 1)) {
    enter_value_at(record.data() + at + marker.size(), record.data() + record.size(),
                   request.length, ValueBytes::Record, table);
  }
}

}  // namespace quillstone
