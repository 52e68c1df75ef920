// The strict RFC 4180 reader: a small state machine over the bytes, written
// from the RFC's grammar rather than from the plugin's encoder.
#include "strict_csv.h"

namespace testsupport {

CsvError::CsvError(const std::string& what, std::size_t offset)
    : std::runtime_error(what + " at byte " + std::to_string(offset)),
      offset_(offset) {}

std::vector<std::vector<std::string>> readCsv(const std::string& bytes) {
  std::vector<std::vector<std::string>> records;
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    std::vector<std::string> record;
    // One field per pass; the byte after it decides what follows.
    for (;;) {
      std::string field;
      if (at < size && bytes[at] == '"') {
        const std::size_t opened = at++;
        for (;;) {
          if (at >= size) throw CsvError("unterminated quoted field", opened);
          if (bytes[at] == '"') {
            if (at + 1 < size && bytes[at + 1] == '"') {
              field += '"';
              at += 2;
              continue;
            }
            ++at;  // the closing quote
            break;
          }
          field += bytes[at++];
        }
      } else {
        while (at < size && bytes[at] != ',' && bytes[at] != '"' &&
               bytes[at] != '\r' && bytes[at] != '\n') {
          field += bytes[at++];
        }
        if (at < size && bytes[at] == '"') {
          throw CsvError("quote inside an unquoted field", at);
        }
      }
      record.push_back(std::move(field));

      if (at >= size) throw CsvError("record does not end in CR LF", at);
      if (bytes[at] == ',') {
        ++at;
        continue;
      }
      if (bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n') {
        at += 2;
        break;
      }
      if (bytes[at] == '\r' || bytes[at] == '\n') {
        throw CsvError("bare CR or LF outside a quoted field", at);
      }
      throw CsvError("text after a closing quote", at);
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace testsupport
