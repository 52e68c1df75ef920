// One look at the logs as --serve's worker takes it every second: the
// figures read again when a log changed, shown again when that or the time
// changed what they say, and published to the server. Whatever fails along
// the way leaves the figures served before in place, said once, and is
// tried again at the next look.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "read/log_time.h"
#include "serve/content.h"
#include "serve/watch.h"

namespace vantrelo::report {

// What a look reads and shows: the served figures (served_figures.h).
class LiveFigures {
 public:
  virtual ~LiveFigures() = default;
  // Reads the logs again: false while a log that could not be read may
  // read at the next try. Throws when no figures can be had, ReadStopped
  // once `stop` is asked for.
  virtual bool read(std::stop_token stop) = 0;
  // Whether the figures at `now` say something else than when last shown,
  // with no file changed: a session started or stopped being current.
  virtual bool stale(LocalTime now) const = 0;
  // Everything served, as it reads at `now`.
  virtual std::shared_ptr<const Pages> render(LocalTime now) = 0;
};

class Refresh {
 public:
  using Publish = std::function<void(std::shared_ptr<const Pages>)>;
  // A line for the player: why the figures served stay as they are.
  using Say = std::function<void(const std::string& line)>;

  Refresh(LiveFigures& figures, WatchList list, Publish publish, Say say);
  Refresh(const Refresh&) = delete;
  Refresh& operator=(const Refresh&) = delete;

  // Reads if the watched files changed, then shows what changed. `stop`
  // reaches the read, which ends early once it is asked for; then nothing
  // is published and nothing said.
  void look(std::stop_token stop);

 private:
  void show(LocalTime now);

  LiveFigures& figures_;
  Publish publish_;
  Say say_;
  std::stop_token stopping_;  // the look's under way, for the read
  Watcher watcher_;
  bool unshown_ = false;  // read since the figures were last published
  std::optional<std::string> showFailure_;  // said for this run of failures
};

}  // namespace vantrelo::report
