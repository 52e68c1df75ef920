// The look's order: the files, the read, the time, then the rendering and
// the publishing, all on the worker's thread, so nothing thrown may leave a
// look: an exception there would end the program.
#include "serve/refresh.h"

#include <utility>

#include "serve/failure_of.h"

namespace vantrelo::report {

Refresh::Refresh(LiveFigures& figures, WatchList list, Publish publish, Say say)
    : figures_(figures),
      publish_(std::move(publish)),
      say_(std::move(say)),
      watcher_(
          std::move(list), [this] { return figures_.read(stopping_); },
          [this](const std::string& why) {
            if (stopping_.stop_requested()) return;
            say_(why + " (the last figures read stay; trying again)");
          }) {}

void Refresh::look(std::stop_token stop) {
  stopping_ = std::move(stop);
  if (watcher_.check() == Watcher::Result::kRebuilt) unshown_ = true;
  const LocalTime now = localNow();
  if (stopping_.stop_requested()) return;
  if (unshown_ || figures_.stale(now)) show(now);
}

void Refresh::show(LocalTime now) {
  const std::optional<std::string> why =
      failureOf([&] { publish_(figures_.render(now)); });
  if (!why) {
    unshown_ = false;
    showFailure_.reset();
    return;
  }
  // unshown_ stays set: the next look renders again, though no file
  // changes.
  if (showFailure_ != why) {
    showFailure_ = why;
    say_("cannot show the figures read: " + *why +
         " (the last figures shown stay; trying again)");
  }
}

}  // namespace vantrelo::report
