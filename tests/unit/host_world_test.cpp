// The simulated host's hooks and timers: the order callbacks run in, and
// forgetting a released plugin's registrations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/world.h"
#include "host/wrappers.h"

namespace {

// The three timers are set out of due order, so a list run in the order set would give b, a, c.
// The two due at 6.0 show the tie rule: b was set before c and runs first.
TEST(HostTimers, RunOnceEarliestFirstTiesInOrderSet) {
  sim::World world;
  auto game = world.makeGameWrapper(1);
  std::vector<std::string> ran;
  game->SetTimeout([&](GameWrapper*) { ran.push_back("b@6"); }, 6.0f);
  game->SetTimeout([&](GameWrapper*) { ran.push_back("a@2"); }, 2.0f);
  game->SetTimeout([&](GameWrapper*) { ran.push_back("c@6"); }, 6.0f);

  world.advance(5.9);
  EXPECT_EQ(ran, (std::vector<std::string>{"a@2"}));
  world.advance(0.1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a@2", "b@6", "c@6"}));
  // A long further advance finds nothing left to run: a timer that repeated would push the count
  // past 3.
  world.advance(100.0);
  EXPECT_EQ(ran.size(), 3u);
  EXPECT_DOUBLE_EQ(world.now(), 106.0);
}

TEST(HostTimers, PassTheirOwnGameWrapperAndSeeTheClockAtTheirDueTime) {
  sim::World world;
  auto game = world.makeGameWrapper(7);
  GameWrapper* passed = nullptr;
  double seenAt = -1;
  game->SetTimeout(
      [&](GameWrapper* g) {
        passed = g;
        seenAt = world.now();
      },
      6.0f);
  // One advance runs 294 seconds past the due time, so reading 6.0 rather than 300.0 shows that
  // the clock stops at each due time before the callback is called.
  world.advance(300.0);
  EXPECT_EQ(passed, game.get());
  EXPECT_DOUBLE_EQ(seenAt, 6.0);
}

TEST(HostTimers, TimerSetByATimerRunsWhenDueWithinTheSameAdvance) {
  sim::World world;
  auto game = world.makeGameWrapper(1);
  int runs = 0;
  game->SetTimeout(
      [&](GameWrapper* g) {
        ++runs;
        g->SetTimeout([&](GameWrapper*) { ++runs; }, 1.0f);
      },
      1.0f);
  // The outer timer fires at 1.0 and its inner one is due at 2.0, counted from that firing.
  // Counted from the end of this advance, 1.5, it would be due at 2.5 and miss the check below.
  world.advance(1.5);
  EXPECT_EQ(runs, 1);
  world.advance(0.5);
  EXPECT_EQ(runs, 2);
}

TEST(HostOwners, DroppingAnOwnerForgetsOnlyItsHooksAndTimers) {
  sim::World world;
  auto mine = world.makeGameWrapper(1);
  auto other = world.makeGameWrapper(2);
  int mineCalls = 0;
  int otherCalls = 0;
  mine->HookEvent("e", [&](std::string) { ++mineCalls; });
  mine->SetTimeout([&](GameWrapper*) { ++mineCalls; }, 1.0f);
  other->HookEvent("e", [&](std::string) { ++otherCalls; });
  other->SetTimeout([&](GameWrapper*) { ++otherCalls; }, 1.0f);

  // The number given to makeGameWrapper is the owner dropped here. The other owner's two calls are
  // one hook and one timer, which runPending runs without the clock being advanced.
  world.dropOwner(1);
  world.fireEvent("e");
  world.runPending();
  EXPECT_EQ(mineCalls, 0);
  EXPECT_EQ(otherCalls, 2);
}

TEST(HostHooks, RunInRegistrationOrderWithTheEventNameOnlyForTheirEvent) {
  sim::World world;
  auto game = world.makeGameWrapper(1);
  std::vector<std::string> calls;
  game->HookEvent("e", [&](std::string name) { calls.push_back("1:" + name); });
  game->HookEvent("f", [&](std::string name) { calls.push_back("x:" + name); });
  game->HookEvent("e", [&](std::string name) { calls.push_back("2:" + name); });
  world.fireEvent("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"1:e", "2:e"}));
}

TEST(HostHooks, AHookDroppedByAnEarlierHookIsNotCalled) {
  sim::World world;
  auto first = world.makeGameWrapper(1);
  auto second = world.makeGameWrapper(2);
  int secondCalls = 0;
  // The drop happens while the event is still being delivered, so the host has to notice
  // registrations that vanish between two calls of the same fireEvent.
  first->HookEvent("e", [&](std::string) { world.dropOwner(2); });
  second->HookEvent("e", [&](std::string) { ++secondCalls; });
  world.fireEvent("e");
  EXPECT_EQ(secondCalls, 0);
}

}  // namespace
