// Whole runs in-process: arguments in, the exact bytes of both streams out.
#include "cli/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/build_date.h"
#include "cli/fixed_texts.h"
#include "support/run_capture.h"
#include "support/temp_dir.h"

namespace quillstone {
namespace {

using testing::as_written;
using testing::banner_bytes;
using testing::kAppLog;
using testing::run_captured;
using testing::usage_bytes;

// Checks the command line tool end to end by running tables of argument lists and comparing the
// exit status, standard output and standard error of each run. A fixture first writes the input
// files into a work directory of its own; one shared test body then runs the case through
// run_captured and compares. RunCase rows describe ordinary runs: their output is stated before
// text-mode translation, and their standard error is the banner plus the one text this enum
// selects. AnswerCase rows state both streams as final bytes, because there the banner may be
// absent and the character set varies by stream. A new case normally needs only a table row, plus
// a file in SetUp if it reads new input.
enum class ErrText { Nothing, Usage, FileNameError, CannotOpen };

struct RunCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;  ///< standard output before the text-mode translation
  ErrText err;      ///< what follows the banner on standard error
  // Rows that leave this out expect kDone. The usage text does not imply kMisused: a run with no
  // arguments prints it and still ends with kDone.
  int status = kDone;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RunCase.
// The Run suites have no name generator and their tests are only numbered, so this name is what
// identifies a failing case; without it the struct would be printed as raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Builds the tail of the expected standard error. The usage text comes from usage_bytes() already
// in its final form, while the two messages are raw constants and still need as_written.
std::string err_after_banner(ErrText err) {
  // There is no default branch, so a compiler that checks enum switches can point out a new
  // enumerator that lacks its text.
  switch (err) {
    case ErrText::Nothing:
      return "";
    case ErrText::Usage:
      return usage_bytes();
    case ErrText::FileNameError:
      // The cp932 form is the right one because Run passes no console settings; the UTF-8 form of
      // a message is checked by Answers.
      return as_written(std::string(kFileNameErrorMessage.cp932));
    case ErrText::CannotOpen:
      return as_written(std::string(kCannotOpenMessage.cp932));
  }
  // Reached only for a value outside the enumerators; it keeps every path of the function
  // returning a string.
  return "";
}

// Gives the lines ID=V100 to ID=V130, one more distinct value than a row shows. Starting at 100
// keeps each value at exactly four bytes, so -p4 takes it whole and none runs into the line end.
std::string thirty_one_values() {
  std::string text;
  for (int i = 0; i < 31; ++i) text += "ID=V" + std::to_string(100 + i) + "\n";
  return text;
}

// The row expected for many.log: ID is counted on all 31 lines, but the value count and the value
// cells stop at 30, so V129 is the last cell and V130 is missing. It must stay in step with
// thirty_one_values().
std::string thirty_values_row() {
  std::string row = "=\"many.log\",31,30,";
  for (int i = 0; i < 30; ++i) row += "=\"V" + std::to_string(100 + i) + "\",";
  return row + "\n";
}

// GoogleTest names need the leading :: here, since plain testing means quillstone::testing inside
// this namespace. A fresh fixture is built for each case, so no case sees files left by another.
class Run : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    work_.write_file("app.log", kAppLog);
    // ERROR stands once on the first line, twice on the second and not on the third: the count is
    // 3, the longest run of lines holding it is 2, and WARN counts 1. Those are the numbers 2,3,1
    // that app.log gives too.
    work_.write_file("crlf.log", "ERROR ID=A001\r\nERROR ERROR ID=B002\r\nWARN ID=A001\r\n");
    // Exists but holds no bytes, so it must open and give zeros, unlike missing.log, which must
    // fail to open.
    work_.write_file("empty.log", "");
    work_.write_file("other.log", "ERROR\nERROR\n");
    work_.write_file("sjis.log", "\x95\x5c\x8e\xa6 \x95\x5c\x8e\xa6\n");  // 表示 表示
    // The length is given because the text holds a zero byte, where a plain literal would end. It
    // is 8 + 9 + 9 = 26 bytes and must be changed along with the text. With -p3 the values are AB
    // LF, AB NUL and A CR B: three different values, although two of them show as AB.
    work_.write_file("lf.log", std::string("x ID=AB\nx ID=AB\0\nx ID=A\rB\n", 26));
    work_.write_file("many.log", thirty_one_values());
    work_.write_file("quote.log", "say \"hi\", a,b\n");
    // Names and values that hold what a bare cell cannot: commas, quotes, line ends and
    // a value cut inside 表.
    for (const char* name : {"a,b.log", "say \"hi\".log", "a\nb.log", "a\rb.log"})
      work_.write_file(name, "ERROR\n");
    // One line for each kind of awkward value, with the length in the case deciding where it is
    // cut. After AB come two double-byte characters: -p4 keeps the first whole, -p3 leaves only
    // its lead byte, which shows as AB?, and -p6 keeps both.
    work_.write_file("values.log", "x ID=12,3 y\nID=\"A\",\nID=AB\x95\x5c\x8e\xa6\nID=\"&A1&\"\n");
  }
  // Cases pass bare names such as -fapp.log, so the run has to take place in the directory these
  // files are written to.
  testing::ScopedWorkDir work_;
};

