// The order of a file's slashed dates, from the first date that shows it.
#include "read/date_order.h"

namespace vantrelo::report {

void DateOrder::learn(const Timestamp& stamp) {
  if (known()) return;
  if (stamp.first > 12 && stamp.second <= 12) order_ = Order::kDayFirst;
  if (stamp.second > 12 && stamp.first <= 12) order_ = Order::kMonthFirst;
}

std::optional<LocalTime> DateOrder::timeOf(const Timestamp& stamp,
                                           std::string& why) const {
  if (!canDate(stamp)) {
    why =
        ": which number is the month is unknown, since no date in this file "
        "has a day above 12";
    return std::nullopt;
  }
  // A date whose numbers are the same reads alike either way.
  const std::optional<LocalTime> time =
      slashedTime(stamp, order_ != Order::kDayFirst);
  if (!time) {
    why = std::string(", not a date (read ") +
          (order_ == Order::kMonthFirst ? "month" : "day") +
          " first, as other dates in this file show)";
  }
  return time;
}

}  // namespace vantrelo::report
