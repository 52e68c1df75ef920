// Each playlist's figures on their own, built in the same pass over the
// matches as the whole history's: a playlist's view is what the report gives
// when asked for that playlist alone (its sessions, runs and tables formed
// from its own matches).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "figures/summary.h"
#include "figures/view_key.h"
#include "read/read_log.h"

namespace vantrelo::report {

// A view and its figures.
struct View {
  ViewKey key;
  Summary summary;
};

class ViewsBuilder {
 public:
  explicit ViewsBuilder(std::chrono::minutes gap) : gap_(gap) {}
  // A kept match, counted in its own playlist's view.
  void add(const Match& match);
  // A match from before the period summarised, as SummaryBuilder takes it.
  void addEarlier(const Match& match);
  // One view per playlist of `all` (the whole history's summary, built with
  // Trends::kLeftOut), in its order; a playlist with no kept match has
  // none. Each view's trends and recent form, over its own sessions, are
  // added to `all`'s.
  std::vector<View> finish(Summary& all, std::uint64_t skippedRows);

 private:
  SummaryBuilder& builderOf(std::int32_t playlistId);

  std::chrono::minutes gap_;
  std::map<std::int32_t, SummaryBuilder> builders_;
};

}  // namespace vantrelo::report