TEST_P(Run, WritesExactBytes) {
  const RunCase& c = GetParam();
  const auto result = run_captured(c.arguments);
  // EXPECT rather than ASSERT, so that one failing case reports its status and both streams
  // together.
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, as_written(c.out));
  // The banner is expected in every Run case, even where nothing follows it. Runs without a
  // banner, such as --help alone, belong in Answers.
  EXPECT_EQ(result.err, banner_bytes() + err_after_banner(c.err));
}

// A readable file followed by s0 to s20. As the file itself is fine, the number of strings is what
// makes this run end in the usage text.
std::vector<std::string> twenty_one_strings() {
  std::vector<std::string> arguments = {"-fapp.log"};
  for (int i = 0; i < 21; ++i) {
    std::string string = "s";
    string += std::to_string(i);
    arguments.push_back(string);
  }
  return arguments;
}

// How a run ends. Standard output gets a line end even when the run fails. A file with neither
// strings nor options still has its name written before the usage text, while a header alone is a
// complete run. A file that cannot be opened ends the run at once: the valid -fapp.log after
// -fmissing.log is never used.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Run,
    ::testing::Values(
        RunCase{"no_arguments", {}, "\n", ErrText::Usage},
        RunCase{"header_alone", {"-h"}, "=\"Fname\",\n", ErrText::Nothing},
        RunCase{"file_alone", {"-fapp.log"}, "=\"app.log\",\n", ErrText::Usage, kMisused},
        RunCase{"lone_f_is_an_error",
                {"-f", "app.log", "ERROR"},
                "\n",
                ErrText::FileNameError,
                kFailed},
        RunCase{"missing_file", {"-fmissing.log", "ERROR"}, "\n", ErrText::CannotOpen, kFailed},
        RunCase{"directory_is_not_a_file", {"-f.", "ERROR"}, "\n", ErrText::CannotOpen, kFailed},
        RunCase{"error_stops_before_later_arguments",
                {"-h", "-fmissing.log", "-fapp.log"},
                "\n",
                ErrText::CannotOpen,
                kFailed},
        RunCase{"strings_without_a_file", {"ERROR", "WARN"}, "\n", ErrText::Usage, kMisused},
        RunCase{"options_without_a_file", {"-c", "-lID=", "-p4"}, "\n", ErrText::Usage, kMisused},
        RunCase{"twenty_one_strings", twenty_one_strings(), "\n", ErrText::Usage, kMisused},
        // Elsewhere than alone they are comparison strings, as -- is.
        RunCase{
            "help_beside_a_file", {"-fapp.log", "--help"}, "=\"app.log\",0,\n", ErrText::Nothing},
        RunCase{"version_in_a_header",
                {"-h", "--version"},
                "=\"Fname\",=\"--version\",\n",
                ErrText::Nothing},
        RunCase{"help_and_version_alone_are_usage",
                {"--help", "--version"},
                "\n",
                ErrText::Usage,
                kMisused}));

