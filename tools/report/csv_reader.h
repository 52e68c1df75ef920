// A streaming CSV reader after RFC 4180, lenient where old match logs need it.
//
// Records end at LF or CR LF. A field that starts with a double quote runs to
// the matching closing quote, with "" standing for one quote, and may hold
// separators and line breaks. Old logs wrote every field unquoted, so:
//  - a quote inside an unquoted field is an ordinary character;
//  - a field that starts with a quote but is not a well-formed quoted field
//    (text follows its closing quote, or no closing quote comes before the
//    end of the file or within kMaxRecordBytes) is read as an unquoted one.
// A line longer than kMaxRecordBytes is skipped whole and reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelo::report {

class CsvReader {
 public:
  static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

  // Reads from `file`, which stays open and owned by the caller, at most
  // `limit` bytes from where it stands. `atFileStart`: a byte order mark
  // there is skipped.
  explicit CsvReader(std::FILE* file,
                     std::uint64_t limit = static_cast<std::uint64_t>(-1),
                     bool atFileStart = true);

  enum class Result {
    kRecord,     // fields() holds the next record
    kTooLong,    // the line at line() was longer than kMaxRecordBytes
    kEnd,        // no more records
    kReadError,  // the file could not be read further
  };
  Result next();

  // The last record's fields; valid until the next call of next().
  std::span<const std::string_view> fields() const {
    return {fields_.data(), count_};
  }
  // The line, counted from 1, on which the last record or long line started.
  std::uint64_t line() const { return recordLine_; }
  // Whether the last record ran over more than one line.
  bool spansLines() const { return recordLines_ > 1; }
  // Whether the end of the input decided how a record or field was read
  // (a record without a line end, a quote that found no close): what the
  // bytes after a limit might have read otherwise.
  bool reachedEnd() const { return reachedEnd_; }
  // Lines taken so far.
  std::uint64_t linesRead() const { return nextLine_ - 1; }

  // Reads on from the line after the first line of the last record, as if
  // that record had been that one line alone. For a record that turned out
  // to be garbage, so that a stray quote cannot swallow the lines after it.
  void restartAfterFirstLine();

 private:
  enum class Parse { kDone, kNeedMore, kTooLong };

  Parse parseRecord();
  // Reads the fields of the record at begin_ up to its end or to the first
  // quote, 32 bytes at a time where the processor allows. Returns
  // kRecordDone when that was the whole record, else where the field that
  // the general parser goes on from starts.
  static constexpr std::size_t kRecordDone = static_cast<std::size_t>(-1);
  std::size_t parsePlainLine();
  bool fill();
  void unescapeQuotedFields();
  void add(const char* text, std::size_t length) {
    if (count_ == fields_.size()) fields_.resize(fields_.size() * 2);
    fields_[count_++] = std::string_view(text, length);
  }

  std::FILE* file_;
  std::uint64_t remaining_;  // bytes the reader may still take from file_
  bool reachedEnd_ = false;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first byte not yet read into a record
  std::size_t end_ = 0;    // end of the bytes in buffer_
  bool eof_ = false;
  bool error_ = false;
  bool atStart_;
  bool skipping_ = false;  // discarding the rest of a too-long line
  std::uint64_t nextLine_ = 1;
  std::uint64_t recordLine_ = 0;
  std::uint64_t recordLines_ = 0;
  std::size_t recordStart_ = 0;
  std::size_t recordEnd_ = 0;
  std::vector<std::string_view> fields_ = std::vector<std::string_view>(32);
  std::size_t count_ = 0;
  std::vector<std::size_t> escaped_;  // fields that still hold ""
  std::string scratch_;
};

}  // namespace vantrelo::report
