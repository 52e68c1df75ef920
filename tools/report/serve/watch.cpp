// The change detector behind --serve: a signature of the watched files from
// directory listings and file metadata only, never their bytes.
#include "serve/watch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "read/find_logs.h"
#include "serve/failure_of.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

// nullopt when the path vanished or cannot be looked at just now.
std::optional<Seen> lookAtFile(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return std::nullopt;
  Seen seen{path, true, 0, fs::last_write_time(path, error)};
  if (error) return std::nullopt;
  if (fs::is_regular_file(status)) {
    seen.size = fs::file_size(path, error);
    if (error) return std::nullopt;
  }
  return seen;
}

void lookInFolder(const fs::path& folder, Signature& signature) {
  std::error_code error;
  const bool exists = fs::is_directory(folder, error);
  signature.push_back(Seen{folder, exists, 0, {}});
  if (!exists) return;
  Signature files;
  for (const NamedFile& file : logFilesIn(folder)) {
    if (auto seen = lookAtFile(file.entry.path())) {
      files.push_back(std::move(*seen));
    }
  }
  // Listing order is the file system's; a sorted list compares equal
  // whenever nothing changed.
  std::sort(files.begin(), files.end(),
            [](const Seen& a, const Seen& b) { return a.path < b.path; });
  signature.insert(signature.end(), files.begin(), files.end());
}

}  // namespace

Signature lookAt(const WatchList& list) {
  Signature signature;
  for (const fs::path& folder : list.folders) lookInFolder(folder, signature);
  for (const fs::path& file : list.files) {
    signature.push_back(lookAtFile(file).value_or(Seen{file, false, 0, {}}));
  }
  return signature;
}

Watcher::Watcher(WatchList list, Rebuild rebuild, Failed failed)
    : list_(std::move(list)),
      rebuild_(std::move(rebuild)),
      failed_(std::move(failed)) {}

Watcher::Result Watcher::check() {
  Signature now = lookAt(list_);
  if (built_ && *built_ == now) {
    lastFailure_.reset();
    return Result::kUnchanged;
  }
  // The signature is taken before reading, so a change made during the
  // rebuild differs from it and brings another rebuild.
  bool settled = false;
  const std::optional<std::string> why =
      failureOf([&] { settled = rebuild_(); });
  if (!why) {
    if (settled) {
      built_ = std::move(now);
    } else {
      built_.reset();
    }
    lastFailure_.reset();
    return Result::kRebuilt;
  }
  if (lastFailure_ != why) {
    lastFailure_ = why;
    if (failed_) failed_(*why);
  }
  return Result::kFailed;
}

}  // namespace vantrelo::report
