// The --since and --playlist filters, match by match.
#include "read/filter.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace vantrelo::report {

namespace {

// Folds only A to Z, whatever the locale, so the bytes of a non-ASCII character in a title have to
// match exactly.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return lower(x) == lower(y); });
}

// The whole value has to be an integer that fits 32 bits: "13" gives 13, while "2v2" stops after
// the 2 and "99999999999" overflows, so both are compared as titles.
std::optional<std::int32_t> idOf(const std::string& value) {
  std::int32_t id = 0;
  const char* const end = value.data() + value.size();
  const auto [ptr, error] = std::from_chars(value.data(), end, id);
  if (error != std::errc() || ptr != end || value.empty()) return std::nullopt;
  return id;
}

}  // namespace

MatchFilter::MatchFilter(const Filter& filter) : since_(filter.since) {
  for (const std::string& value : filter.playlists) {
    wanted_.push_back({value, idOf(value)});
  }
}

bool MatchFilter::hits(const Wanted& wanted, const Match& match) {
  return wanted.id ? *wanted.id == match.playlistId
                   : sameText(match.playlistTitle, wanted.value);
}

// Once a start time is set, a match without a sortTime counts as too early; one exactly at the
// start time does not.
bool MatchFilter::tooEarly(const Match& match) const {
  return since_ && (!match.sortTime || *match.sortTime < *since_);
}

bool MatchFilter::anyWanted(const Match& match) const {
  return wanted_.empty() ||
         std::any_of(wanted_.begin(), wanted_.end(),
                     [&](const Wanted& w) { return hits(w, match); });
}

bool MatchFilter::keep(const Match& match) {
  // Returns before any value is marked, so a playlist met only in early matches stays in
  // unmatched().
  if (tooEarly(match)) return false;
  if (wanted_.empty()) return true;
  bool any = false;
  // Goes on after the first hit, so that every value this match fits is marked.
  for (Wanted& wanted : wanted_) {
    const bool hit = hits(wanted, match);
    wanted.matched = wanted.matched || hit;
    any = any || hit;
  }
  return any;
}

bool MatchFilter::onlyEarlier(const Match& match) const {
  return tooEarly(match) && anyWanted(match);
}

std::vector<std::string> MatchFilter::unmatched() const {
  std::vector<std::string> values;
  for (const Wanted& w : wanted_) {
    if (!w.matched) values.push_back(w.value);
  }
  return values;
}

}  // namespace vantrelo::report
