// A CSV reader after RFC 4180, a line at a time, lenient where old match
// logs need it.
//
// Records end at LF or CR LF. A field that starts with a double quote runs to
// the matching closing quote, with "" standing for one quote, and may hold
// separators and line breaks. Old logs wrote every field unquoted, so:
//  - a quote inside an unquoted field is an ordinary character;
//  - a field that starts with a quote but is not a well-formed quoted field
//    (text follows its closing quote, or no closing quote comes before the
//    end of the input or within kMaxRecordBytes) is read as an unquoted one,
//    and the lines after it are read on their own.
// A line longer than kMaxRecordBytes is skipped whole and reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelo::report {

class CsvReader {
 public:
  static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

  // Reads `in`, which must outlive the reader, from its start: a byte order
  // mark there is skipped.
  explicit CsvReader(std::istream& in) : in_(in) {}

  enum class Result {
    kRecord,     // fields() holds the next record
    kTooLong,    // the line at line() was longer than kMaxRecordBytes
    kEnd,        // no more records
    kReadError,  // the input could not be read further
  };
  Result next();

  // The last record's fields; valid until the next call of next().
  std::span<const std::string_view> fields() const { return fields_; }
  // The line, counted from 1, on which the last record or long line started.
  std::uint64_t line() const { return lines_.front().number; }
  // Whether the last record ran over more than one line.
  bool spansLines() const { return used_ > 1; }

  // Reads on from the line after the first line of the last record, as if
  // that record had been that one line alone. For a record that turned out
  // to be garbage, so that a stray quote cannot swallow the lines after it.
  void restartAfterFirstLine();

 private:
  struct Line {
    std::string text;  // without its LF
    std::uint64_t number = 0;
  };
  enum class Parse { kDone, kNeedMore, kMalformed };

  // The next line into lines_[used_]; false at the end of the input.
  bool takeLine();
  // Splits `record` into fields_. Unless `lenient`, a quoted field still
  // open at the end asks for more, and a record of `joined` lines that does
  // not hold together is malformed.
  Parse split(std::string_view record, bool lenient, bool joined);
  void add(std::string_view field, bool doubledQuotes);

  std::istream& in_;
  bool atStart_ = true;
  std::uint64_t nextLine_ = 1;
  std::deque<Line> again_;  // lines to read again, in order
  std::vector<Line> lines_ = std::vector<Line>(1);
  std::size_t used_ = 0;  // lines_ that make up the last record
  std::string joined_;
  std::vector<std::string_view> fields_;
  std::deque<std::string> unescaped_;  // stable: fields_ point into them
};

}  // namespace vantrelo::report
