// A task's failure as one line for the player: what --serve's worker does
// with anything thrown while it reads, renders or publishes, since an
// exception on its thread would end the program.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vantrelo::report {

// Runs `task` and gives what it threw, as one line ("unknown error" for
// what is no std::exception), or nullopt when it ended well.
std::optional<std::string> failureOf(const std::function<void()>& task);

}  // namespace vantrelo::report
