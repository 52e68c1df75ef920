// Reading a log without getting in the plugin's way: on Windows a file is
// opened sharing read, write and delete, so the plugin's appends and the
// rename of its pending file go through while the report reads.
#pragma once

#include <filesystem>
#include <string>

namespace vantrelo::report {

// An open file, read-only, that never blocks other programs' writes, renames
// or deletes. Throws std::system_error ("cannot open: <reason>"); a
// directory fails here on Windows, at the read elsewhere.
class SharedFile {
 public:
  explicit SharedFile(const std::filesystem::path& path);
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  // The bytes from here to the end, including what was appended since the
  // open; throws std::system_error ("cannot read: <reason>").
  std::string readToEnd();

 private:
#if defined(_WIN32)
  void* handle_;
#else
  int fd_;
#endif
};

// The whole file, the file closed again before this returns.
std::string readShared(const std::filesystem::path& path);

}  // namespace vantrelo::report
