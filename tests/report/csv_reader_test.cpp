// The CSV reader: RFC 4180 records, line ends, the leniency old logs need,
// lines too long to keep, and starting over after a bad record.
#include "read/csv_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using vantrelo::report::CsvReader;
using Records = std::vector<std::vector<std::string>>;

struct Read {
  Records records;
  std::vector<std::uint64_t> lines;  // where each record started
  std::vector<std::uint64_t> tooLong;
};

// Calls next() until kEnd and copies out each record's fields and line before asking for another.
// A line that is too long does not end the reading.
Read readAll(const std::string& bytes) {
  std::istringstream in(bytes);
  Read read;
  CsvReader reader(in);
  for (;;) {
    const auto result = reader.next();
    if (result == CsvReader::Result::kEnd) break;
    if (result == CsvReader::Result::kTooLong) {
      read.tooLong.push_back(reader.line());
      continue;
    }
    EXPECT_EQ(result, CsvReader::Result::kRecord);
    // EXPECT_EQ only notes the failure and goes on, so this break keeps an unexpected result from
    // being stored as a record.
    if (result != CsvReader::Result::kRecord) break;
    read.records.emplace_back(reader.fields().begin(), reader.fields().end());
    read.lines.push_back(reader.line());
  }
  return read;
}

TEST(CsvReader, SplitsRecordsAtCrLfAndLf) {
  const Read read = readAll("a,b,c\r\n1,2,3\n4,,6\r\n");
  EXPECT_EQ(read.records,
            (Records{{"a", "b", "c"}, {"1", "2", "3"}, {"4", "", "6"}}));
  EXPECT_EQ(read.lines, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(CsvReader, ReadsTheLastRecordWithoutALineEnd) {
  EXPECT_EQ(readAll("a,b\r\n1,2").records, (Records{{"a", "b"}, {"1", "2"}}));
  // A lone CR at the end of the input closes the record and does not become part of "2".
  EXPECT_EQ(readAll("a,b\r\n1,2\r").records, (Records{{"a", "b"}, {"1", "2"}}));
}

TEST(CsvReader, EmptyInputHasNoRecords) {
  EXPECT_TRUE(readAll("").records.empty());
}

TEST(CsvReader, BlankLineIsOneEmptyField) {
  // The blank line is neither dropped nor given as a record without fields.
  EXPECT_EQ(readAll("a\r\n\r\nb\n").records, (Records{{"a"}, {""}, {"b"}}));
}

TEST(CsvReader, QuotedFieldsHoldSeparatorsQuotesAndLineBreaks) {
  const Read read = readAll(
      "x,\"Ranked, Doubles\",\"say \"\"hi\"\"\"\r\n"
      "\"two\r\nlines\",\"\",end\r\n"
      "next\r\n");
  EXPECT_EQ(read.records, (Records{{"x", "Ranked, Doubles", "say \"hi\""},
                                   {"two\r\nlines", "", "end"},
                                   {"next"}}));
  EXPECT_EQ(read.lines, (std::vector<std::uint64_t>{1, 2, 4}));
}

TEST(CsvReader, SkipsAByteOrderMark) {
  EXPECT_EQ(readAll("\xEF\xBB\xBFWin,Playlist ID\r\n").records,
            (Records{{"Win", "Playlist ID"}}));
}

TEST(CsvReader, QuoteInsideAnUnquotedFieldIsText) {
  EXPECT_EQ(readAll("1,Snow \"Day\",2\r\n").records,
            (Records{{"1", "Snow \"Day\"", "2"}}));
}

// The quote after Pro is followed by a space, not by a comma or line end, so it cannot close the
// field. The field then runs to the next comma and keeps its opening quote.
TEST(CsvReader, MalformedQuotedFieldIsReadUnquoted) {
  // Old logs wrote a title that starts with a quote as it was.
  EXPECT_EQ(readAll("1,\"Pro\" League,2\r\n3\r\n").records,
            (Records{{"1", "\"Pro\" League", "2"}, {"3"}}));
  // No closing quote before the end of the file.
  EXPECT_EQ(readAll("1,\"open,2\r\n3,4\r\n").records,
            (Records{{"1", "\"open", "2"}, {"3", "4"}}));
}

TEST(CsvReader, RestartAfterFirstLineReadsSwallowedLinesAgain) {
  // The stray quote on line 1 closes at the quote that opens line 3, since
  // a comma follows it.
  std::istringstream in("1,\"broken\r\n2,ok\r\n\",3\",x\r\n4,y\r\n");
  CsvReader reader(in);
  ASSERT_EQ(reader.next(), CsvReader::Result::kRecord);
  EXPECT_EQ(reader.line(), 1u);
  EXPECT_TRUE(reader.spansLines());
  EXPECT_EQ(
      std::vector<std::string>(reader.fields().begin(), reader.fields().end()),
      (std::vector<std::string>{"1", "broken\r\n2,ok\r\n", "3\"", "x"}));
  reader.restartAfterFirstLine();
  Records records;
  std::vector<std::uint64_t> lines;
  while (reader.next() == CsvReader::Result::kRecord) {
    records.emplace_back(reader.fields().begin(), reader.fields().end());
    lines.push_back(reader.line());
  }
  EXPECT_EQ(records, (Records{{"2", "ok"}, {",3", "x"}, {"4", "y"}}));
  EXPECT_EQ(lines, (std::vector<std::uint64_t>{2, 3, 4}));
}

// The input comes to more than five million bytes. The third field of record 5 is written as
// """5""" and must come back as "5" with one quote on each side.
TEST(CsvReader, ReadsManyRecordsWithQuotedFields) {
  std::string bytes;
  Records expected;
  for (int i = 0; i < 120000; ++i) {
    const std::string n = std::to_string(i);
    bytes +=
        n + ",\"quoted, " + n + "\",\"\"\"" + n + "\"\"\",tail" + n + "\r\n";
    expected.push_back({n, "quoted, " + n, "\"" + n + "\"", "tail" + n});
  }
  const Read read = readAll(bytes);
  // Stops the test on a wrong count, so lines.back() is not called on an empty vector.
  ASSERT_EQ(read.records.size(), expected.size());
  EXPECT_EQ(read.records, expected);
  EXPECT_EQ(read.lines.back(), 120000u);
}

TEST(CsvReader, SkipsALineLongerThanTheLimitAndGoesOn) {
  const std::string longLine(CsvReader::kMaxRecordBytes + 10, 'x');
  const Read read = readAll("a,b\r\n" + longLine + "\r\nc,d\r\n");
  EXPECT_EQ(read.records, (Records{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(read.tooLong, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(read.lines, (std::vector<std::uint64_t>{1, 3}));
}

TEST(CsvReader, LongQuotedFieldWithoutCloseIsReadUnquoted) {
  const std::string body(CsvReader::kMaxRecordBytes + 10, 'y');
  const Read read =
      readAll("1,\"" + body.substr(0, 100) + "\r\n" + body + "\r\n2,z\r\n");
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[0][1], "\"" + body.substr(0, 100));
  EXPECT_EQ(read.records[1], (std::vector<std::string>{"2", "z"}));
  EXPECT_EQ(read.tooLong, (std::vector<std::uint64_t>{2}));
}

}  // namespace
