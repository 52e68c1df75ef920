// The Vantrelo plugin class: captures each qualifying online match when it
// ends and, six seconds later, appends it with the player's rating to a CSV
// log.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "host/plugin.h"

class GameWrapper;
struct DeferredCompletion;

// Column name to value, kept in byte-wise name order: the order of the log.
using MatchRecord = std::map<std::string, std::string>;

// One log row: the record's column names or its values, in column order,
// RFC 4180 quoted where needed, ending in CR LF on every platform.
enum class Cells { kNames, kValues };
std::string csvRow(const MatchRecord& record, Cells cells);

class Vantrelo final : public BakkesMod::Plugin::BakkesModPlugin,
                       public std::enable_shared_from_this<Vantrelo> {
 public:
  Vantrelo();
  Vantrelo(const Vantrelo&) = delete;
  Vantrelo& operator=(const Vantrelo&) = delete;
  // Makes one last attempt to append rows that are still waiting.
  ~Vantrelo();

  void onLoad() override;
  void onMatchEnded(std::string eventName);

  // The latest qualifying match; "MMR" joins once its completion has run.
  MatchRecord matchRecord;
  // Open only while a row is being appended.
  std::ofstream logStream;

  // Rows that could not be appended yet, oldest first; bounded.
  static constexpr std::size_t kMaxWaitingRows = 1000;
  std::size_t waitingRows() const { return waiting.size(); }

 private:
  friend struct DeferredCompletion;

  struct Row {
    std::string path;
    std::string values;
  };

  // The DeferredCompletion: adds the rating and appends the match's row.
  void completeMatch(GameWrapper& game, std::uint64_t steamId, int playlistId,
                     std::uint64_t capture, MatchRecord record);
  // Appends every waiting row it can, oldest first, keeping the rest.
  void appendWaitingRows();
  // Appends the log's waiting rows in one write; false when it cannot.
  bool appendToLog(const std::string& path);
  // Makes a new log holding its waiting rows; false when the log exists
  // already or cannot be made.
  bool createLog(const std::string& path);
  // The log's waiting rows, oldest first, after its header if asked for.
  std::string waitingBytes(const std::string& path, bool withHeader) const;
  bool writeAndClose(const std::string& bytes);
  // Cuts the log back to `from` when what follows is a part of `bytes`.
  void takeBackPart(const std::string& path, std::uintmax_t from,
                    const std::string& bytes);

  std::deque<Row> waiting;
  // The header row, made once from the first completed record: every record
  // has the same columns.
  std::string header;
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
