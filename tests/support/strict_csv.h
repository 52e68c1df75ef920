// A strict RFC 4180 reader for checking the match log from the outside: it
// shares no code with the plugin's encoder and refuses anything malformed.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// Thrown for bytes that are not RFC 4180 records; `offset` is where the
// reader stopped.
class CsvError : public std::runtime_error {
 public:
  CsvError(const std::string& what, std::size_t offset);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// Splits `bytes` into records of fields. The grammar is RFC 4180's with two
// choices made strict for a log: every record, the last one included, ends in
// CR LF, and a CR or LF anywhere outside a quoted field is an error. An
// unquoted field may hold any byte but comma, quote, CR and LF (RFC 4180's
// TEXTDATA widened to every byte, since the log holds UTF-8 and raw bytes). A
// quoted field must be followed by a comma or CR LF; a quote inside it must be
// doubled. An empty line is one record with one empty field. No input gives
// no records.
std::vector<std::vector<std::string>> readCsv(const std::string& bytes);

}  // namespace testsupport
