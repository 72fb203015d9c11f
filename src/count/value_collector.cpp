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

/// The bytes of a slot: the longest value and its terminating zero.
constexpr std::size_t kSlotBytes = ValueTable::kMaxValueLength + 1;

/// The index entry where the search for a value with these words begins.
std::size_t index_entry(std::uint64_t low, std::uint64_t high) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15;
  static_assert(ValueTable::kIndexEntries == 256, "the product's top byte is the entry");
  return static_cast<std::size_t>(((low ^ high * kMix) * kMix) >> 56);
}

/// enter_value for the value whose bytes are the words `low` and `high`, zero past its
/// length. Returns whether it took a slot.
inline bool enter_words(std::uint64_t low, std::uint64_t high, ValueTable& table) {
  if ((low & 0xFF) == 0) return false;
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

}  // namespace

void enter_value(const ValueCandidate& candidate, std::size_t length, ValueTable& table) {
  const ValueMasks masks(length);
  enter_words(load_word(candidate.data()) & masks.low, load_word(candidate.data() + 8) & masks.high,
              table);
}

namespace {

/// Whether the value whose words are `low` and `high` (zero past its length) holds no LF.
inline bool holds_no_lf(std::uint64_t low, std::uint64_t high) {
  // Without an LF no bit is set at all; with one, the lowest LF's bit always is.
  return (bytes_equal_to(low, '\n') | bytes_equal_to(high, '\n')) == 0;
}

/// Whether the value of `length` bytes at `at`, whose words are `low` and `high`, is those
/// words as its record holds them: a record holds an LF only as its last byte, and of raw
/// bytes it drops only a CR before an LF, so a value without an LF among its bytes, nor
/// from raw bytes right after them, is its bytes as they stand. Testing for the LF alone
/// takes half the operations of testing for LF and CR, and takes a value holding a TAB
/// or a lone CR as fast as any other.
inline bool reads_as_its_words(const char* at, std::size_t length, std::uint64_t low,
                               std::uint64_t high, ValueBytes bytes) {
  return holds_no_lf(low, high) && (bytes == ValueBytes::Record || at[length] != '\n');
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
/// the few values that reach their line's end or the text's.
__attribute__((noinline)) void enter_value_exactly(const char* at, const char* end,
                                                   std::size_t length, ValueBytes bytes,
                                                   ValueTable& table) {
  const ValueMasks masks(length);
  // Read as two words where the value and, from raw bytes, the byte after it lie before
  // `end`: built byte by byte, the value's words were read back from the bytes just
  // stored, which waited for every one of those stores.
  const auto room = static_cast<std::size_t>(end - at);
  if (room >= ValueTable::kMaxValueLength && (bytes == ValueBytes::Record || room > length)) {
    const std::uint64_t low = load_word(at) & masks.low;
    const std::uint64_t high = load_word(at + 8) & masks.high;
    if (reads_as_its_words(at, length, low, high, bytes)) {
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
    // Most values lie inside their line: their words are their bytes, and the table's
    // fill is looked at only where one of them took a slot.
    if (end - at > static_cast<std::ptrdiff_t>(ValueTable::kMaxValueLength)) {
      const std::uint64_t low = load_word(at) & masks.low;
      const std::uint64_t high = load_word(at + 8) & masks.high;
      if (reads_as_its_words(at, length, low, high, ValueBytes::Raw)) {
        if (!enter_words(low, high, table)) continue;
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
