// The loop's thread: a wait that a stop request cuts short, then the task;
// and a task's failure caught as a line.
#include "serve/worker_loop.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace vantrelo::report {

WorkerLoop::WorkerLoop(std::chrono::milliseconds period, Task task)
    : thread_([period, task = std::move(task)](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        for (;;) {
          std::unique_lock lock(mutex);
          wake.wait_for(lock, stop, period, [] { return false; });
          lock.unlock();
          if (stop.stop_requested()) return;
          task(stop);
        }
      }) {}

WorkerLoop::~WorkerLoop() { stop(); }

void WorkerLoop::stop() { thread_.request_stop(); }

std::optional<std::string> failureOf(const std::function<void()>& task) {
  try {
    task();
    return std::nullopt;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace vantrelo::report
