// The strict RFC 4180 reader the log checks rely on: what it accepts, what it
// gives back, and each kind of malformed input it must refuse.
#include "strict_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;
using testsupport::CsvError;
using testsupport::readCsv;

// One input that must be accepted, paired with the records it must give; GetParam() hands it to
// the test body.
struct Valid {
  const char* name;
  std::string bytes;
  Records records;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
  // raw bytes.
  friend void PrintTo(const Valid& c, std::ostream* os) { *os << c.name; }
};

class CsvReaderAccepts : public ::testing::TestWithParam<Valid> {};

TEST_P(CsvReaderAccepts, AndGivesBackTheFields) {
  EXPECT_EQ(readCsv(GetParam().bytes), GetParam().records);
}

// "Nothing" has no records, while the bare CR LF of "EmptyLine" makes one record with one empty
// field. "NulByte" passes its length because a plain literal would end at the NUL: a, NUL, b,
// comma, c, CR, LF make 7 bytes.
INSTANTIATE_TEST_SUITE_P(
    Csv, CsvReaderAccepts,
    ::testing::Values(
        Valid{"Nothing", "", {}}, Valid{"EmptyLine", "\r\n", {{""}}},
        Valid{"TwoRecords", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        Valid{"EmptyFields", ",,\r\n", {{"", "", ""}}},
        Valid{"QuotedEmpty", "\"\",x\r\n", {{"", "x"}}},
        Valid{"QuotedSeparatorsAndBreaks",
              "\"a,b\",\"c\r\nd\",\"\r\",\"\n\"\r\n",
              {{"a,b", "c\r\nd", "\r", "\n"}}},
        Valid{"DoubledQuotes", "\"\"\"\",\"x\"\"y\"\r\n", {{"\"", "x\"y"}}},
        Valid{"SpacesKept", " a , b \r\n", {{" a ", " b "}}},
        Valid{"RawBytes",
              std::string("\x01\xff\xc3\xa9\t", 5) + "\r\n",
              {{std::string("\x01\xff\xc3\xa9\t", 5)}}},
        Valid{"NulByte",
              std::string("a\0b,c\r\n", 7),
              {{std::string("a\0b", 3), "c"}}}),
    [](const ::testing::TestParamInfo<Valid>& c) { return c.param.name; });

// `offset` counts from the start of the whole input, not of the record at fault.
struct Malformed {
  const char* name;
  std::string bytes;
  std::size_t offset;
  friend void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }
};

class CsvReaderRefuses : public ::testing::TestWithParam<Malformed> {};

TEST_P(CsvReaderRefuses, AndSaysWhere) {
  try {
    const Records records = readCsv(GetParam().bytes);
    // Reached only when readCsv returns without throwing; without this line a wrongly accepted
    // input would pass.
    ADD_FAILURE() << "accepted, " << records.size() << " records";
  } catch (const CsvError& error) {
    EXPECT_EQ(error.offset(), GetParam().offset) << error.what();
  }
}

// An unterminated field is reported at its opening quote (2 in `x,"abc`), other faults where
// reading stopped. In "UndoubledQuoteInside" the quotes at 2 and 3 make one literal quote, the one
// at 4 closes the field, and the b at 5 is refused.
INSTANTIATE_TEST_SUITE_P(
    Csv, CsvReaderRefuses,
    ::testing::Values(Malformed{"NoFinalLineEnd", "a,b", 3},
                      Malformed{"NoLineEndAfterQuotedField", "a,\"b\"", 5},
                      Malformed{"BareLineFeed", "a\nb\r\n", 1},
                      Malformed{"BareCarriageReturn", "a\rb\r\n", 1},
                      Malformed{"CarriageReturnAtEnd", "a\r", 1},
                      Malformed{"LineFeedThenCarriageReturn", "a\n\r", 1},
                      Malformed{"QuoteInsideUnquotedField", "ab\"c\"\r\n", 2},
                      Malformed{"TextAfterClosingQuote", "\"a\"b\r\n", 3},
                      Malformed{"SpaceAfterClosingQuote", "\"a\" ,b\r\n", 3},
                      Malformed{"UnterminatedQuotedField", "x,\"abc\r\n", 2},
                      Malformed{"UndoubledQuoteInside", "\"a\"\"\"b\"\r\n", 5},
                      Malformed{"SecondRecordBroken", "a\r\nb\"\r\n", 4}),
    [](const ::testing::TestParamInfo<Malformed>& c) { return c.param.name; });

}  // namespace
