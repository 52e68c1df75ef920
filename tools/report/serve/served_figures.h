// The figures --serve answers from, kept between reads of the logs: each
// player's from the last read of their logs that worked, so a log held for
// a moment (or caught mid-merge) costs nothing, and rendered as the page,
// the JSON, the charts' points and the overlay cards at the time they are
// shown, since whether a session is current depends on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "figures/read_players.h"
#include "outputs/overlay.h"
#include "serve/refresh.h"

namespace vantrelo::report {

class ServedFigures final : public LiveFigures {
 public:
  // The players of the logs named in `files` (UTF-8) and of the logs in
  // `folders`; every rating kept, for the charts, whatever `settings` say.
  // Until the first read, no player.
  ServedFigures(std::vector<std::string> files,
                std::vector<std::filesystem::path> folders,
                ReadSettings settings, ReadNotices& notices);

  // A log still unreadable at the next try, for the same reason, is named
  // through the notices once and waited on no longer, until it has read
  // again. Throws LogError when a log the player named cannot be read; what
  // was read stays.
  bool read(std::stop_token stop) override;
  bool stale(LocalTime now) const override;
  std::shared_ptr<const Pages> render(LocalTime now) override;

 private:
  // A player's figures for the next reports_: a report just read, or one
  // kept from before, with its index in reports_.
  struct Source {
    PlayerReport* report;
    std::optional<std::size_t> kept;
  };
  // Where a player's entry lies in the charts' text.
  struct ChartSpan {
    std::size_t begin;
    std::size_t size;
  };

  bool stillFailing(const std::string& key, const std::string& why) const;
  void keepChart(const std::vector<Source>& from);
  void keep();
  std::vector<bool> currentAt(LocalTime now) const;
  ViewPages viewPages(const std::vector<PlayerReport>& reports,
                      const std::vector<CardSource>& cards, LocalTime now,
                      const ViewKey& key) const;

  std::vector<std::string> files_;
  std::vector<std::filesystem::path> folders_;
  ReadSettings settings_;
  ReadNotices& notices_;
  // Each player's figures from the last read of their logs that worked, in
  // the players' order, and their keys: the one store every answer is
  // rendered from, a report moved in from its read and never copied. Their
  // rating points are in chart_ alone, each player's in its span there.
  std::vector<std::string> keys_;
  std::vector<PlayerReport> reports_;
  std::map<std::string, std::string> failing_;  // key: why, at the last read
  std::set<std::string> named_;                 // failing and said so
  std::shared_ptr<const Tagged> chart_;
  std::vector<ChartSpan> chartSpans_;
  // What the reports give whatever the time, made once per read: each
  // view's cards, every player with one (an empty source for a player with
  // no match in it), for every view some player has.
  std::map<ViewKey, std::vector<CardSource>> cards_;
  // A playlist nobody played: each player as an empty history.
  std::vector<PlayerReport> unplayed_;
  std::vector<CardSource> unplayedCards_;
  std::vector<bool> current_;  // each card's session, when last rendered
};

}  // namespace vantrelo::report
