// Reading a log without getting in the plugin's way: on Windows a file is
// opened sharing read, write and delete, so the plugin's appends and the
// rename of its pending file go through while the report reads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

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
  // Up to `size` bytes into `into`; 0 at the end. Throws as readToEnd.
  std::size_t readSome(char* into, std::size_t size);

 private:
#if defined(_WIN32)
  void* handle_;
#else
  int fd_;
#endif
};

// The whole file, the file closed again before this returns.
std::string readShared(const std::filesystem::path& path);

// A SharedFile read as a stream through a buffer of its own, so a log of
// any size is read in the same memory. A failed read sets badbit.
class SharedStream : public std::istream {
 public:
  SharedStream(const std::filesystem::path& path, std::size_t bufferBytes);

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(const std::filesystem::path& path, std::size_t bytes);

   protected:
    int_type underflow() override;

   private:
    SharedFile file_;
    std::vector<char> bytes_;
  };
  Buffer buffer_;
};

// A failure's reason in the C library's words where it has them ("No such
// file or directory"), so messages read the same on every system.
std::string reasonText(const std::error_code& code);

}  // namespace vantrelo::report