// The columns of a row and their order: name, longest run if -c is given, one count per string,
// then the value count and the values. The header labels only the first value column, so a data
// row may be longer than its header. Of -h and -f the last one given decides between header and
// data. With -c and no strings, the run covers all lines: 2 for other.log.
INSTANTIATE_TEST_SUITE_P(
    Rows, Run,
    ::testing::Values(
        RunCase{"example_header",
                {"-h", "-c", "-lID=", "-p4", "ERROR", "WARN"},
                "=\"Fname\",=\"ERROR" + std::string(kConsecutiveLinesSuffix) +
                    "\",=\"ERROR\",=\"WARN\",=\"PnNum\",=\"ID=\",\n",
                ErrText::Nothing},
        RunCase{"example_data",
                {"-fapp.log", "-c", "ERROR", "WARN"},
                "=\"app.log\",2,3,1,\n",
                ErrText::Nothing},
        RunCase{"example_data_with_values",
                {"-fapp.log", "-c", "-lID=", "-p4", "ERROR", "WARN"},
                "=\"app.log\",2,3,1,2,=\"A001\",=\"B002\",\n",
                ErrText::Nothing},
        RunCase{"crlf_file_counts_the_same",
                {"-fcrlf.log", "-c", "ERROR", "WARN"},
                "=\"crlf.log\",2,3,1,\n",
                ErrText::Nothing},
        RunCase{"string_not_found", {"-fapp.log", "FATAL"}, "=\"app.log\",0,\n", ErrText::Nothing},
        RunCase{"empty_file",
                {"-fempty.log", "-c", "-lID=", "-p4", "ERROR"},
                "=\"empty.log\",0,0,0,\n",
                ErrText::Nothing},
        RunCase{"header_wins_when_last",
                {"-fapp.log", "-h", "ERROR"},
                "=\"Fname\",=\"ERROR\",\n",
                ErrText::Nothing},
        RunCase{"file_wins_when_last",
                {"-h", "-fapp.log", "ERROR"},
                "=\"app.log\",3,\n",
                ErrText::Nothing},
        RunCase{"dash_arguments_are_strings",
                {"-fapp.log", "-x", "-F", "--", "-"},
                "=\"app.log\",0,0,0,0,\n",
                ErrText::Nothing},
        RunCase{"second_file_is_read_and_named",
                {"-fapp.log", "-fother.log", "-c"},
                "=\"other.log\",2,\n",
                ErrText::Nothing},
        RunCase{"header_without_strings_but_c",
                {"-h", "-c"},
                "=\"Fname\",=\"" + std::string(kConsecutiveLinesSuffix) + "\",\n",
                ErrText::Nothing},
        RunCase{"escapes_in_strings_and_header",
                {"-h", "ID\\s=", "a\\tb", "c\\\\d"},
                "=\"Fname\",=\"ID =\",=\"a\tb\",=\"c\\d\",\n",
                ErrText::Nothing},
        RunCase{"escaped_space_counts",
                {"-fapp.log", "ERROR\\sID"},
                "=\"app.log\",2,\n",
                ErrText::Nothing},
        // 表 ends in 0x5C, which pairs with \s; 表示 is found twice.
        RunCase{"shift_jis_strings",
                {"-fsjis.log", "\x95\x5c\x8e\xa6", "\x95\x5cs"},
                "=\"sjis.log\",2,0,\n",
                ErrText::Nothing},
        RunCase{"forty_byte_string_is_kept_whole",
                {"-h", "0123456789012345678901234567890123456789"},
                "=\"Fname\",=\"0123456789012345678901234567890123456789\",\n",
                ErrText::Nothing},
        RunCase{"empty_string_runs_but_totals_zero",
                {"-fapp.log", "-c", ""},
                "=\"app.log\",3,0,\n",
                ErrText::Nothing},
        // A value shows up to its first zero byte, CR or LF, so the row stays one line;
        // the values are still told apart by all their bytes.
        RunCase{"value_with_line_end_stays_on_the_line",
                {"-flf.log", "-lID=", "-p3", "x"},
                "=\"lf.log\",3,3,=\"AB\",=\"AB\",=\"A\",\n",
                ErrText::Nothing},
        RunCase{"thirty_values_at_most",
                {"-fmany.log", "-lID=", "-p4", "ID"},
                thirty_values_row(),
                ErrText::Nothing},
        RunCase{"length_with_trailing_text",
                {"-fapp.log", "-lID=", "-p2xyz", "WARN"},
                "=\"app.log\",1,2,=\"A0\",=\"B0\",\n",
                ErrText::Nothing},
        RunCase{"marker_without_p_changes_nothing",
                {"-fapp.log", "-l", "ERROR"},
                "=\"app.log\",3,\n",
                ErrText::Nothing}));

