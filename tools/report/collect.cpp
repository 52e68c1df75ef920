// A player's logs opened (a log with pending files as the log they settle
// into, by the plugin's own rules), read in one pass, and summed up.
#include "collect.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#include "log_files.h"
#include "utf8.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

// A file read through a buffer of 1 MiB: the stream's own few KiB would
// take a system call for every hundred rows.
class LogFile : public std::ifstream {
 public:
  LogFile() { rdbuf()->pubsetbuf(buffer_.data(), kBufferBytes); }

 private:
  static constexpr std::streamsize kBufferBytes = std::streamsize{1} << 20;
  std::vector<char> buffer_ =
      std::vector<char>(static_cast<std::size_t>(kBufferBytes));
};

std::unique_ptr<std::ifstream> openFile(const fs::path& path,
                                        const std::string& name) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    throw LogError(name + ": cannot read: it is a directory");
  }
  errno = 0;
  auto in = std::make_unique<LogFile>();
  in->open(path, std::ios::binary);
  if (!*in) {
    throw LogError(name + ": cannot open: " +
                   (errno != 0 ? std::strerror(errno) : "unknown error"));
  }
  return in;
}

std::string fileBytes(const fs::path& path, const std::string& name) {
  const auto in = openFile(path, name);
  std::string bytes{std::istreambuf_iterator<char>(*in),
                    std::istreambuf_iterator<char>()};
  if (in->bad()) throw LogError(name + ": cannot read the file");
  return bytes;
}

std::unique_ptr<std::istream> openSource(const LogSource& source) {
  if (source.given) {
    openFile(*source.given, pathText(*source.given));
  }
  std::error_code error;
  const bool haveLog = fs::exists(source.log, error);
  if (!source.pending && source.merging.empty()) {
    return openFile(source.log, source.name);
  }
  // Rows still in pending files count as the writer will leave them once
  // merged: each row once.
  std::string log =
      haveLog ? fileBytes(source.log, source.name) : std::string();
  std::vector<logfiles::MergingFile> merging;
  for (const auto& [offset, path] : source.merging) {
    merging.emplace_back(offset, fileBytes(path, pathText(path)));
  }
  std::string pending;
  if (source.pending)
    pending = fileBytes(*source.pending, pathText(*source.pending));
  return std::make_unique<std::istringstream>(logfiles::settledLog(
      std::move(log), std::move(merging), source.pending ? &pending : nullptr));
}

}  // namespace

PlayerReport collect(const Player& player, const Filter& filter,
                     std::chrono::minutes gap, bool keepRatings,
                     const ProblemSink& problems) {
  PlayerReport report;
  report.steamId = player.steamId;
  std::vector<LogReader> readers;
  for (const LogSource& source : player.sources) {
    report.files.push_back(source.name);
    readers.emplace_back(openSource(source), source.name, problems);
  }
  MergedLogs logs(std::move(readers));
  MatchFilter matchFilter(filter);
  SummaryBuilder builder(gap, keepRatings);
  Match match;
  while (logs.next(match)) {
    if (matchFilter.keep(match)) {
      builder.add(match);
    } else if (matchFilter.onlyEarlier(match)) {
      builder.addEarlier(match);
    }
  }
  report.unmatched = matchFilter.unmatched();
  report.summary = builder.finish(logs.skippedRows());
  return report;
}

}  // namespace vantrelo::report
