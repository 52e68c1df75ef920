// A task run again and again on a thread of its own, so slow work (reading
// a million-row log) never holds up the thread that answers requests.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace vantrelo::report {

class WorkerLoop {
 public:
  // The task gets the loop's stop token, to end early once stop() is asked.
  using Task = std::function<void(std::stop_token)>;

  // Runs `task` every `period`, first one period from now; the next period
  // counts from the end of the task.
  WorkerLoop(std::chrono::milliseconds period, Task task);
  WorkerLoop(const WorkerLoop&) = delete;
  WorkerLoop& operator=(const WorkerLoop&) = delete;
  // stop(), then waits for a task under way to end.
  ~WorkerLoop();

  // Asks the loop, and the task under way through its token, to end; any
  // thread, returns at once.
  void stop();

 private:
  std::jthread thread_;
};

// Runs `task` and gives what it threw, as one line ("unknown error" for
// what is no std::exception), or nullopt when it ended well: nothing may
// leave a task, since an exception on the loop's thread ends the program.
std::optional<std::string> failureOf(const std::function<void()>& task);

}  // namespace vantrelo::report
