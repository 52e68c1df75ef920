// libFuzzer target for the log's row encoding: for any 13 fields split out of
// the input, csvRow's bytes read back with the independent RFC 4180 reader
// give exactly those fields, as values and as column names.
//
// Input: the first byte is the separator; the rest, split on it, gives the
// fields, missing ones empty, and the 13th field keeps any further
// separators. So `|Ranked Doubles|1|"a,b"` is three fields and ten empty ones.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "log_row.h"
#include "strict_csv.h"

namespace {

using Fields = std::vector<std::string>;

const Fields kColumns = {"Assists",  "Demos",       "Goals",  "MMR",   "MVP",
                         "Playlist", "Playlist ID", "Ranked", "Saves", "Score",
                         "Shots",    "Timestamp",   "Win"};

Fields splitFields(const std::uint8_t* data, std::size_t size) {
  Fields fields(kColumns.size());
  if (size == 0) return fields;
  const char separator = static_cast<char>(data[0]);
  std::size_t field = 0;
  for (std::size_t i = 1; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == separator && field + 1 < fields.size()) {
      ++field;
    } else {
      fields[field] += c;
    }
  }
  return fields;
}

[[noreturn]] void fail(const char* what, const std::string& bytes) {
  std::fprintf(stderr, "%s; csvRow gave %zu bytes:\n", what, bytes.size());
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

std::vector<Fields> readRecords(const std::string& bytes, const char* what) {
  try {
    return testsupport::readCsv(bytes);
  } catch (const testsupport::CsvError& error) {
    std::fprintf(stderr, "not RFC 4180: %s\n", error.what());
    fail(what, bytes);
  }
}

// The one record `bytes` must hold, read by the reader, equals `expected`.
void expectRecord(const std::string& bytes, const Fields& expected,
                  const char* what) {
  const std::vector<Fields> records = readRecords(bytes, what);
  if (records.size() != 1 || records[0] != expected) fail(what, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Fields fields = splitFields(data, size);

  // The fields as a match's values under the log's own columns.
  MatchRecord match;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    match[kColumns[i]] = fields[i];
  }
  Fields values;
  Fields names;
  for (const auto& [name, value] : match) {
    names.push_back(name);
    values.push_back(value);
  }
  const std::string valueRow = csvRow(match, Cells::kValues);
  expectRecord(valueRow, values, "values row");
  expectRecord(csvRow(match, Cells::kNames), names, "names row");

  // The fields as column names, each holding its index as its value; equal
  // fields are one column, as in any map.
  MatchRecord named;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    named.emplace(fields[i], std::to_string(i));
  }
  Fields keys;
  Fields indexes;
  for (const auto& [name, value] : named) {
    keys.push_back(name);
    indexes.push_back(value);
  }
  const std::string nameRow = csvRow(named, Cells::kNames);
  expectRecord(nameRow, keys, "names row of fuzzed names");
  expectRecord(csvRow(named, Cells::kValues), indexes,
               "values row of fuzzed names");

  // Header then row, as in a log: two records, neither bleeding into the
  // other.
  const std::string log = nameRow + valueRow;
  const std::vector<Fields> records =
      readRecords(log, "header and row together");
  if (records.size() != 2 || records[0] != keys || records[1] != values) {
    fail("header and row together", log);
  }
  return 0;
}
