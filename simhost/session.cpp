// Drives a loaded module through a scenario. Only the host's own calls are
// used, so what the module sees here is what it would see in the host.
#include "session.h"

#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace simhost {

Session::Session(std::string modulePath, bool realtime)
    : modulePath_(std::move(modulePath)), realtime_(realtime) {}

Session::~Session() { stop(); }

void Session::start() {
  load();
  realStart_ = std::chrono::steady_clock::now();
  virtualStart_ = world_.now();
}

void Session::load() {
  std::string error;
  plugin_ = sim::LoadedPlugin::load(modulePath_, world_, error);
  if (!plugin_) throw ModuleError(error);
  const auto& record = plugin_->record();
  name_ = record.displayName ? record.displayName : "";
  version_ = record.version ? record.version : "";
}

void Session::stop() {
  if (!plugin_) return;
  // Whatever the old instance still had pending goes with it; count it so
  // the summary can say a reload cost a row.
  const std::size_t pending = world_.pendingTimers();
  plugin_.reset();
  dropped_ += pending - world_.pendingTimers();
}

void Session::play(const Step& step) {
  switch (step.kind) {
    case Step::Kind::kMatch: {
      world_.match = step.match;
      world_.setRating(step.match.steamId, step.match.playlistId, step.mmr);
      // The module schedules exactly one completion for a match it keeps.
      const std::size_t before = world_.pendingTimers();
      world_.fireEvent(sim::kMatchEndedEvent);
      ++matchEnds_;
      if (world_.pendingTimers() > before) {
        ++qualified_;
        ++qualifiedBySteamId_[step.match.steamId];
      }
      advance(step.seconds);
      break;
    }
    case Step::Kind::kWait:
      advance(step.seconds);
      break;
    case Step::Kind::kOnload:
      plugin_->plugin().onLoad();
      break;
    case Step::Kind::kReload:
      stop();
      load();
      ++reloads_;
      break;
    case Step::Kind::kHideData:
    case Step::Kind::kRestoreData: {
      const bool hide = step.kind == Step::Kind::kHideData;
      const std::filesystem::path from = hide ? kDataDir : kHiddenDataDir;
      const std::filesystem::path to = hide ? kHiddenDataDir : kDataDir;
      std::error_code error;
      if (std::filesystem::exists(to, error)) {
        throw std::runtime_error("cannot rename " + from.generic_string() +
                                 " to " + to.generic_string() +
                                 ": the target already exists");
      }
      std::filesystem::rename(from, to, error);
      if (error) {
        throw std::runtime_error("cannot rename " + from.generic_string() +
                                 " to " + to.generic_string() + ": " +
                                 error.message());
      }
      dataHidden_ = hide;
      break;
    }
  }
}

void Session::finish() {
  runPending();
  stop();
}

void Session::sleepUntil(double virtualTime) const {
  if (!realtime_) return;
  const std::chrono::duration<double> offset(virtualTime - virtualStart_);
  std::this_thread::sleep_until(
      realStart_ +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(offset));
}

void Session::advance(double seconds) {
  if (!realtime_) {
    world_.advance(seconds);
    return;
  }
  // Wait for each timer's due time in turn, so a completion runs at the real
  // moment it would have, then for the rest of the step.
  const double target = world_.now() + seconds;
  while (world_.pendingTimers() > 0 && world_.nextDue() <= target) {
    const double due = world_.nextDue();
    sleepUntil(due);
    world_.advance(due - world_.now());
  }
  sleepUntil(target);
  world_.advance(target - world_.now());
}

void Session::runPending() {
  while (world_.pendingTimers() > 0) {
    advance(world_.nextDue() - world_.now());
  }
}

}  // namespace simhost
