/*
 * Checks how input that arrives in pieces is put together into records of at most 1024 bytes, with
 * CR LF read as a single LF. The helper feeds one assembler piece by piece, then calls finish to
 * bring out a last record that has no LF. Each case runs with several piece sizes against the same
 * expected records, so any state lost between two feeds shows up as a difference.
 */
#include "count/record_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillstone {
namespace {

// `piece_size` must not be 0, or the loop would not advance. The last piece may be shorter, since
// substr stops at the end of the input.
std::vector<std::string> read_records(const std::string& input, std::size_t piece_size) {
  RecordAssembler assembler;
  std::vector<std::string> records;
  // Copies each record into a string of its own, so the result does not depend on how long the
  // view handed to the callback stays valid.
  const auto keep = [&](std::string_view record) { records.emplace_back(record); };
  for (std::size_t at = 0; at < input.size(); at += piece_size) {
    assembler.feed(std::string_view(input).substr(at, piece_size), keep);
  }
  assembler.finish(keep);
  // After finish nothing may be left pending. EXPECT is used because ASSERT returns without a
  // value and would not compile in this function.
  EXPECT_TRUE(assembler.at_record_start());
  return records;
}

// `name` also becomes part of the test name, so it must be unique in the suite and hold just
// letters, digits and underscores.
struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<std::string> records;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

const std::string k1024(1024, 'x');
const std::string kCr1024(1024, '\r');

/// `unit` repeated until the text is `size` bytes long (the last copy cut short).
std::string repeated(const std::string& unit, std::size_t size) {
  // `unit` must not be empty, or the text would not grow. With "a\r" and size 5 the loop reaches 6
  // bytes and the resize leaves "a\ra\ra".
  std::string text;
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

/// A CR before every byte of `text`.
std::string cr_before_each(const std::string& text) {
  std::string out;
  for (const char byte : text) {
    out += '\r';
    out += byte;
  }
  return out;
}

class RecordAssembly : public ::testing::TestWithParam<ReaderCase> {};

// Every case must give the same records however the input is cut into pieces, so that
// cuts fall inside CR LF pairs, inside records and right on their ends.
TEST_P(RecordAssembly, GivesTheSameRecordsForEveryPieceSize) {
  // 1023, 1024 and 1025 cut just around the record limit; 4096 is longer than any input below and
  // so feeds it in one piece.
  for (const std::size_t piece : {1u, 2u, 3u, 7u, 1023u, 1024u, 1025u, 4096u}) {
    EXPECT_EQ(read_records(GetParam().input, piece), GetParam().records) << "piece " << piece;
  }
}

// The limit counts translated bytes. 1030 CRs and an LF give 1024 CRs, then the six left over plus
// the LF become five CRs and an LF. After 1023 letters, a CR followed by "z" is data and fills the
// record, while a CR followed by LF makes the LF its last byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordAssembly,
    ::testing::Values(
        ReaderCase{"empty", "", {}}, ReaderCase{"lines", "a\nbb\n", {"a\n", "bb\n"}},
        ReaderCase{"last_line_without_lf", "a\nbb", {"a\n", "bb"}},
        ReaderCase{"crlf_reads_as_lf", "a\r\nbb\r\n", {"a\n", "bb\n"}},
        ReaderCase{"lone_cr_stays", "a\rb\r", {"a\rb\r"}},
        ReaderCase{"cr_cr_lf", "a\r\r\nb", {"a\r\n", "b"}},
        ReaderCase{"zero_bytes_are_data", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        ReaderCase{"exactly_1024_then_lf", k1024 + "\n", {k1024, "\n"}},
        ReaderCase{"1023_and_lf_fit", k1024.substr(1) + "\n", {k1024.substr(1) + "\n"}},
        ReaderCase{"long_line_splits", k1024 + k1024 + "yz\n", {k1024, k1024, "yz\n"}},
        ReaderCase{"limit_counts_after_translation",
                   k1024.substr(1) + "\r\n" + "b",
                   {k1024.substr(1) + "\n", "b"}},
        ReaderCase{
            "cr_is_the_1024th_byte", k1024.substr(1) + "\rz\n", {k1024.substr(1) + "\r", "z\n"}},
        // Text without LFs: lone CRs stay, so records are plain 1024-byte cuts.
        ReaderCase{"cr_only", repeated("\r", 2500), {kCr1024, kCr1024, repeated("\r", 452)}},
        ReaderCase{"a_cr_repeated",
                   repeated("a\r", 2100),
                   {repeated("a\r", 1024), repeated("a\r", 1024), repeated("a\r", 52)}},
        ReaderCase{
            "cr_only_then_crlf", repeated("\r", 1030) + "\n", {kCr1024, repeated("\r", 5) + "\n"}},
        ReaderCase{"crs_then_crlf_fill_one_record",
                   repeated("\r", 1023) + "\n",
                   {repeated("\r", 1022) + "\n"}},
        ReaderCase{"cr_before_every_byte", cr_before_each("ab\ncd\n"), {"\ra\rb\n", "\rc\rd\n"}},
        ReaderCase{"cr_before_every_byte_of_a_long_line",
                   cr_before_each(repeated("x", 600)) + "\r\n",
                   {cr_before_each(repeated("x", 512)), cr_before_each(repeated("x", 88)) + "\n"}},
        ReaderCase{"1025_then_lf", k1024 + "y\n", {k1024, "y\n"}},
        ReaderCase{"1024_then_crlf", k1024 + "\r\nz", {k1024, "\n", "z"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillstone
