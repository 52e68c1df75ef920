// A task run again and again on a thread of its own, so slow work (reading
// a million-row log) never holds up the thread that answers requests.
// Nothing may leave a task: an exception on the loop's thread ends the
// program (failure_of.h catches it as a line).
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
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

}  // namespace vantrelo::report
