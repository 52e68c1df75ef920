// Reads that share the file with its writer, as a buffered stream (a log
// read row by row) or whole (pending files, settled in memory): CreateFileW
// with every sharing flag on Windows (the C library's fopen, behind
// std::ifstream, leaves out delete sharing), plain open and read elsewhere.
#include "read/shared_read.h"

#include <algorithm>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vantrelo::report {

namespace {

// The most one system call reads: a stream's whole buffer.
constexpr std::size_t kChunk = std::size_t{1} << 20;

}  // namespace

#if defined(_WIN32)

SharedFile::SharedFile(const std::filesystem::path& path)
    : handle_(CreateFileW(
          path.c_str(), GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
  if (handle_ == INVALID_HANDLE_VALUE) {
    throw std::system_error(static_cast<int>(GetLastError()),
                            std::system_category(), "cannot open");
  }
}

SharedFile::~SharedFile() { CloseHandle(handle_); }

std::size_t SharedFile::readSome(char* into, std::size_t size) {
  DWORD got = 0;
  const auto most = static_cast<DWORD>(std::min<std::size_t>(size, kChunk));
  if (!ReadFile(handle_, into, most, &got, nullptr)) {
    throw std::system_error(static_cast<int>(GetLastError()),
                            std::system_category(), "cannot read");
  }
  return got;
}

#else

SharedFile::SharedFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open");
  }
}

SharedFile::~SharedFile() { ::close(fd_); }

std::size_t SharedFile::readSome(char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, into, std::min(size, kChunk));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "cannot read");
    }
  }
}

#endif

std::string SharedFile::readToEnd() {
  std::string bytes;
  std::string chunk(std::size_t{1} << 16, '\0');
  while (const std::size_t got = readSome(chunk.data(), chunk.size())) {
    bytes.append(chunk.data(), got);
  }
  return bytes;
}

std::string readShared(const std::filesystem::path& path) {
  return SharedFile(path).readToEnd();
}

SharedStream::Buffer::Buffer(const std::filesystem::path& path,
                             std::size_t bytes)
    : file_(path), bytes_(bytes) {}

SharedStream::Buffer::int_type SharedStream::Buffer::underflow() {
  if (gptr() == egptr()) {
    // An exception here reaches the stream, which sets badbit.
    const std::size_t got = file_.readSome(bytes_.data(), bytes_.size());
    if (got == 0) return traits_type::eof();
    setg(bytes_.data(), bytes_.data(), bytes_.data() + got);
  }
  return traits_type::to_int_type(*gptr());
}

SharedStream::SharedStream(const std::filesystem::path& path,
                           std::size_t bufferBytes)
    : std::istream(nullptr), buffer_(path, bufferBytes) {
  rdbuf(&buffer_);
}

std::string reasonText(const std::error_code& code) {
  const std::error_condition condition = code.default_error_condition();
  return condition.category() == std::generic_category() ? condition.message()
                                                         : code.message();
}

}  // namespace vantrelo::report
