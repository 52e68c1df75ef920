// The loop's thread: a wait that a stop request cuts short, then the task.
#include "serve/worker_loop.h"

#include <condition_variable>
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

}  // namespace vantrelo::report
