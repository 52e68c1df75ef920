// Whatever a task throws, caught and said as a line.
#include "serve/failure_of.h"

#include <exception>

namespace vantrelo::report {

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