// Every text cell reads back as its text: a comma or a double quote makes the cell a
// quoted CSV field, text stops at its first CR or LF, and a lead byte with no second byte
// shows as ?. Cells without these keep their bytes.
const std::string kSuffix(kConsecutiveLinesSuffix);
// Quotes are doubled twice in a quoted cell, once for the formula text and once for the CSV field.
// So say "hi".log becomes ="say ""hi"".log" and then "=""say """"hi"""".log""". Cutting and the ?
// replacement apply to the string before the suffix is joined on: ERR LF OR gives ERR plus the
// suffix, and a lone lead byte cannot pair with the suffix's first byte.
INSTANTIATE_TEST_SUITE_P(
    Cells, Run,
    ::testing::Values(
        RunCase{"file_name_with_comma",
                {"-fa,b.log", "ERROR"},
                "\"=\"\"a,b.log\"\"\",1,\n",
                ErrText::Nothing},
        RunCase{"file_name_with_quotes",
                {"-fsay \"hi\".log", "ERROR"},
                "\"=\"\"say \"\"\"\"hi\"\"\"\".log\"\"\",1,\n",
                ErrText::Nothing},
        RunCase{"file_name_with_lf", {"-fa\nb.log", "ERROR"}, "=\"a\",1,\n", ErrText::Nothing},
        RunCase{"file_name_with_cr", {"-fa\rb.log", "ERROR"}, "=\"a\",1,\n", ErrText::Nothing},
        RunCase{"strings_with_quote_and_comma",
                {"-h", "say \"hi\"", "a,b", "plain"},
                "=\"Fname\",\"=\"\"say \"\"\"\"hi\"\"\"\"\"\"\",\"=\"\"a,b\"\"\",=\"plain\",\n",
                ErrText::Nothing},
        // Only the cell is cut: the string is still counted with its LF.
        RunCase{"string_with_lf_in_header",
                {"-h", "A001\n"},
                "=\"Fname\",=\"A001\",\n",
                ErrText::Nothing},
        RunCase{"string_with_lf_counted_whole",
                {"-fapp.log", "A001\n"},
                "=\"app.log\",2,\n",
                ErrText::Nothing},
        RunCase{"longest_run_cell_with_comma",
                {"-h", "-c", "x,y"},
                "=\"Fname\",\"=\"\"x,y" + kSuffix + "\"\"\",\"=\"\"x,y\"\"\",\n",
                ErrText::Nothing},
        RunCase{"longest_run_cell_cut_before_its_suffix",
                {"-h", "-c", "ERR\nOR"},
                "=\"Fname\",=\"ERR" + kSuffix + "\",=\"ERR\",\n",
                ErrText::Nothing},
        RunCase{"longest_run_cell_of_a_lone_lead_byte",
                {"-h", "-c", "\x95"},
                "=\"Fname\",=\"?" + kSuffix + "\",=\"?\",\n",
                ErrText::Nothing},
        RunCase{"marker_with_quote",
                {"-h", "-lID=\"", "-p4"},
                "=\"Fname\",=\"PnNum\",\"=\"\"ID=\"\"\"\"\"\"\",\n",
                ErrText::Nothing},
        RunCase{"marker_with_lf",
                {"-h", "-lID=\n", "-p4"},
                "=\"Fname\",=\"PnNum\",=\"ID=\",\n",
                ErrText::Nothing},
        RunCase{
            "values_with_comma_and_quotes",
            {"-fvalues.log", "-lID=", "-p4", "ID="},
            "=\"values.log\",4,4,\"=\"\"12,3\"\"\",\"=\"\"\"\"\"\"A\"\"\"\",\"\"\",=\"AB\x95\x5c\","
            "\"=\"\"\"\"\"\"&A1\"\"\",\n",
            ErrText::Nothing},
        RunCase{"value_cut_inside_a_character",
                {"-fvalues.log", "-lID=", "-p3", "ID="},
                "=\"values.log\",4,4,\"=\"\"12,\"\"\",\"=\"\"\"\"\"\"A\"\"\"\"\"\"\",=\"AB?\","
                "\"=\"\"\"\"\"\"&A\"\"\",\n",
                ErrText::Nothing},
        RunCase{"formula_in_a_value_stays_text",
                {"-fvalues.log", "-lID=", "-p6", "ID="},
                "=\"values.log\",4,4,\"=\"\"12,3 y\"\"\",\"=\"\"\"\"\"\"A\"\"\"\",\"\"\","
                "=\"AB\x95\x5c\x8e\xa6\",\"=\"\"\"\"\"\"&A1&\"\"\"\"\"\"\",\n",
                ErrText::Nothing},
        // 表示, ideographic space, half-width ア and bytes that start no pair stay as
        // they are; a lead byte before a quote, a comma or the end shows as ?.
        RunCase{"shift_jis_cells",
                {"-h", "\x95\x5c\x8e\xa6\x81\x40\xb1\x80\xa0\xfd", "\x95\"", "\x95,", "a\xe0"},
                "=\"Fname\",=\"\x95\x5c\x8e\xa6\x81\x40\xb1\x80\xa0\xfd\",\"=\"\"?\"\"\"\"\"\"\","
                "\"=\"\"?,\"\"\",=\"a?\",\n",
                ErrText::Nothing}));

