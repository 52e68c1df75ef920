// Which number of a slashed date ("A/B/YYYY") is the month, learnt per file:
// a spreadsheet program writes its own order, and only a date with a number
// above 12 shows which. Until one does, a reader holds the rows it cannot
// date yet.
#pragma once

#include <optional>
#include <string>

#include "read/log_time.h"

namespace vantrelo::report {

class DateOrder {
 public:
  // Learns the order from a slashed date, if it shows it and the file's
  // order is not known yet: the first such date decides.
  void learn(const Timestamp& stamp);
  bool known() const { return order_ != Order::kUnknown; }
  // Whether a slashed date can be dated now: the order is known, or both
  // numbers are the same.
  bool canDate(const Timestamp& stamp) const {
    return known() || stamp.first == stamp.second;
  }
  // A slashed date's time; nullopt when it has none, with `why` set to what
  // follows the date's text in the message that skips its row.
  std::optional<LocalTime> timeOf(const Timestamp& stamp,
                                  std::string& why) const;

 private:
  enum class Order { kUnknown, kMonthFirst, kDayFirst };
  Order order_ = Order::kUnknown;
};

}  // namespace vantrelo::report
