// Hooks, timers and the virtual clock of the simulated game.
#include "host/world.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "host/wrappers.h"

namespace sim {

World::World() = default;
World::~World() = default;

// Setting the same pair again replaces its earlier rating.
void World::setRating(std::uint64_t steamId, int playlistId, float rating) {
  ratings_[{steamId, playlistId}] = rating;
}

// Looks up with find because indexing the map would insert an entry, which a const method cannot
// do.
float World::rating(std::uint64_t steamId, int playlistId) const {
  const auto it = ratings_.find({steamId, playlistId});
  return it == ratings_.end() ? 0.0f : it->second;
}

// The wrapper keeps a raw pointer to this world, so the world must outlive it.
std::shared_ptr<GameWrapper> World::makeGameWrapper(int owner) {
  return std::make_shared<GameWrapper>(this, owner);
}

// One generic predicate serves both lists, since hooks and timers each carry an owner. remove_if
// keeps the survivors in their order, which fireEvent relies on.
void World::dropOwner(int owner) {
  const auto ownedBy = [owner](const auto& entry) {
    return entry.owner == owner;
  };
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), ownedBy),
               hooks_.end());
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), ownedBy),
                timers_.end());
}

void World::addHook(int owner, std::string eventName,
                    std::function<void(std::string)> callback) {
  hooks_.push_back(
      {nextId_++, owner, std::move(eventName), std::move(callback)});
}

void World::addTimer(int owner, GameWrapper* game,
                     std::function<void(GameWrapper*)> callback,
                     float seconds) {
  // The due time is absolute: 6 seconds set at clock 10 falls due at 16. A negative delay counts
  // as zero.
  timers_.push_back({now_ + static_cast<double>(std::max(seconds, 0.0f)),
                     nextId_++, owner, game, std::move(callback)});
}

void World::fireEvent(const std::string& eventName) {
  // A callback may register or drop hooks; walk a snapshot of the ids and
  // call each hook only while it is still registered.
  std::vector<std::uint64_t> ids;
  for (const Hook& hook : hooks_) {
    if (hook.eventName == eventName) ids.push_back(hook.id);
  }
  for (const std::uint64_t id : ids) {
    const auto it = std::find_if(hooks_.begin(), hooks_.end(),
                                 [id](const Hook& h) { return h.id == id; });
    if (it == hooks_.end()) continue;
    // Runs a copy, because the callback may add hooks and move the vector's storage, or drop its
    // own hook while it is still running.
    const std::function<void(std::string)> callback = it->callback;
    callback(eventName);
  }
}

std::size_t World::hookCount(const std::string& eventName) const {
  return static_cast<std::size_t>(
      std::count_if(hooks_.begin(), hooks_.end(),
                    [&](const Hook& h) { return h.eventName == eventName; }));
}

// With no timers this returns 0, which is no valid index, so callers check for an empty list
// first.
std::size_t World::earliest() const {
  const auto it = std::min_element(
      timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
      });
  return static_cast<std::size_t>(it - timers_.begin());
}

double World::nextDue() const {
  if (timers_.empty()) throw std::logic_error("no timer is pending");
  return timers_[earliest()].due;
}

// The clock stands at each timer's due time while its callback runs. From 0 with timers due at 6
// and 8, advance(7) runs the first at 6 and stops at 7. A timer the callback sets for half a
// second later is due at 6.5 and runs in the same call.
void World::advance(double seconds) {
  const double target = now_ + std::max(seconds, 0.0);
  while (!timers_.empty()) {
    const auto next = timers_.begin() + static_cast<std::ptrdiff_t>(earliest());
    if (next->due > target) break;
    // Taken out of the list before the call, since a callback that adds or drops timers would
    // invalidate the iterator.
    Timer timer = std::move(*next);
    timers_.erase(next);
    now_ = std::max(now_, timer.due);
    timer.callback(timer.game);
  }
  now_ = target;
}

// Timers set by the callbacks are run too, so this returns only once they stop setting new ones.
void World::runPending() {
  while (!timers_.empty()) advance(nextDue() - now_);
}

void World::record(const char* operation) {
  if (tracing) trace.emplace_back(operation);
}

}  // namespace sim