// A length needs a marker that is not empty and must lie in 1 to 16. A bare -p counts as 0, and
// twenty nines exceed 64 bits, so they must be refused and not wrap into the range. The check also
// holds for a header, and it comes before any cell: not even the file name is written. A marker
// without a length is no error; Rows covers that.
INSTANTIATE_TEST_SUITE_P(
    UnusableValueOptions, Run,
    ::testing::Values(
        RunCase{"p_without_l", {"-fapp.log", "-p4", "ERROR"}, "\n", ErrText::Usage, kMisused},
        RunCase{"p_without_l_in_a_header", {"-h", "-p4", "ERROR"}, "\n", ErrText::Usage, kMisused},
        RunCase{
            "empty_marker", {"-fapp.log", "-l", "-p4", "ERROR"}, "\n", ErrText::Usage, kMisused},
        RunCase{"lone_p_is_length_zero",
                {"-fapp.log", "-lID=", "-p", "ERROR"},
                "\n",
                ErrText::Usage,
                kMisused},
        RunCase{"length_seventeen",
                {"-fapp.log", "-lID=", "-p17", "ERROR"},
                "\n",
                ErrText::Usage,
                kMisused},
        RunCase{"negative_length", {"-h", "-lID=", "-p-1"}, "\n", ErrText::Usage, kMisused},
        RunCase{"huge_length",
                {"-h", "-lID=", "-p99999999999999999999"},
                "\n",
                ErrText::Usage,
                kMisused},
        RunCase{"length_sixteen_is_fine",
                {"-h", "-lID=", "-p16"},
                "=\"Fname\",=\"PnNum\",=\"ID=\",\n",
                ErrText::Nothing}));

