// The Vantrelo plugin class: captures each qualifying online match when it
// ends and, six seconds later, appends it with the player's rating to a CSV
// log.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "host/plugin.h"
#include "log_row.h"
#include "log_writer.h"

class GameWrapper;
struct DeferredCompletion;

class Vantrelo final : public BakkesMod::Plugin::BakkesModPlugin,
                       public std::enable_shared_from_this<Vantrelo> {
 public:
  Vantrelo();
  Vantrelo(const Vantrelo&) = delete;
  Vantrelo& operator=(const Vantrelo&) = delete;
  // Finishes as onUnload does, for a host that never called it.
  ~Vantrelo();

  void onLoad() override;
  // Writes the rows of matches still waiting for their rating, which will
  // never come, and makes one last attempt to append what waits.
  void onUnload() override;
  void onMatchEnded(std::string eventName);

  // The latest qualifying match; "MMR" joins once its completion has run.
  MatchRecord matchRecord;
  // Open only while a row is being appended.
  std::ofstream logStream;

  static constexpr std::size_t kMaxWaitingRows = LogWriter::kMaxWaitingRows;
  // Rows in memory that neither the log nor its pending file could take.
  std::size_t waitingRows() const { return writer.waitingRows(); }

 private:
  friend struct DeferredCompletion;

  // A captured match whose completion has not run yet.
  struct Awaiting {
    std::uint64_t steamId;
    MatchRecord record;
  };

  // The DeferredCompletion: adds the rating and appends the match's row.
  void completeMatch(GameWrapper& game, std::uint64_t capture, int playlistId);
  void finish();

  LogWriter writer{logStream};
  // By capture number, so in capture order.
  std::map<std::uint64_t, Awaiting> awaiting;
  // Counts captures so a completion knows whether `matchRecord` is its match.
  std::uint64_t captures = 0;
  bool hooked = false;
};

// The module boundary: what the host looks up by name.
extern "C" {
PLUGIN_EXPORT std::uintptr_t getPlugin();
PLUGIN_EXPORT void deleteMe();
PLUGIN_EXPORT extern const BakkesMod::Plugin::PluginRecord exports;
}
