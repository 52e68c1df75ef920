// The CSV reader: lines from the stream (or again from a queue), joined while
// a quoted field is open, and split into fields.
#include "read/csv_reader.h"

namespace vantrelo::report {

bool CsvReader::takeLine() {
  if (lines_.size() <= used_) lines_.resize(used_ + 1);
  Line& line = lines_[used_];
  if (!again_.empty()) {
    line = std::move(again_.front());
    again_.pop_front();
  } else {
    if (!std::getline(in_, line.text)) return false;
    line.number = nextLine_++;
    if (atStart_) {
      // A UTF-8 byte order mark is no part of the first field.
      if (line.text.starts_with("\xEF\xBB\xBF")) line.text.erase(0, 3);
      atStart_ = false;
    }
  }
  ++used_;
  return true;
}

void CsvReader::add(std::string_view field, bool doubledQuotes) {
  if (!doubledQuotes) {
    fields_.push_back(field);
    return;
  }
  std::string& text = unescaped_.emplace_back();
  for (std::size_t i = 0; i < field.size(); ++i) {
    text += field[i];
    if (field[i] == '"') ++i;  // the second quote of ""
  }
  fields_.push_back(text);
}

CsvReader::Parse CsvReader::split(std::string_view record, bool lenient,
                                  bool joined) {
  fields_.clear();
  unescaped_.clear();
  const std::size_t size = record.size();
  // The record ends at its end, less the CR of a CR LF.
  const std::size_t end =
      size > 0 && record[size - 1] == '\r' ? size - 1 : size;
  std::size_t p = 0;
  for (;;) {
    if (p < size && record[p] == '"') {
      // A quoted field, if it turns out to be a well-formed one.
      bool doubled = false;
      std::size_t close = std::string_view::npos;
      for (std::size_t q = p + 1; q < size;) {
        const std::size_t at = record.find('"', q);
        if (at == std::string_view::npos) break;
        if (at + 1 < size && record[at + 1] == '"') {
          doubled = true;
          q = at + 2;
          continue;
        }
        close = at;
        break;
      }
      if (close == std::string_view::npos && !lenient) return Parse::kNeedMore;
      if (close != std::string_view::npos) {
        const std::size_t after = close + 1;
        if (after >= end || record[after] == ',') {
          add(record.substr(p + 1, close - p - 1), doubled);
          if (after >= end) return Parse::kDone;
          p = after + 1;
          continue;
        }
      }
      // Not a well-formed quoted field: read as an unquoted one below.
    }
    // A plain loop: most fields are a few bytes, shorter than a call to a
    // library search costs.
    std::size_t comma = p;
    while (comma < end && record[comma] != ',') ++comma;
    const std::string_view field = record.substr(p, comma - p);
    // Joined lines belong to quoted fields only.
    if (joined && field.find('\n') != std::string_view::npos) {
      return Parse::kMalformed;
    }
    fields_.push_back(field);
    if (comma == end) return Parse::kDone;
    p = comma + 1;
  }
}

CsvReader::Result CsvReader::next() {
  used_ = 0;
  if (!takeLine()) return in_.bad() ? Result::kReadError : Result::kEnd;
  // lines_ may grow while lines are joined, so the first is not held by
  // reference.
  if (lines_[0].text.size() > kMaxRecordBytes) return Result::kTooLong;
  Parse parse = split(lines_[0].text, false, false);
  if (parse == Parse::kNeedMore) {
    // A quote left open: the lines after it, while the record fits.
    joined_ = lines_[0].text;
    while (parse == Parse::kNeedMore && joined_.size() <= kMaxRecordBytes &&
           takeLine()) {
      joined_ += '\n';
      joined_ += lines_[used_ - 1].text;
      parse = split(joined_, false, true);
    }
    if (parse != Parse::kDone) {
      // It never closed, or not into a record: the first line alone, and
      // the others read again after it.
      restartAfterFirstLine();
      split(lines_[0].text, true, false);
    }
  }
  if (in_.bad()) return Result::kReadError;
  return Result::kRecord;
}

void CsvReader::restartAfterFirstLine() {
  for (std::size_t i = used_; i-- > 1;) {
    again_.push_front(std::move(lines_[i]));
  }
  used_ = 1;
}

}  // namespace vantrelo::report
