// Skipped-row messages while the logs are read again and again (--serve):
// each row's message is shown the first time only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace vantrelo::report {

class ProblemsOnce {
 public:
  // True the first time this file, line and message come; false ever after.
  // A row whose message changes (the player edited it) is new.
  bool firstTime(std::string_view file, std::uint64_t line,
                 std::string_view message);

 private:
  std::set<std::tuple<std::string, std::uint64_t, std::string>> seen_;
};

}  // namespace vantrelo::report
