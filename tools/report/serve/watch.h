// Noticing that match logs changed, cheaply enough to look once a second:
// the name, size and modification time of each log, pending and merging file
// in the watched folders and of each named file, and whether each exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrelo::report {

struct WatchList {
  // Folders whose logs, pending files and merging files count (by the
  // plugin's names); a folder that does not exist yet counts once it does.
  std::vector<std::filesystem::path> folders;
  // Files named on their own, whatever their names.
  std::vector<std::filesystem::path> files;
};

// One look at a watched path: a folder, or a file in one or named.
struct Seen {
  std::filesystem::path path;
  bool exists = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified{};

  bool operator==(const Seen&) const = default;
};
using Signature = std::vector<Seen>;

// What the list's paths look like now, in a fixed order. A file that
// vanishes while being looked at is left out; the next look sees the rest.
Signature lookAt(const WatchList& list);

// Calls `rebuild` when the signature differs from the one of the last
// rebuild that settled. A rebuild that throws (a log caught mid-merge, a
// file held for a moment) leaves what it would have replaced alone and is
// tried again at the next check; so is one that returns false (it built
// what it could, and one log may read at the next try).
class Watcher {
 public:
  using Rebuild = std::function<bool()>;
  // Told why a rebuild failed; once for each run of failures with the same
  // message, so a log that stays unreadable is not reported every second.
  using Failed = std::function<void(const std::string& why)>;

  Watcher(WatchList list, Rebuild rebuild, Failed failed = {});

  // kRebuilt also for a rebuild that did not settle.
  enum class Result { kUnchanged, kRebuilt, kFailed };
  // Looks once; the first check always rebuilds.
  Result check();

 private:
  WatchList list_;
  Rebuild rebuild_;
  Failed failed_;
  std::optional<Signature> built_;
  std::optional<std::string> lastFailure_;
};

}  // namespace vantrelo::report