// --help and --version answer on standard output alone, with no banner and no row's line
// end; the texts take the character set of the stream they are written to.
struct AnswerCase {
  // Becomes part of the test name through the generator at the end of the table, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  std::vector<std::string> arguments;
  // An empty {} keeps the defaults, under which both streams get Shift_JIS.
  Consoles consoles;
  // Unlike RunCase::out, this is compared as it stands, so a case must apply as_written itself or
  // spell out the CR LF.
  std::string out;  ///< exact bytes
  std::string err;  ///< exact bytes
  int status;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public ::testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override { work_.write_file("app.log", kAppLog); }
  // New and empty for each case, which is why missing.log can be relied on not to exist.
  testing::ScopedWorkDir work_;
};

// Adds nothing to the expected streams, not even the banner, so a case can show that --help and
// --version leave standard error empty.
TEST_P(Answers, WriteTheirTextInTheStreamsCharacterSet) {
  const AnswerCase& c = GetParam();
  const auto result = run_captured(c.arguments, c.consoles);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
}

// Only the named stream is switched to UTF-8; the other keeps its default, which lets the cases
// show that each stream's character set is chosen separately.
constexpr Consoles kUtf8Out{.out_charset = TextCharset::Utf8};
constexpr Consoles kUtf8Err{.err_charset = TextCharset::Utf8};
// Takes the date from build_date(), so the expected line follows the build. The line has its own
// CR LF and still goes through as_written, because the program's text passes the same translation.
const std::string kVersionLine =
    as_written("Quillstone - Ver1.0(" + std::string(build_date()) + ")\r\n");

// Help goes to standard output and follows that stream's character set, while usage after a
// mistake goes to standard error and follows the other. The version line is the same bytes in both
// sets. The Japanese message is a plain literal here, so this source must be compiled with UTF-8
// as its execution character set for the bytes to match.
INSTANTIATE_TEST_SUITE_P(
    HelpVersionAndCharsets, Answers,
    ::testing::Values(
        AnswerCase{"help", {"--help"}, {}, usage_bytes(), "", kDone},
        AnswerCase{"help_at_a_utf8_terminal",
                   {"--help"},
                   kUtf8Out,
                   usage_bytes(TextCharset::Utf8),
                   "",
                   kDone},
        // Where standard error is the UTF-8 terminal, standard output still gets Shift_JIS.
        AnswerCase{"help_redirected_beside_a_utf8_terminal",
                   {"--help"},
                   kUtf8Err,
                   usage_bytes(),
                   "",
                   kDone},
        AnswerCase{"version", {"--version"}, {}, kVersionLine, "", kDone},
        AnswerCase{"version_at_a_utf8_terminal", {"--version"}, kUtf8Out, kVersionLine, "", kDone},
        AnswerCase{"usage_at_a_utf8_terminal",
                   {"ERROR"},
                   kUtf8Err,
                   "\r\n",
                   banner_bytes() + usage_bytes(TextCharset::Utf8),
                   kMisused},
        AnswerCase{"message_at_a_utf8_terminal",
                   {"-fmissing.log", "ERROR"},
                   kUtf8Err,
                   "\r\n",
                   banner_bytes() + as_written("ファイルがオープンできません\r\n\n"),
                   kFailed},
        // The row stays Shift_JIS: it is data for the CSV, not a text for the reader.
        AnswerCase{"row_stays_shift_jis_at_a_utf8_terminal",
                   {"-h", "-c", "ERROR"},
                   {.out_charset = TextCharset::Utf8, .err_charset = TextCharset::Utf8},
                   as_written("=\"Fname\",=\"ERROR" + std::string(kConsecutiveLinesSuffix) +
                              "\",=\"ERROR\",\n"),
                   banner_bytes(),
                   kDone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillstone
