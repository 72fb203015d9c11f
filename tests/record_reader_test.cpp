/*
 * Checks the records a RecordReader pulls out of a byte source, including the end-of-input mark
 * 0x1A. Each case reads the same memory source with chunk sizes from 1 byte to 262144 and expects
 * the same records each time, so what the reader carries over a refill must not change the result.
 */
#include "count/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "count/byte_source.h"

namespace quillstone {
namespace {

std::vector<std::string> read_records(const std::string& input, std::size_t chunk_size) {
  MemorySource source(input);
  RecordReader reader(source, chunk_size);
  std::vector<std::string> records;
  // The view is refilled by each call to next, so every record is copied into the list before the
  // following call.
  std::string_view record;
  while (reader.next(record)) records.emplace_back(record);
  return records;
}

struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<std::string> records;
};

// googletest finds this by argument type and prints the case name in place of the fields.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

const std::string k1024(1024, 'x');

class RecordReading : public ::testing::TestWithParam<ReaderCase> {};

// Every case must give the same records whatever the chunk size, so that refill
// boundaries fall inside CR LF pairs, inside records and right on their ends.
TEST_P(RecordReading, GivesTheSameRecordsForEveryChunkSize) {
  for (const std::size_t chunk : {1u, 2u, 3u, 7u, 1023u, 1024u, 1025u, 4096u, 262144u}) {
    EXPECT_EQ(read_records(GetParam().input, chunk), GetParam().records) << "chunk " << chunk;
  }
}

// The mark ends the input wherever it stands, and nothing after it is read: in "a\r\x1a\n" the CR
// stays as data, because the mark and not the LF follows it. A text before the mark still comes
// out as a last record without LF. The literals are split after \x1a because a hex escape takes in
// all hex digits that follow, and "c" or "abc" would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordReading,
    ::testing::Values(
        ReaderCase{"empty", "", {}},
        ReaderCase{"lines", "a\nbb\n", {"a\n", "bb\n"}},
        ReaderCase{"last_line_without_lf", "a\nbb", {"a\n", "bb"}},
        ReaderCase{"crlf_reads_as_lf", "a\r\nbb\r\n", {"a\n", "bb\n"}},
        ReaderCase{"lone_cr_stays", "a\rb\r", {"a\rb\r"}},
        ReaderCase{"cr_cr_lf", "a\r\r\nb", {"a\r\n", "b"}},
        ReaderCase{"eof_mark_ends_input", "a\nb\x1a" "c\nd\n", {"a\n", "b"}},
        ReaderCase{"cr_before_eof_mark_stays", "a\r\x1a\n", {"a\r"}},
        ReaderCase{"eof_mark_first", "\x1a" "abc", {}},
        ReaderCase{"zero_bytes_are_data", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        ReaderCase{"exactly_1024_then_lf", k1024 + "\n", {k1024, "\n"}},
        ReaderCase{"1023_and_lf_fit", k1024.substr(1) + "\n", {k1024.substr(1) + "\n"}},
        ReaderCase{"long_line_splits", k1024 + k1024 + "yz\n", {k1024, k1024, "yz\n"}},
        ReaderCase{"limit_counts_after_translation",
                   k1024.substr(1) + "\r\n" + "b", {k1024.substr(1) + "\n", "b"}},
        ReaderCase{"cr_is_the_1024th_byte",
                   k1024.substr(1) + "\rz\n", {k1024.substr(1) + "\r", "z\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillstone
