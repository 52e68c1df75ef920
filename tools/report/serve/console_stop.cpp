// The console handler: one io_context at a time, held under a lock the
// handler's thread and the serving thread share.
#include "serve/console_stop.h"

#if defined(_WIN32)
// After Asio's headers, which need Winsock's before windows.h.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#endif

namespace vantrelo::report {

#if defined(_WIN32)

namespace {

std::mutex consoleMutex;
std::condition_variable consoleDone;
boost::asio::io_context* consoleServing = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
  std::unique_lock lock(consoleMutex);
  if (consoleServing == nullptr) return FALSE;
  consoleServing->stop();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
      event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process when this returns: let run() end first.
    consoleDone.wait_for(lock, std::chrono::seconds(4),
                         [] { return consoleServing == nullptr; });
  }
  return TRUE;
}

}  // namespace

ConsoleStop::ConsoleStop(boost::asio::io_context* io) : active_(io != nullptr) {
  if (!active_) return;
  const std::lock_guard lock(consoleMutex);
  consoleServing = io;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

ConsoleStop::~ConsoleStop() {
  if (!active_) return;
  const std::lock_guard lock(consoleMutex);
  consoleServing = nullptr;
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  consoleDone.notify_all();
}

bool stopOnConsoleEvent(unsigned long event) {
  return onConsoleEvent(event) != FALSE;
}

#else

ConsoleStop::ConsoleStop(boost::asio::io_context*) : active_(false) {}
ConsoleStop::~ConsoleStop() = default;

#endif

}  // namespace vantrelo::report
