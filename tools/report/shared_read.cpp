// Whole-file reads that share the file with its writer: CreateFileW with
// every sharing flag on Windows (the C library's fopen, behind std::ifstream,
// leaves out delete sharing), plain open and read elsewhere.
#include "shared_read.h"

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

constexpr std::size_t kChunk = std::size_t{1} << 16;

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

std::string SharedFile::readToEnd() {
  std::string bytes;
  LARGE_INTEGER size;
  // A hint only: the file may grow while it is read.
  if (GetFileSizeEx(handle_, &size) && size.QuadPart > 0) {
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  std::string chunk(kChunk, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle_, chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                  nullptr)) {
      throw std::system_error(static_cast<int>(GetLastError()),
                              std::system_category(), "cannot read");
    }
    if (got == 0) return bytes;
    bytes.append(chunk.data(), got);
  }
}

#else

SharedFile::SharedFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open");
  }
}

SharedFile::~SharedFile() { ::close(fd_); }

std::string SharedFile::readToEnd() {
  std::string bytes;
  std::string chunk(kChunk, '\0');
  for (;;) {
    const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw std::system_error(errno, std::generic_category(), "cannot read");
    }
    if (got == 0) return bytes;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

#endif

std::string readShared(const std::filesystem::path& path) {
  return SharedFile(path).readToEnd();
}

}  // namespace vantrelo::report
